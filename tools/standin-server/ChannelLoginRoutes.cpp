// The login module of the stand-in channel server: access token, real-name
// information, user information, allow-login, the inside login's access
// token, logout, heartbeat and the play-time requests. Every request's sign is
// checked over its signed fields; answers come per user from the scenario:
//
//   "users": {
//     "alice": {                    // the channel uid the platform reports
//       "channelToken": "sig",      // the token the access-token request
//                                   // must carry (else 500102)
//       "userid": "10001",          // the SDK user id ("u-<uid>" by default)
//       "accessToken": "at-1",      // "at-<uid>" by default
//       "cpUserId": "cp-1", "isInsert": 1,
//       "refuse": {"code": 500107, "message": "…"},  // refuses the token
//       "realName": {…},            // the real-name data (verified adult)
//       "userInfo": {…},            // merged over the built user information;
//                                   // a null member removes it
//       "allowLogin": {…},          // the allow-login data ({allow_login: 1})
//       "playTime": {…},            // the play-time data ({can_play: 1})
//       "realAccessToken": {…},     // the inside login's data
//       "answers": {"TarvoSDKApiUserInfo": {"status": 500}, …}
//     }
//   }
//
// A user's "answers" (by path table key, the play-time path as
// "TarvoSDKPlayInfo") win over the scenario's "answers", which win over the
// built reply. A request for a user that is not listed is refused.
//
// The accounts the platform module handed out (AccountBook.h) are users too:
// one the scenario does not list gets the built replies, and the token the
// platform issued is its "channelToken" unless the scenario names one. Every
// user's token is checked: a listed user with neither is refused, as a login
// no platform vouched for.

#include "tools/standin-server/ChannelService.h"

#include "tools/standin-server/AccountBook.h"
#include "tools/standin-server/ReportSupport.h"

#include <algorithm>

