#include "tools/standin-server/AccountBook.h"
#include "tools/standin-server/ChannelService.h"
#include "tools/standin-server/PlatformService.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>

namespace standin {
namespace sharedaccountstest {
namespace {

const char* const kApiKey = "Kq7WmZx2Rb9TfLp4Yc8NvHs3Ja6DgUe5";
const char* const kApiIv = "3a91c7e52b84f16d9e2c5a73b18f4d62";
const char* const kAppSecret = "S";

nlohmann::json channelStrings()
{
    std::ifstream in(std::string(OSTREL_SOURCE_DIR) + "/resources/channel/strings.json");
    return nlohmann::json::parse(in, nullptr, false);
}

const nlohmann::json kPlatformScenario = { { "login",
    { { "smsCode", "1234" },
        { "users",
            { { { "id", "501" }, { "username", "zoe" }, { "mobile", "13800000001" }, { "password", "zoe-pass-1" },
                { "altaccount", { { "id", "7" }, { "username", "zoe_1" }, { "sign", "zoe-sign" } } } } } } } } };

// One server's platform and channel modules over one account book, called in
// process as the router would call them.
class SharedAccounts {
public:
    explicit SharedAccounts(nlohmann::json channelScenario = nlohmann::json::object())
        : platform(kPlatformScenario, PlatformCipher(kApiKey, kApiIv), accounts)
        , channel(channelStrings(), withSecret(std::move(channelScenario)), accounts)
    {
    }

    // The platform's "data" of an encrypted path's reply.
    nlohmann::json platformCall(const std::string& path, const nlohmann::json& parameters)
    {
        const PlatformCipher cipher(kApiKey, kApiIv);
        Request request { http::verb::post, "/sdk/" + path, 11 };
        request.set("encode", "1");
        for (const char* header : { "OS", "model", "Sdk-Version", "Game-Version", "Device_OS" })
            request.set(header, "x");
        request.body() = cipher.seal(parameters.dump());
        request.prepare_payload();
        const StringResponse response = std::get<StringResponse>(platform.handle(request, path));
        EXPECT_EQ(response.result_int(), 200u) << path << " " << response.body();
        const nlohmann::json sealed = nlohmann::json::parse(response.body(), nullptr, false);
        const auto plain = sealed.is_string() ? cipher.open(sealed.get<std::string>()) : std::nullopt;
        const nlohmann::json reply = plain ? nlohmann::json::parse(*plain, nullptr, false) : nlohmann::json();
        if (!reply.is_object()) {
            ADD_FAILURE() << path << " does not open: " << response.body();
            return nlohmann::json::object();
        }
        EXPECT_EQ(reply.value("code", 0), 200) << path << " " << reply.dump();
        return reply.value("data", nlohmann::json::object());
    }

    nlohmann::json smsLogin(const std::string& mobile)
    {
        platformCall("v1/Toolbox/send", { { "mobile", mobile }, { "event", "login" } });
        return platformCall("v1/Login/mobileOneLogin", { { "mobile", mobile }, { "smsCode", "1234" } });
    }

    // The channel's reply to a signed form request on the sub-path.
    nlohmann::json channelCall(const std::string& subPath, const std::string& fields)
    {
        Request request { http::verb::post, "/cs/v1/" + subPath, 11 };
        request.body() = fields;
        request.prepare_payload();
        const StringResponse response = std::get<StringResponse>(channel.handle(request, "v1/" + subPath));
        EXPECT_EQ(response.result_int(), 200u) << subPath << " " << response.body();
        return nlohmann::json::parse(response.body(), nullptr, false);
    }

    // The access-token step for the uid with the token; absent (nullptr)
    // leaves the token out of the extension text, as the client writes it.
    nlohmann::json accessToken(const std::string& uid, const char* token)
    {
        const std::string extension = R"({"channel_uid":")" + uid + R"(","channel_token":")"
            + (token ? token : "(null)") + "\"}";
        return channelCall("user/accesstoken",
            "package_id=9&channel_extends=" + extension + "&sign=" + md5Hex("package_id=9" + std::string(kAppSecret)));
    }

    nlohmann::json userInfo(const std::string& accessToken)
    {
        const std::string fields = "access_token=" + accessToken + "&package_id=9";
        return channelCall("user/userinfo", fields + "&sign=" + md5Hex(fields + kAppSecret));
    }

