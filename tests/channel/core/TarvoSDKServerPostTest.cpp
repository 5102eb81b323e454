/*
 * Exercises the signed form POST that the channel code uses to talk to its server, from text
 * encoding up to the callback. The form and sign tests compare texts and need no request. The
 * others start a test server, point the shared utils at it, send a request and run the main loop
 * until the handler has been called. The utils are one shared instance, so each server test sets
 * the domain again before it posts.
 */
#include "ChannelServerSupport.h"

#include "channel/core/TarvoSDKSecurityUtil.h"

#include "os/foundation/Crypto.h"
#include "os/foundation/Transcript.h"
#include "os/ui/ProgressHUD.h"
#include "os/ui/ViewController.h"
#include "os/ui/Window.h"
#include "support/ScopedTempDir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using channeltest::ChannelServerScope;

// Copy of what the handler received. done is separate because object and error can both be absent,
// as after a 204 or 500 answer, and the caller must still see that the handler ran.
struct Answer {
    bool done = false;
    std::optional<foundation::UrlResponse> response;
    std::optional<nlohmann::json> object;
    std::optional<foundation::UrlError> error;
};

// Makes the callback request look synchronous: it sends, then runs the main loop until the handler
// has filled the local answer, which it holds by reference. If the wait fails, the test is marked
// as failed and an Answer with done still false comes back.
Answer post(const nlohmann::json& params, const std::string& path, bool progress = false,
    std::function<void()> inHandler = nullptr)
{
    Answer answer;
    TarvoSDKUtils::getSharedInstance().sendTarvoSDKHttpRequest(
        params, path,
        [&](const std::optional<foundation::UrlResponse>& response, const std::optional<nlohmann::json>& object,
            const std::optional<foundation::UrlError>& error) {
            answer = { true, response, object, error };
            // Runs inside the handler, after answer is filled, so a test can look at state that
            // holds only until the handler returns, such as a HUD still on screen.
            if (inHandler)
                inHandler();
        },
        progress);
    EXPECT_TRUE(ChannelServerScope::runMainUntil([&] { return answer.done; }));
    return answer;
}

std::string md5(const std::string& text)
{
    return foundation::md5HexLower(text.data(), text.size());
}

TEST(TarvoSDKForm, EncodesKeysAndValuesAsTheServerReadsThem)
{
    struct Row {
        nlohmann::json params;
        std::string body;
    };
    // A space becomes %20 and not a plus sign. Brackets are escaped in a value but kept in a key.
    // A nested object is written as compact JSON and then escaped as one value. Keys come out
    // sorted, so n and m given in that order yield m first, and the characters -._~ stay as they
    // are.
    const Row rows[] = {
        { { { "k", "a b&c" } }, "k=a%20b%26c" },
        { { { "x[1]", "x[1]" } }, "x[1]=x%5B1%5D" },
        { { { "k", "中" } }, "k=%E4%B8%AD" },
        { { { "d", { { "a", 1 }, { "b", "c d" } } } }, "d=%7B%22a%22%3A1%2C%22b%22%3A%22c%20d%22%7D" },
        { { { "n", 12 }, { "m", "-._~" } }, "m=-._~&n=12" },
        { nlohmann::json::object(), "" },
    };
    for (const Row& row : rows)
        EXPECT_EQ(TarvoSDKUtils::encodeTarvoSDKHttpParams(row.params), row.body) << row.params.dump();
}

TEST(TarvoSDKSign, SortsDigitRunsByValueAndAppendsTheSecret)
{
    channeltest::ChannelBundleScope bundle(nlohmann::json { { "TarvoSDKParams", { { "TarvoSDK_AppSecret", "S" } } } });
    ChannelServerScope::resetUtils();
    // The pairs are sorted by key and joined to a=1&b=2, and the secret S follows with no
    // separator before the MD5 is taken.
    EXPECT_EQ(TarvoSDKSecurityUtil::getTarvoSDKSign({ { "b", "2" }, { "a", "1" } }), md5("a=1&b=2S"));
    // Plain text order would put a10 before a9; comparing the digit runs as numbers, 9 before 10,
    // reverses that. This text does not include the secret, although the bundle has one.
    EXPECT_EQ(TarvoSDKSecurityUtil::signedText({ { "a10", "x" }, { "b", "y" }, { "a9", 3 } }), "a9=3&a10=x&b=y");
    // Without a secret anywhere the sign is made with the empty text.
    bundle.setInfo(nlohmann::json::object());
    // The utils are shared, so they are reset after a change of info; a secret taken from the
    // earlier info must not enter this sign.
    ChannelServerScope::resetUtils();
    EXPECT_EQ(TarvoSDKSecurityUtil::getTarvoSDKSign({ { "a", "1" } }), md5("a=1"));
    EXPECT_FALSE(TarvoSDKUtils::getSharedInstance().getTarvoSDKSecret());
    // Leaves no state of this test's bundle in the shared utils for the tests that follow.
    ChannelServerScope::resetUtils();
}

