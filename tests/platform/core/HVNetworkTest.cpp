/*
 * Sends requests through HVNetworkHelper to the fixture's test service and checks both ends: the
 * bytes and headers that arrive, and the blocks, toasts, transcript entries and log lines that
 * come of each reply. Requests finish asynchronously, so a test hands over blocks that write into
 * an Outcome and waits until it is done before checking anything. Replies are set per path
 * beforehand, and the service's record of requests is read back afterwards. Sealed bodies are
 * compared with a separate encryption made here from the same settings.
 */
#include "PlatformApiTestSupport.h"

#include "platform/core/HVChannerHelper.h"
#include "platform/core/HVNetwork.h"
#include "platform/core/HVNetworkHelper.h"

#include "platform/core/HVLogManager.h"

#include "os/foundation/SystemLog.h"
#include "os/foundation/Transcript.h"
#include "os/foundation/UrlSession.h"
#include "support/ScopedTempDir.h"

#include <openssl/evp.h>

namespace platformtest {
namespace {

// AES-256-CBC with PKCS#7 and Base64, written here with EVP, so that the
// client's bytes are checked against an independent sealing.
std::string sealedWithEvp(const std::string& plain)
{
    // Key and IV come from the settings, so nothing secret is written here. The key's characters
    // are used directly as key bytes, and AES-256 reads 32 of them.
    foundation::Settings& settings = foundation::Settings::shared();
    const std::string key = settings.stringForKey("platform.apiKey");
    const std::string ivHex = settings.stringForKey("platform.apiIv");
    unsigned char iv[16];
    // The IV is 32 hex digits, two per byte: byte i starts at digit 2 × i, and a pair such as "0a"
    // becomes 10.
    for (int i = 0; i < 16; ++i)
        iv[i] = static_cast<unsigned char>(std::stoi(ivHex.substr(2 * i, 2), nullptr, 16));
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    // PKCS#7 adds 1 to 16 bytes, so 16 spare bytes are enough for any input. The 16 characters of
    // {"gameId":"123"} fill a block exactly and gain a whole block of padding, which makes 32.
    std::vector<unsigned char> out(plain.size() + 16);
    int written = 0;
    int last = 0;
    EVP_EncryptInit_ex(context, EVP_aes_256_cbc(), nullptr, reinterpret_cast<const unsigned char*>(key.data()), iv);
    EVP_EncryptUpdate(context, out.data(), &written, reinterpret_cast<const unsigned char*>(plain.data()),
        static_cast<int>(plain.size()));
    // The final call writes the padded last block, so it must go right behind the bytes already
    // written.
    EVP_EncryptFinal_ex(context, out.data() + written, &last);
    EVP_CIPHER_CTX_free(context);
    // Base64 gives 4 characters for every 3 bytes begun, and EVP_EncodeBlock also writes a closing
    // NUL, hence the 1. For 32 bytes that is 4 × 11 + 1 = 45, and the resize to the returned
    // length of 44 drops the NUL.
    std::string base64(4 * ((written + last + 2) / 3) + 1, '\0');
    base64.resize(static_cast<size_t>(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(base64.data()), out.data(), written + last)));
    return base64;
}

// Records which block ran and what it was given. succeeded means that the success block was
// called, while success is the flag passed to it, so a reply can have the first true and the
// second false.
struct Outcome {
    bool done = false;
    bool succeeded = false;
    bool success = false;
    int code = 0;
    std::string msg;
    nlohmann::json data;
    int errorCode = 0;
};

// Holds the outcome by reference, so the outcome must outlive the request; the tests wait for done
// before leaving its scope. The whole struct is replaced, and the block's fourth argument is
// ignored.
HVRequestSuccessBlock successInto(Outcome& outcome)
{
    return [&outcome](bool success, int code, const std::string& msg, const nlohmann::json&, const nlohmann::json& data) {
        outcome = { true, true, success, code, msg, data, 0 };
    };
}

HVRequestFailureBlock failureInto(Outcome& outcome)
{
    // succeeded is left untouched, so on a fresh Outcome it stays false and tells the two blocks
    // apart.
    return [&outcome](const HVError& error) {
        outcome.done = true;
        outcome.errorCode = error.code;
    };
}

using HVNetworkWire = PlatformApiTest;

TEST_F(HVNetworkWire, EncryptedAndFormRequestsCarryTheExactBytes)
{
    Outcome setting;
    HVNetworkHelper::requestFeatureSettingWithParameters({ { "gameId", "123" } }, successInto(setting));
    HVChannerHelper::sendChannelCheckRequest();
    Outcome service;
    HVNetworkHelper::requestServiceWithParameters({ { "cpsName", "a&b=c+d%" } }, successInto(service));
    Outcome empty;
    HVNetworkHelper::requestGameListWithParameters(nullptr, successInto(empty));
    // The channel check takes no block, so its arrival at the service is the only sign to wait
    // for. The other three are awaited by their outcomes.
    ASSERT_TRUE(waitFor([&] { return setting.done && service.done && empty.done && requestsTo("v1/Login/getCpsName").size() == 1; }));

    const auto sent = requestsTo("v1/Toolbox/setting");
    ASSERT_EQ(sent.size(), 1u);
    // Equal bytes can be expected because the IV is fixed by the settings: the same text always
    // seals to the same body.
    EXPECT_EQ(sent[0]["body"], sealedWithEvp(R"({"gameId":"123"})"));
    // Comparing the dumped text covers the order of the headers as well as their values, and an
    // extra header would fail it too.
    EXPECT_EQ(sent[0]["headers"].dump(), R"({"encode":"1","OS":"iOS16.4.1","model":"iPhone15,2","Sdk-Version":"3.7.4",)"
                                         R"("Game-Version":"1.0.0","Device_OS":"iOS"})");

    const auto check = requestsTo("v1/Login/getCpsName");
    EXPECT_FALSE(check[0]["headers"].contains("encode"));
    EXPECT_EQ(check[0]["body"], "gameId=123&deviceOS=iPhone OS 16_4_1&deviceModel=iPhone15,2&resolution=1170x2532&");
    // The value contains the characters that divide a form body. Sent without escaping, it would
    // be split at the & into cpsName=a and a second parameter b.
    EXPECT_EQ(requestsTo("v1/Service/index")[0]["parameters"]["cpsName"], "a&b=c+d%");
    // Null parameters give an empty body.
    EXPECT_EQ(requestsTo("v1/game/index")[0]["body"], "");
    EXPECT_TRUE(setting.success);
}

TEST_F(HVNetworkWire, TheEnvelopeGivesTheBlocksAndToastsOfEachReply)
{
    const char* const kNotJson = "返回数据不符合json格式";
    // The rows show the defaults of the envelope: a missing code reads as 201, a missing msg as a
    // fixed text, and missing or null data as an empty object. Code 200 is a success whether it
    // comes as text, integer or fraction, and shows no toast. In the failing rows the message
    // given to the block is also the one toast.
    const struct {
        const char* what;
        const char* path;
        nlohmann::json reply;
        bool success;
        int code;
        std::string msg;
        std::string data;
        std::vector<std::string> toasts;
    } cases[] = {
        { "code as text", "v1/Toolbox/setting", { { "json", { { "code", "200" } } } }, true, 200, "未获取到提示信息", "{}", {} },
        { "code as a fraction, data null", "v1/Toolbox/setting",
            { { "json", { { "code", 200.0 }, { "msg", "ok" }, { "data", nullptr } } } }, true, 200, "ok", "{}", {} },
        { "status 500 is not looked at", "v1/Toolbox/setting",
            { { "status", 500 }, { "json", { { "code", 200 }, { "data", { { "a", 1 } } } } } }, true, 200,
            "未获取到提示信息", R"({"a":1})", {} },
        { "no code", "v1/Toolbox/setting", { { "json", { { "msg", "ok" } } } }, false, 201, "ok", "{}", { "ok" } },
        { "no msg", "v1/Toolbox/setting", { { "json", { { "code", 500 } } } }, false, 500, "未获取到提示信息", "{}",
            { "未获取到提示信息" } },
        { "msg that is no text", "v1/Toolbox/setting", { { "json", { { "code", 7 }, { "msg", { 1, 2 } } } } }, false, 7,
            "[1,2]", "{}", { "[1,2]" } },
        { "array reply", "v1/game/index", { { "json", { 1, 2 } } }, false, 201, kNotJson, "{}", { kNotJson } },
        { "bare text reply", "v1/game/index", { { "raw", "\"hello\"" } }, false, 201, kNotJson, "{}", { kNotJson } },
        { "sealed reply that does not open", "v1/Toolbox/setting", { { "raw", "\"bm90IHNlYWxlZA==\"" } }, false, 201,
            kNotJson, "{}", { kNotJson } },
        { "sealed path answered with an object", "v1/Toolbox/setting", { { "raw", R"({"code":200})" } }, false, 201,
            kNotJson, "{}", { kNotJson } },
        { "empty body", "v1/Toolbox/setting", { { "raw", "" } }, false, 201, kNotJson, "{}", { kNotJson } },
        { "body that is no JSON", "v1/game/index", { { "raw", "<html>busy</html>" } }, false, 201, kNotJson, "{}",
            { kNotJson } },
        { "sealed text outside quotes", "v1/Toolbox/setting", { { "raw", "bm90IHNlYWxlZA==" } }, false, 201, kNotJson,
            "{}", { kNotJson } },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        // The explicit array keeps a list of one reply; plain braces around a single json value
        // may be taken as a copy of that value.
        setReplies(row.path, nlohmann::json::array({ row.reply }));
        Outcome outcome;
        // The encoding has to suit the path, as the service refuses a sealed request to a form
        // path before any reply of the row could be used.
        HVNetworkHelper::POST(row.path, { { "gameId", "123" } },
            std::string(row.path) == "v1/game/index" ? HVBodyEncoding::Form : HVBodyEncoding::Encrypted,
            successInto(outcome), failureInto(outcome));
        ASSERT_TRUE(waitFor([&] { return outcome.done; }));
        // Even a reply that cannot be read reaches the success block here, with success false and
        // code 201.
        EXPECT_TRUE(outcome.succeeded);
        EXPECT_EQ(outcome.success, row.success);
        EXPECT_EQ(outcome.code, row.code);
        EXPECT_EQ(outcome.msg, row.msg);
        EXPECT_EQ(outcome.data.dump(), row.data);
        EXPECT_EQ(toasts(), row.toasts);
        // Toasts pile up across requests, so they are cleared for the next row's exact comparison.
        clearToasts();
    }
}

TEST_F(HVNetworkWire, UnreadableRepliesOfAnErrorStatusAndTransportErrorsReachTheFailureBlockWithAToast)
{
    for (const char* raw : { "", "not json" }) {
        SCOPED_TRACE(raw);
        // The status makes the difference: an empty body without an error status went to the
        // success block in the table above, but with 502 it goes to the failure block. A status of
        // 500 with a readable JSON body still counts as an answer.
        setReplies("v1/Toolbox/setting", { { { "status", 502 }, { "raw", raw } } });
        Outcome outcome;
        HVNetworkHelper::requestFeatureSettingWithParameters({}, successInto(outcome), failureInto(outcome));
        ASSERT_TRUE(waitFor([&] { return outcome.done; }));
        EXPECT_FALSE(outcome.succeeded);
        EXPECT_EQ(outcome.errorCode, kHVPropertyListReadCorruptError);
        EXPECT_EQ(toasts(), std::vector<std::string> { "请求失败！" });
        clearToasts();
    }
    // A form path sent sealed is refused by the server with 400 and a text
    // body, which is no JSON either.
    Outcome refused;
    HVNetworkHelper::POST("v1/game/index", {}, HVBodyEncoding::Encrypted, successInto(refused), failureInto(refused));
    ASSERT_TRUE(waitFor([&] { return refused.done; }));
    // The refused request is not among those the service lists for the path.
    EXPECT_EQ(requestsTo("v1/game/index").size(), 0u);
    EXPECT_FALSE(refused.succeeded);
}

TEST_F(HVNetworkWire, ACancelledDelayedRequestFailsWithoutAToastWhileAnotherIsAnswered)
{
    // A delay of 60 seconds keeps the first request open while the second is sent and answered.
    service->loadScenario({ { "replies", { { "v1/Voice/power", { { { "delayMs", 60000 } } } } } } });
    Outcome slow;
    Outcome fast;
    HVRequestTask task = HVNetworkHelper::requestVoiceRoomPermissionsWithParameters({ { "userId", "1" } },
        successInto(slow), failureInto(slow));
    // Waits until the request has arrived, so that the cancel below hits one already under way.
    ASSERT_TRUE(waitFor([&] { return requestsTo("v1/Voice/power").size() == 1; }));
    HVNetworkHelper::requestVoiceRoomListWithParameters({ { "page", 1 } }, successInto(fast), failureInto(fast));
    ASSERT_TRUE(waitFor([&] { return fast.done; }));
    EXPECT_TRUE(fast.success);
    EXPECT_FALSE(slow.done);

    task->cancel();
    ASSERT_TRUE(waitFor([&] { return slow.done; }));
    EXPECT_FALSE(slow.succeeded);
    EXPECT_EQ(slow.errorCode, foundation::kUrlErrorCancelled);
    // A cancel reaches the failure block like other errors, but without the toast that those show.
    EXPECT_TRUE(toasts().empty());
}

TEST_F(HVNetworkWire, EachRequestIsOneTranscriptEntryWithItsParametersMasked)
{
    testsupport::ScopedTempDir folder("platform-transcript");
    const std::string path = folder.path() + "/transcript.jsonl";
    ASSERT_TRUE(foundation::Transcript::shared().open(path));
    Outcome outcome;
    HVNetworkHelper::requestAccountLoginWithParameters({ { "userName", "zoe" }, { "passWord", "secret-1" } },
        successInto(outcome));
    ASSERT_TRUE(waitFor([&] { return outcome.done; }));
    // Closed before the file is read, so that the entry is complete on disk.
    foundation::Transcript::shared().close();

    std::ifstream in(path);
    std::vector<nlohmann::json> requests;
    for (std::string line; std::getline(in, line);) {
        const nlohmann::json entry = nlohmann::json::parse(line);
        // Entries of other kinds may share the file, so only the http ones are counted.
        if (entry["kind"] == "http")
            requests.push_back(entry);
    }
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["parameters"]["userName"], "zoe");
    EXPECT_EQ(requests[0]["parameters"]["passWord"], "***");
    EXPECT_EQ(requests[0]["encode"], true);
    std::ifstream whole(path);
    const std::string text((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
    // Searches the raw text of the whole file, so the password may not appear in an entry of
    // another kind or in another field either.
    EXPECT_EQ(text.find("secret-1"), std::string::npos);
}

TEST_F(HVNetworkWire, TheDebugLogShowsPathAndReplyWithSecretsMaskedOnlyWhileOn)
{
    // The replies are used in order: first an object holding a token, then an array.
    setReplies("v1/Login/autoLogin", { { { "json", { { "code", 200 }, { "data", { { "autoToken", "T0k3n" } } } } } },
                                         { { "raw", "[1]" } } });
    foundation::SystemLogCapture log;
    HVLogManager::setLogEnable(true);
    Outcome outcome;
    HVNetworkHelper::requestAutoLoginWithParameters({}, successInto(outcome));
    ASSERT_TRUE(waitFor([&] { return outcome.done; }));
    // Without the reset, done would still be true from the previous reply and the wait would
    // return at once.
    outcome = {};
    // A reply that is no object is not logged.
    HVNetworkHelper::requestAutoLoginWithParameters({}, successInto(outcome));
    ASSERT_TRUE(waitFor([&] { return outcome.done; }));
    HVLogManager::setLogEnable(false);
    outcome = {};
    HVNetworkHelper::requestAutoLoginWithParameters({}, successInto(outcome));
    ASSERT_TRUE(waitFor([&] { return outcome.done; }));

    // Three requests leave one line: the second reply is an array, and the third request is made
    // with the log off.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("请求地址：v1/Login/autoLogin \n响应数据：{\"code\":200,\"data\":{\"autoToken\":\"***\"}}"),
        std::string::npos)
        << log.lines()[0];
    EXPECT_FALSE(log.contains("T0k3n"));
}

} // namespace
} // namespace platformtest