    std::shared_ptr<AccountBook> accounts = std::make_shared<AccountBook>();
    PlatformService platform;
    ChannelService channel;

private:
    static nlohmann::json withSecret(nlohmann::json scenario)
    {
        scenario["appSecret"] = kAppSecret;
        return scenario;
    }
};

// Every road by which the platform hands out a user: the alt account of the
// user record it answers is known to the channel with the sign that record
// carries, through the access token and on to the user information; any
// other token is refused.
TEST(SharedAccounts, EveryUserThePlatformHandsOutIsKnownToTheChannelWithItsIssuedSign)
{
    struct Road {
        const char* name;
        std::function<nlohmann::json(SharedAccounts&)> run;
    };
    const Road roads[] = {
        { "SMS login of a scenario user", [](SharedAccounts& s) { return s.smsLogin("13800000001"); } },
        { "account login", [](SharedAccounts& s) {
             return s.platformCall("v1/Login/accountLogin", { { "userName", "zoe" }, { "passWord", "zoe-pass-1" } });
         } },
        { "SMS login of a new number, then its password", [](SharedAccounts& s) {
             const nlohmann::json offer = s.smsLogin("13900000009");
             return s.platformCall("v1/Login/mobileOneRegister",
                 { { "regToken", offer.value("regToken", "") }, { "passWord", "new-pass-1" } });
         } },
        { "phone registration", [](SharedAccounts& s) {
             s.platformCall("v1/Toolbox/send", { { "mobile", "13900000008" }, { "event", "register" } });
             return s.platformCall("v1/Login/mobileRegister",
                 { { "mobile", "13900000008" }, { "smsCode", "1234" }, { "passWord", "new-pass-1" } });
         } },
        { "account registration", [](SharedAccounts& s) {
             return s.platformCall("v1/Login/accountRegister", { { "userName", "newbie" }, { "passWord", "new-pass-1" } });
         } },
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        SharedAccounts server;
        const nlohmann::json record = road.run(server);
        ASSERT_TRUE(record.is_object() && record.contains("altaccount")) << record.dump();
        const std::string uid = record["altaccount"].value("username", "");
        const std::string sign = record["altaccount"].value("sign", "");
        ASSERT_FALSE(uid.empty()) << record.dump();

        EXPECT_EQ(server.accessToken(uid, "forged")["code"], 500102);
        EXPECT_EQ(server.accessToken(uid, nullptr)["code"], 500102);
        const nlohmann::json accepted = server.accessToken(uid, sign.c_str());
        ASSERT_EQ(accepted["success"], 1) << accepted.dump();
        const nlohmann::json info = server.userInfo(accepted["data"].value("access_token", ""));
        EXPECT_EQ(info["success"], 1) << info.dump();
        EXPECT_EQ(info["data"]["channel_uid"], uid);
    }
}

TEST(SharedAccounts, TheChannelKnowsNoAccountBeforeThePlatformHandsItOut)
{
    SharedAccounts server;
    EXPECT_EQ(server.accessToken("zoe_1", "zoe-sign")["code"], 500100);
    server.smsLogin("13800000001");
    EXPECT_EQ(server.accessToken("zoe_1", "zoe-sign")["success"], 1);
    // A scenario loaded into the platform later keeps what it handed out.
    server.platform.loadScenario(kPlatformScenario);
    EXPECT_EQ(server.accessToken("zoe_1", "zoe-sign")["success"], 1);
    EXPECT_EQ(server.accessToken("zoe_1", "zoe-sign2")["code"], 500102);
}

// The channel checks a token for every user, whoever vouches for it: the
// scenario's own token, else the one the platform issued; a listed user with
// neither has no token that could match.
TEST(SharedAccounts, TheChannelRefusesAWrongTokenForEveryUser)
{
    SharedAccounts server(nlohmann::json { { "users",
        { { "ann", { { "channelToken", "t1" } } }, { "bob", nlohmann::json::object() },
            { "zoe_1", { { "cpUserId", "cp-zoe" } } } } } });
    server.smsLogin("13800000001");
    const struct {
        const char* uid;
        const char* token;
        int code;
    } rows[] = {
        { "ann", "t1", 0 },
        { "ann", "t2", 500102 },
        { "ann", nullptr, 500102 },
        { "bob", "anything", 500102 },
        { "bob", "", 500102 },
        { "bob", nullptr, 500102 },
        { "zoe_1", "zoe-sign", 0 },
        { "zoe_1", "t1", 500102 },
        { "zoe_1", "", 500102 },
        { "carl", "zoe-sign", 500100 },
    };
    for (const auto& row : rows) {
        const nlohmann::json reply = server.accessToken(row.uid, row.token);
        EXPECT_EQ(reply["code"], row.code) << row.uid << " " << (row.token ? row.token : "(absent)") << " " << reply.dump();
        EXPECT_EQ(reply["success"], row.code == 0 ? 1 : 0) << row.uid;
    }
    // A listed user whose token the platform issued keeps its scenario data.
    EXPECT_EQ(server.accessToken("zoe_1", "zoe-sign")["data"]["cp_user_id"], "cp-zoe");
}

} // namespace
} // namespace sharedaccountstest
} // namespace standin