TEST(TarvoSDKPost, FieldsAfterTheSignAreSentUnsignedAndATamperedSignIsRefused)
{
    ChannelServerScope server;
    TarvoSDKUtils& utils = TarvoSDKUtils::getSharedInstance();
    utils.TarvoSDKDomain = server.base("", "TarvoSDKServerUrl2");
    Answer accepted;
    utils.requestTarvoSDKNotice([&](const auto&, const std::optional<nlohmann::json>& object, const auto&) {
        accepted.done = true;
        accepted.object = object;
    });
    ASSERT_TRUE(ChannelServerScope::runMainUntil([&] { return accepted.done; }));
    ASSERT_TRUE(accepted.object);
    EXPECT_EQ((*accepted.object)[tarvoSDKStr("TarvoSDKsuccess")], 1);
    // The fields as the server received them, sign included, so that they can be sent again below.
    const nlohmann::json fields = server.service().receivedRequests().back()["fields"];
    EXPECT_EQ(fields[tarvoSDKStr("TarvoSDKbundleid")], "com.example.game");
    EXPECT_EQ(fields[tarvoSDKStr("TarvoSDKpackage_id")], "1201");

    nlohmann::json tampered = fields;
    // Only the package id changes, from 1201 to 1202, while the old sign is kept. The sign no
    // longer fits the fields and the server answers with success 0. That is still a normal JSON
    // reply, so object is set.
    tampered[tarvoSDKStr("TarvoSDKpackage_id")] = "1202";
    const Answer refused = post(tampered, tarvoSDKStr("TarvoSDKApiGetNotice"));
    ASSERT_TRUE(refused.object);
    EXPECT_EQ((*refused.object)[tarvoSDKStr("TarvoSDKsuccess")], 0);
}

TEST(TarvoSDKPost, EmptyBodiesBadStatusesAndTextThatIsNotJsonReachTheHandler)
{
    ChannelServerScope server;
    TarvoSDKUtils::getSharedInstance().TarvoSDKDomain = server.base("", "TarvoSDKServerUrl2");
    const std::string path = tarvoSDKStr("TarvoSDKApiActivity");
    struct Row {
        nlohmann::json answer;
        long status;
        bool object;
        bool error;
    };
    // The 500 row carries valid JSON and still yields no object, yet neither it nor the 204 row is
    // reported as an error. At status 200, text that is not JSON gives an error, and an array is
    // accepted as the object.
    const Row rows[] = {
        { { { "status", 204 }, { "body", "" } }, 204, false, false },
        { { { "status", 500 }, { "json", { { "a", 1 } } } }, 500, false, false },
        { { { "body", "<html>" } }, 200, false, true },
        { { { "json", { 1, 2 } } }, 200, true, false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.answer.dump());
        // Clears the previous row's answer before the new one is merged in. Merged on top of it,
        // the third row would keep status 500 from the second while expecting 200.
        server.service().mergeScenario({ { "answers", { { "TarvoSDKApiActivity", nullptr } } } });
        server.service().mergeScenario({ { "answers", { { "TarvoSDKApiActivity", row.answer } } } });
        const Answer answer = post(nlohmann::json::object(), path);
        // A response is expected in each row, even where parsing fails, so a handler can still
        // look at the status.
        ASSERT_TRUE(answer.response);
        EXPECT_EQ(answer.response->statusCode, row.status);
        EXPECT_EQ(answer.object.has_value(), row.object);
        EXPECT_EQ(answer.error.has_value(), row.error);
    }
}

