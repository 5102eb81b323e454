/*
 * Drives a ChannelService in memory, with no socket: each test builds one from a table of strings
 * and a JSON scenario, sends it requests and checks the replies. The table supplies the paths and
 * field names, the scenario the secret, the users and the canned answers. Most tests go through
 * one helper that turns a reply into status and JSON. A service keeps its merged scenario and its
 * list of received requests between calls, so the order of steps inside a test matters.
 */
#include "tools/standin-server/ChannelService.h"

#include "tools/standin-server/Options.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace standin {
namespace {

// The path of the server URL, /cs, is what the mount prefixes and request targets below start
// with. Tests that need more names copy this table and add to the copy.
const nlohmann::json kStrings = {
    { "TarvoSDKServerUrl1", "http://127.0.0.1:1/cs" },
    { "TarvoSDKApiDataSdkinit", "data/sdkinit" },
    { "TarvoSDKApiGetNotice", "data/notice" },
    { "TarvoSDKApiActivity", "data/activity" },
    { "TarvoSDKIsFirstOpen", "is_first_open" },
    { "TarvoSDKpackage_id", "package_id" },
    { "TarvoSDKSdkVersion", "sdk_version" },
    { "TarvoSDKVersion", "version" },
    { "TarvoSDKsign", "sign" },
    { "TarvoSDKsuccess", "success" },
    { "TarvoSDKcode", "code" },
    { "TarvoSDKmessage", "message" },
    { "TarvoSDKdata", "data" },
};

// Signs in these tests are this digest of the signed fields, joined as name=value pairs in
// alphabetical order, with the secret "S" straight after the last value.
std::string md5(const std::string& text)
{
    return md5Hex(text);
}

// The target must start with the control prefix or with "/cs/", because that many characters are
// cut off before the service sees the path. "/cs/v1/data/notice" is handed over as
// "v1/data/notice".
nlohmann::json call(ChannelService& service, http::verb method, const std::string& target, const std::string& body = {})
{
    Request request { method, target, 11 };
    request.body() = body;
    request.prepare_payload();
    // Without a query, find gives npos and substr keeps the whole target. The string has to be a
    // named local, since the view passed to handle points into it.
    const std::string path = target.substr(0, target.find('?'));
    const std::string prefix = path.starts_with(kChannelControlPrefix) ? std::string(kChannelControlPrefix) : "/cs/";
    Response response = service.handle(request, std::string_view(path).substr(prefix.size()));
    const auto& answer = std::get<StringResponse>(response);
    // Parsing with exceptions off gives a discarded value for a body that isn't JSON. Such a body
    // is returned as a plain JSON string, so tests can still read the status of a text reply.
    nlohmann::json json = nlohmann::json::parse(answer.body(), nullptr, false);
    return { { "status", answer.result_int() }, { "json", json.is_discarded() ? nlohmann::json(answer.body()) : json } };
}

TEST(ChannelService, TheInitRequestIsAnsweredOnlyWithItsSignAndPerBase)
{
    ChannelService service(kStrings, { { "appSecret", "S" }, { "appIds", { "0", "12" } }, { "init", { { "success", 1 } } } });
    // App id "0" adds nothing to the path, while "12" is appended to it, giving "/cs12/".
    EXPECT_EQ(service.mountPrefixes(), (std::vector<std::string> { "/cs/", "/cs12/" }));
    const std::string fields = "is_first_open=1&package_id=9&sdk_version=4&version=2";
    const nlohmann::json good = call(service, http::verb::post, "/cs/v1/data/sdkinit", fields + "&sign=" + md5(fields + "S"));
    EXPECT_EQ(good["json"], (nlohmann::json { { "success", 1 } }));
    // The digest is taken without the secret, so it doesn't match and the reply reports success 0.
    const nlohmann::json bad = call(service, http::verb::post, "/cs/v1/data/sdkinit", fields + "&sign=" + md5(fields));
    EXPECT_EQ(bad["json"]["success"], 0);

    // The override is keyed by the base "/cs/v1/". The next request carries no sign and still gets
    // 500, which shows that the override wins over the sign check; the same call under v2 keeps
    // its normal answer.
    service.mergeScenario({ { "bases", { { "/cs/v1/", { { "status", 500 }, { "body", "down" } } } } } });
    EXPECT_EQ(call(service, http::verb::post, "/cs/v1/data/sdkinit", fields)["status"], 500);
    EXPECT_EQ(call(service, http::verb::post, "/cs/v2/data/sdkinit", fields + "&sign=" + md5(fields + "S"))["status"], 200);
}

TEST(ChannelService, TheInitReplyCarriesItsThreeBlocksAsTheScenarioGivesThem)
{
    // The names of the blocks and of the fields inside them also come from the table, so the
    // expected keys below are the values added here.
    nlohmann::json strings = kStrings;
    strings.update({ { "TarvoSDKcpchannelinfo", "cpchannelinfo" }, { "TarvoSDKprivacyinfo", "privacyinfo" },
        { "TarvoSDKageapproprivatetips", "agetips" }, { "TarvoSDKchannelid", "channelid" },
        { "TarvoSDKCpChannelId", "cp_channel_id" }, { "TarvoSDKenablestatus", "enablestatus" } });
    ChannelService service(strings, { { "appSecret", "S" } });
    const std::string fields = "is_first_open=1&package_id=9&sdk_version=4&version=2";
    // Sends the same signed request each time, so any difference between two replies comes from
    // the scenario merged in between.
    auto init = [&] {
        return call(service, http::verb::post, "/cs/v1/data/sdkinit", fields + "&sign=" + md5(fields + "S"))["json"];
    };
    const nlohmann::json plain = init();
    EXPECT_EQ(plain["success"], 1);
    // The scenario gives only the secret, so these are the service's default blocks.
    EXPECT_EQ(plain["cpchannelinfo"],
        (nlohmann::json { { "success", 1 }, { "message", "ok" }, { "data", { { "channelid", "1001" }, { "cp_channel_id", "3001" } } } }));
    EXPECT_EQ(plain["privacyinfo"]["data"]["enablestatus"], 0);
    EXPECT_EQ(plain["agetips"]["success"], false);

    // A scenario block replaces its default, false leaves it out, and one the
    // init reply itself carries wins.
    service.mergeScenario({ { "cpChannel", { { "success", "2" }, { "message", "closed" } } }, { "ageTips", false },
        { "init", { { "success", 1 }, { "privacyinfo", { { "success", false } } } } } });
    // All three rules show in one reply: cpChannel is replaced whole and loses its default data,
    // ageTips is gone, and privacyinfo is the one written inside init.
    const nlohmann::json shaped = init();
    EXPECT_EQ(shaped["cpchannelinfo"], (nlohmann::json { { "success", "2" }, { "message", "closed" } }));
    EXPECT_FALSE(shaped.contains("agetips"));
    EXPECT_EQ(shaped["privacyinfo"], (nlohmann::json { { "success", false } }));
}

TEST(ChannelService, SignedRequestsAreCheckedOverTheirSignedFieldsOnly)
{
    ChannelService service(kStrings, { { "appSecret", "S" } });
    // The notice signs its package id and version; other fields ride along.
    const std::string sign = md5("package_id=9&version=2S");
    // The body sends version before package_id and adds bundleid, yet the sign over
    // "package_id=9&version=2S" holds: neither the order sent nor an unsigned field affects it.
    const nlohmann::json accepted
        = call(service, http::verb::post, "/cs/v1/data/notice", "version=2&package_id=9&bundleid=x&sign=" + sign);
    EXPECT_EQ(accepted["json"]["success"], 1);
    // Only version changes, from 2 to 3, while the sign stays the one made for 2, so the reply
    // carries code 4001.
    const nlohmann::json tampered
        = call(service, http::verb::post, "/cs/v1/data/notice", "version=3&package_id=9&bundleid=x&sign=" + sign);
    EXPECT_EQ(tampered["json"]["success"], 0);
    EXPECT_EQ(tampered["json"]["code"], 4001);
    // The activity report is not signed.
    EXPECT_EQ(call(service, http::verb::post, "/cs/v1/data/activity", "a=1")["json"]["success"], 1);
}

TEST(ChannelService, LoginAnswersArePerUserAndOnlyForAValidSign)
{
    nlohmann::json strings = kStrings;
    // The list's type is spelled out because a nested braced list can't be deduced in a
    // range-based for.
    for (const auto& [key, value] : std::initializer_list<std::pair<const char*, const char*>> {
             { "TarvoSDKApiAccessToken", "user/accesstoken" }, { "TarvoSDKApiAuthInfo", "user/authinfo" },
             { "TarvoSDKPlayInfo", "dXNlci9wbGF5aW5mbw==" }, { "TarvoSDKChannelExtends", "channel_extends" },
             { "TarvoSDKChannelUid", "channel_uid" }, { "TarvoSDKChannelToken", "channel_token" },
             { "TarvoSDKuserid", "userid" }, { "TarvoSDKtype", "type" }, { "TarvoSDKAccessToken", "access_token" },
             { "TarvoSDKCanPlay", "can_play" } })
        strings[key] = value;
    ChannelService service(strings, { { "appSecret", "S" },
        { "users", { { "ann", { { "channelToken", "t1" }, { "userid", "7" }, { "playTime", { { "can_play", 0 } } } } } } } });
    // The access token signs only the device fields; the user comes from the
    // channel extension text.
    auto token = [&](const std::string& extends, const std::string& sign) {
        // The JSON goes into the form body unescaped. That works because the rows contain no &, %
        // or +; a row with one of them would have to be percent-encoded.
        return call(service, http::verb::post, "/cs/v1/user/accesstoken",
            "package_id=9&channel_extends=" + extends + "&sign=" + sign)["json"];
    };
    const std::string sign = md5("package_id=9S");
    // Each failing row breaks one thing: the digest lacks the secret (4001), ann's token is t2
    // instead of t1 (500102), or bob isn't among the scenario's users (500100).
    const struct {
        std::string extends;
        std::string sign;
        int success;
        int code;
    } rows[] = {
        { R"({"channel_uid":"ann","channel_token":"t1"})", sign, 1, 0 },
        { R"({"channel_uid":"ann","channel_token":"t1"})", md5("package_id=9"), 0, 4001 },
        { R"({"channel_uid":"ann","channel_token":"t2"})", sign, 0, 500102 },
        { R"({"channel_uid":"bob"})", sign, 0, 500100 },
    };
    for (const auto& row : rows) {
        const nlohmann::json reply = token(row.extends, row.sign);
        EXPECT_EQ(reply["success"], row.success) << row.extends << " " << reply.dump();
        EXPECT_EQ(reply["code"], row.code) << row.extends;
    }
    // The token is derived from the user's channel uid: "ann" gives "at-ann".
    EXPECT_EQ(token(R"({"channel_uid":"ann","channel_token":"t1"})", sign)["data"]["access_token"], "at-ann");

    // The play-time path is the table's Base64 text; its type field is signed.
    const std::string play = "package_id=9&type=query&userid=7";
    EXPECT_EQ(call(service, http::verb::post, "/cs/v1/user/playinfo", play + "&sign=" + md5(play + "S"))["json"]["data"],
        (nlohmann::json { { "can_play", 0 } }));
    // This sign leaves out type=query, so it fails although it includes the secret.
    EXPECT_EQ(call(service, http::verb::post, "/cs/v1/user/playinfo", play + "&sign=" + md5("package_id=9&userid=7S"))["json"]["code"],
        4001);
}

TEST(ChannelService, TheControlEndpointListsRequestsDecodedAndChangesAnswers)
{
    ChannelService service(kStrings, nlohmann::json::object());
    (void)call(service, http::verb::post, "/cs/v1/data/activity", "name=a%20b+c&x%5B1%5D=%E4%B8%AD");
    // The field names and values come back decoded: %20 and + both become a space, %5B1%5D becomes
    // [1], and the three bytes E4 B8 AD become one character. The listing request itself isn't in
    // the list.
    const nlohmann::json listed = call(service, http::verb::get, "/channel-control/requests");
    EXPECT_EQ(listed["json"], (nlohmann::json::array({ { { "path", "/cs/v1/data/activity" },
                                  { "fields", { { "name", "a b c" }, { "x[1]", "中" } } } } })));

    // The answer is keyed by the table's key for the path, not by the path itself.
    EXPECT_EQ(call(service, http::verb::post, "/channel-control/scenario",
                  R"({"answers": {"TarvoSDKApiActivity": {"status": 200, "json": {"custom": true}}}})")["status"],
        200);
    EXPECT_EQ(call(service, http::verb::post, "/cs/v1/data/activity", "")["json"], (nlohmann::json { { "custom", true } }));
    EXPECT_EQ(call(service, http::verb::post, "/channel-control/scenario", "not json")["status"], 400);
    (void)call(service, http::verb::post, "/channel-control/reset");
    // The activity request sent after the first listing was recorded too, so an empty list here
    // shows that reset cleared it.
    EXPECT_EQ(call(service, http::verb::get, "/channel-control/requests")["json"], nlohmann::json::array());
}

TEST(ChannelService, TheChannelOptionsComeTogether)
{
    // Giving the strings without a scenario is refused, and files that can't be read yield an
    // error text and no service.
    EXPECT_TRUE(parseOptions({ "--root", "d", "--channel-strings", "s.json", "--channel-scenario", "c.json" }).options);
    EXPECT_FALSE(parseOptions({ "--root", "d", "--channel-strings", "s.json" }).options);
    const ChannelServiceResult missing = loadChannelService("/nonexistent/s.json", "/nonexistent/c.json");
    EXPECT_FALSE(missing.service);
    EXPECT_FALSE(missing.error.empty());
}

TEST(ChannelService, TheScenarioPagesAreServedToGetUnderEachPrefix)
{
    // Paths start at the source folder, so the test doesn't depend on the working directory.
    const std::string data = std::string(OSTREL_SOURCE_DIR) + "/tools/standin-server/data/";
    ChannelServiceResult loaded = loadChannelService(std::string(OSTREL_SOURCE_DIR) + "/resources/channel/strings.json",
        data + "channel-scenario.json");
    // Must stop the test on failure, because the loop dereferences the service.
    ASSERT_TRUE(loaded.service) << loaded.error;
    // A null type marks a row where only the status is checked.
    struct Row {
        const char* subPath;
        unsigned status;
        const char* type;
        const char* starts;
    };
    const Row rows[] = {
        { "pages/agetips-icon.png", 200, "image/png", "\x89PNG" },
        { "pages/agetips.html", 200, "text/html; charset=utf-8", "<!DOCTYPE html>" },
        { "pages/agreement.html", 200, "text/html; charset=utf-8", "<!DOCTYPE html>" },
        { "pages/policy.html", 200, "text/html; charset=utf-8", "<!DOCTYPE html>" },
        { "pages/other.html", 404, nullptr, nullptr },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.subPath);
        Request request { http::verb::get, std::string("/cs/") + row.subPath, 11 };
        Response response = loaded.service->handle(request, row.subPath);
        const auto& answer = std::get<StringResponse>(response);
        EXPECT_EQ(answer.result_int(), row.status);
        if (row.type) {
            EXPECT_EQ(answer[http::field::content_type], row.type);
            // rfind from position 0 can match only at the start, so this is a prefix test.
            EXPECT_EQ(answer.body().rfind(row.starts, 0), 0u);
        }
    }

    // A page naming a file that doesn't exist must make the whole load fail.
    nlohmann::json broken = { { "pages", { { "x.png", { { "file", "no-such-file.png" } } } } } };
    const std::string scenario = ::testing::TempDir() + "/broken-scenario.json";
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is loaded.
    std::ofstream(scenario) << broken.dump();
    EXPECT_FALSE(loadChannelService(std::string(OSTREL_SOURCE_DIR) + "/resources/channel/strings.json", scenario).service);
    std::filesystem::remove(scenario);
}

} // namespace
} // namespace standin