namespace standin {

namespace {

std::vector<const char*> withDeviceFields(std::vector<const char*> fields)
{
    fields.insert(fields.end(), kChannelDeviceFields.begin(), kChannelDeviceFields.end());
    return fields;
}

// The login paths (table keys) with the table keys of their signed fields.
const std::vector<std::pair<const char*, std::vector<const char*>>>& loginRoutes()
{
    static const std::vector<std::pair<const char*, std::vector<const char*>>> routes = {
        { "TarvoSDKApiAccessToken", kChannelDeviceFields },
        { "TarvoSDKApiAuthInfo", { "TarvoSDKpackage_id", "TarvoSDKuserid" } },
        { "TarvoSDKApiUserInfo", withDeviceFields({ "TarvoSDKAccessToken" }) },
        { "TarvoSDKApiAllowLogin", withDeviceFields({ "TarvoSDKuserid" }) },
        { "TarvoSDKApiRealAccessToken",
            { "TarvoSDKpackage_id", "TarvoSDKAccessToken", "TarvoSDKTargetPackageId", "TarvoSDKChannelUserid",
                "TarvoSDKChannelUsername", "TarvoSDKSdkUserid", "TarvoSDKidfa", "TarvoSDKidfv", "TarvoSDKuuid",
                "TarvoSDKimei", "TarvoSDKmac", "TarvoSDKplatform", "TarvoSDKVersion", "TarvoSDKdevicename" } },
        { "TarvoSDKApiLogout", withDeviceFields({ "TarvoSDKSdkUserid" }) },
        { "TarvoSDKApiHeartlog", { "TarvoSDKpackage_id", "TarvoSDKuserid" } },
        { "TarvoSDKPlayInfo", { "TarvoSDKpackage_id", "TarvoSDKtype", "TarvoSDKuserid" } },
    };
    return routes;
}

std::string text(const nlohmann::json& object, const std::string& key, const std::string& fallback = {})
{
    if (!object.is_object() || !object.contains(key))
        return fallback;
    const nlohmann::json& value = object[key];
    return value.is_string() ? value.get<std::string>() : value.dump();
}

// The scenario's users with the accounts the platform issued.
nlohmann::json channelKnownUsers(const nlohmann::json& scenario, const AccountBook& accounts)
{
    nlohmann::json users = scenario.value("users", nlohmann::json::object());
    if (!users.is_object())
        users = nlohmann::json::object();
    for (const auto& [uid, token] : accounts.accounts()) {
        nlohmann::json& user = users[uid];
        if (user.is_null())
            user = nlohmann::json::object();
        if (user.is_object() && !user.contains("channelToken"))
            user["channelToken"] = token;
    }
    return users;
}

struct User {
    std::string uid;
    nlohmann::json config;
    std::string userId() const { return text(config, "userid", "u-" + uid); }
    std::string accessToken() const { return text(config, "accessToken", "at-" + uid); }
};

} // namespace

std::optional<nlohmann::json> ChannelService::answerLogin(const std::string& path, const nlohmann::json& fields) const
{
    const auto route = std::find_if(loginRoutes().begin(), loginRoutes().end(), [&](const auto& entry) {
        std::string name = str(entry.first);
        if (std::string_view(entry.first) == "TarvoSDKPlayInfo")
            name = decodeBase64Text(name).value_or("");
        return !name.empty() && path.ends_with("/" + name);
    });
    if (route == loginRoutes().end())
        return std::nullopt;
    const std::string pathKey = route->first;

    nlohmann::json scenario;
    {
        std::lock_guard lock(m_mutex);
        scenario = m_scenario;
    }
    auto reply = [&](int success, const nlohmann::json& data, nlohmann::json code = 0, std::string message = "ok") {
        nlohmann::json json = { { str("TarvoSDKsuccess"), success }, { str("TarvoSDKcode"), std::move(code) },
            { str("TarvoSDKmessage"), std::move(message) } };
        if (!data.is_null())
            json[str("TarvoSDKdata")] = data;
        return nlohmann::json { { "json", json } };
    };

    std::vector<std::string> signedNames;
    for (const char* key : route->second)
        signedNames.push_back(str(key));
    const std::string sign = text(fields, str("TarvoSDKsign"));
    if (sign != signOf(fields, signedNames, scenario.value("appSecret", std::string())))
        return reply(0, nullptr, 4001, "sign error");

    // The user the request is about, by the field its path names them with.
    const nlohmann::json users = channelKnownUsers(scenario, *m_accounts);
    std::optional<User> user;
    auto findUser = [&](auto matches) {
        for (const auto& [uid, config] : users.items()) {
            User candidate { uid, config };
            if (matches(candidate))
                user = candidate;
        }
    };
    if (pathKey == "TarvoSDKApiAccessToken") {
        const nlohmann::json channel
            = nlohmann::json::parse(text(fields, str("TarvoSDKChannelExtends"), "{}"), nullptr, false);
        const std::string uid = text(channel, str("TarvoSDKChannelUid"));
        if (users.contains(uid))
            user = User { uid, users[uid] };
        if (user
            && (!user->config.contains("channelToken")
                || text(user->config, "channelToken") != text(channel, str("TarvoSDKChannelToken"))))
            return reply(0, nullptr, 500102, "channel token refused");
    } else if (pathKey == "TarvoSDKApiUserInfo" || pathKey == "TarvoSDKApiRealAccessToken") {
        const std::string token = text(fields, str("TarvoSDKAccessToken"));
        findUser([&](const User& candidate) { return candidate.accessToken() == token; });
    } else if (pathKey == "TarvoSDKApiLogout") {
        // A logout is answered for anyone, also before a login.
        const std::string userId = text(fields, str("TarvoSDKSdkUserid"));
        findUser([&](const User& candidate) { return candidate.userId() == userId; });
    } else {
        const std::string userId = text(fields, str("TarvoSDKuserid"));
        findUser([&](const User& candidate) { return candidate.userId() == userId; });
    }

    const nlohmann::json userAnswers = user ? user->config.value("answers", nlohmann::json::object()) : nlohmann::json::object();
    if (userAnswers.contains(pathKey))
        return userAnswers[pathKey];
    const nlohmann::json answers = scenario.value("answers", nlohmann::json::object());
    if (answers.contains(pathKey))
        return answers[pathKey];
    if (pathKey == "TarvoSDKApiLogout" || pathKey == "TarvoSDKApiHeartlog")
        return reply(1, nullptr);
    if (!user)
        return reply(0, nullptr, 500100, "unknown user");

    const nlohmann::json& config = user->config;
    auto configured = [&](const char* name, nlohmann::json fallback) {
        return config.contains(name) ? config[name] : fallback;
    };
    if (pathKey == "TarvoSDKApiAccessToken") {
        if (config.contains("refuse"))
            return reply(0, nullptr, config["refuse"].value("code", nlohmann::json(500101)),
                config["refuse"].value("message", std::string("refused")));
        return reply(1, { { str("TarvoSDKuserid"), user->userId() }, { str("TarvoSDKAccessToken"), user->accessToken() },
                            { str("TarvoSDKCpUserId"), text(config, "cpUserId", "cp-" + user->uid) },
                            { str("TarvoSDKIsInsert"), configured("isInsert", 0) } });
    }
    if (pathKey == "TarvoSDKApiAuthInfo")
        return reply(1, configured("realName", { { str("TarvoSDKBinded"), true }, { str("TarvoSDKAgeFit"), true } }));
    if (pathKey == "TarvoSDKApiUserInfo") {
        nlohmann::json info = { { str("TarvoSDKId"), user->userId() }, { str("TarvoSDKUserName"), user->uid },
            { str("TarvoSDKNickName"), "nick-" + user->uid }, { str("TarvoSDKChannelUid"), user->uid },
            { str("TarvoSDKchannelid"), "1" }, { str("TarvoSDKChannelName"), "pellin" },
            { str("TarvoSDKRegTime"), "1700000000" } };
        info.merge_patch(configured("userInfo", nlohmann::json::object()));
        return reply(1, info);
    }
    if (pathKey == "TarvoSDKApiAllowLogin")
        return reply(1, configured("allowLogin", { { str("TarvoSDKAllowLogin"), 1 } }));
    if (pathKey == "TarvoSDKApiRealAccessToken") {
        return reply(1, configured("realAccessToken", { { str("TarvoSDKuserid"), user->userId() },
                                                          { str("TarvoSDKAccessToken"), "real-" + user->accessToken() } }));
    }
    return reply(1, configured("playTime", { { str("TarvoSDKCanPlay"), 1 } }));
}

} // namespace standin