TEST(TarvoSDKPost, OnlyHttpIsFetchedAlsoAfterARedirect)
{
    ChannelServerScope server;
    TarvoSDKUtils::getSharedInstance().TarvoSDKDomain = server.base("", "TarvoSDKServerUrl2");
    // A complete URL given as path is not appended to the domain; its file scheme is met with the
    // unsupported URL error.
    const Answer direct = post(nlohmann::json::object(), "file:///etc/hosts");
    ASSERT_TRUE(direct.error);
    EXPECT_EQ(direct.error->code, foundation::kUrlErrorUnsupportedUrl);

    server.service().mergeScenario({ { "answers",
        { { "TarvoSDKApiActivity", { { "status", 302 }, { "headers", { { "Location", "file:///etc/hosts" } } } } } } } });
    // The first hop is plain HTTP and passes, so the scheme has to be checked again for the
    // Location target. An error and no object are required here, but no particular error code.
    const Answer redirected = post(nlohmann::json::object(), tarvoSDKStr("TarvoSDKApiActivity"));
    ASSERT_TRUE(redirected.error);
    EXPECT_FALSE(redirected.object);
}

TEST(TarvoSDKPost, TheHudCoversTheCurrentViewUntilTheHandlerHasRun)
{
    ChannelServerScope server;
    TarvoSDKUtils::getSharedInstance().TarvoSDKDomain = server.base("", "TarvoSDKServerUrl2");
    const std::string path = tarvoSDKStr("TarvoSDKApiActivity");
    // Without a window there is no view, and the request still goes.
    const Answer unseen = post(nlohmann::json::object(), path, true);
    EXPECT_TRUE(unseen.object);

    auto window = std::make_shared<ui::Window>(ui::Rect(0, 0, 320, 480));
    auto root = std::make_shared<ui::ViewController>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    // Looks at the direct subviews of the root view only; a HUD placed deeper would not be found.
    auto hudOn = [&] {
        for (const auto& view : root->view()->subviews()) {
            if (std::dynamic_pointer_cast<ui::ProgressHUD>(view))
                return true;
        }
        return false;
    };
    bool shownInHandler = false;
    post(nlohmann::json::object(), path, true, [&] { shownInHandler = hudOn(); });
    EXPECT_TRUE(shownInHandler);
    // Removal may come after the handler has returned, so it is waited for and not checked at
    // once.
    EXPECT_TRUE(ChannelServerScope::runMainUntil([&] { return !hudOn(); }));
}

TEST(TarvoSDKPost, TheTranscriptListsEachRequestDecodedWithTheSignMasked)
{
    ChannelServerScope server;
    testsupport::ScopedTempDir folder("transcript");
    const std::string path = folder.path() + "/transcript.jsonl";
    ASSERT_TRUE(foundation::Transcript::shared().open(path));
    TarvoSDKUtils& utils = TarvoSDKUtils::getSharedInstance();
    utils.TarvoSDKDomain = server.base("", "TarvoSDKServerUrl2");
    bool done = false;
    utils.requestTarvoSDKNotice([&](const auto&, const auto&, const auto&) { done = true; });
    ASSERT_TRUE(ChannelServerScope::runMainUntil([&] { return done; }));
    // Closed before the file is read, so that no entry is still waiting to be written.
    foundation::Transcript::shared().close();

    std::ifstream file(path);
    std::string line;
    std::vector<nlohmann::json> requests;
    while (std::getline(file, line)) {
        nlohmann::json entry = nlohmann::json::parse(line);
        // Each line is one JSON entry. Entries of other kinds may share the file, so only the http
        // ones are kept; one notice request must give exactly one.
        if (entry["kind"] == "http")
            requests.push_back(entry);
    }
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["method"], "POST");
    EXPECT_EQ(requests[0]["url"], server.base("", "TarvoSDKServerUrl2") + tarvoSDKStr("TarvoSDKApiGetNotice"));
    EXPECT_EQ(requests[0]["fields"][tarvoSDKStr("TarvoSDKpackage_id")], "1201");
    EXPECT_EQ(requests[0]["fields"][tarvoSDKStr("TarvoSDKsign")], "***");
    EXPECT_EQ(line.find(server.service().receivedRequests().back()["fields"][tarvoSDKStr("TarvoSDKsign")].get<std::string>()),
        std::string::npos);
}

} // namespace
