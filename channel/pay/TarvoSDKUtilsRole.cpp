// The role reports of TarvoSDKUtils: one signed report per role event, on the
// path of its kind.

#include "channel/core/TarvoSDKReply.h"
#include "channel/core/TarvoSDKStringUtil.h"
#include "channel/core/TarvoSDKUtils.h"

#include "os/foundation/SystemLog.h"

#include <array>
#include <utility>

using namespace tarvosdkreply;

namespace {

// Event kinds and the table keys of their paths.
constexpr std::array<std::pair<const char*, const char*>, 5> kRolePaths = { {
    { "TarvoSDK_SUBMIT_CHOOSE_SERVER", "TarvoSDKChooseServer" },
    { "TarvoSDK_SUBMIT_CHOOSE_ROLE", "TarvoSDKChooseRole" },
    { "TarvoSDK_SUBMIT_ROLE_CREATE", "TarvoSDKCreateRole" },
    { "TarvoSDK_SUBMIT_ROLE_ENTERSERVER", "TarvoSDKRoleLogin" },
    { "TarvoSDK_SUBMIT_ROLE_LEVELUP", "TarvoSDKRoleLevelUp" },
} };

// Role dictionary keys and the table keys of their request fields.
constexpr std::array<std::pair<const char*, const char*>, 6> kRoleFields = { {
    { "TarvoSDK_SERVER_ID", "TarvoSDKserverid" },
    { "TarvoSDK_SERVER_NAME", "TarvoSDKservername" },
    { "TarvoSDK_ROLE_ID", "TarvoSDKroleid" },
    { "TarvoSDK_ROLE_NAME", "TarvoSDKrolename" },
    { "TarvoSDK_ROLE_LEVEL", "TarvoSDKRoleLevel" },
    { "TarvoSDK_ROLE_CREATE_TIME", "TarvoSDKRoleCreateTime" },
} };

// Hands the lookup result on untested, so an absent member reaches tarvoSDKTextForm too, whereas
// the field loop below skips it.
std::string roleText(const nlohmann::json& role, const char* key)
{
    return tarvoSDKTextForm(member(role, key));
}

} // namespace

// Resolves the kind to a path, gathers and signs the fields, adds the client fields and posts the
// result. Two of the kinds also make an ad report on the way.
void TarvoSDKUtils::postTarvoSDKGameData(const std::string& kind, const nlohmann::json& role)
{
    const char* pathKey = nullptr;
    // The match is exact and case-sensitive. The kinds in the table are distinct, so running on
    // without a break cannot change the result.
    for (const auto& [eventKind, path] : kRolePaths) {
        if (kind == eventKind)
            pathKey = path;
    }
    if (!pathKey) {
        foundation::systemLog("TarvoSDK postTarvoSDKGameData: unknown kind " + kind);
        return;
    }
    nlohmann::json params = nlohmann::json::object();
    addTarvoSDKSignedDeviceFields(params);
    // The user id is set at login; before it the field stays out.
    if (!TarvoSDKUserId.empty())
        params[tarvoSDKStr("TarvoSDKuserid")] = TarvoSDKUserId;
    // Members that are absent or JSON null are left out altogether, so the set of signed fields
    // varies with the role passed in.
    for (const auto& [roleKey, fieldKey] : kRoleFields) {
        if (const nlohmann::json* value = member(role, roleKey); value && !value->is_null())
            params[tarvoSDKStr(fieldKey)] = tarvoSDKTextForm(value);
    }
    // Must follow the fields above and precede the client fields: the signing call sees params as
    // they stand here, and moving either step would change what it is given.
    signTarvoSDKParams(params);
    addTarvoSDKClientFields(params);

    // Made before the request goes out and whatever its outcome. The user id is passed even when
    // it is still empty, unlike in params.
    if (kind == "TarvoSDK_SUBMIT_ROLE_ENTERSERVER")
        doTarvoSDKNewAdRoleLogin(TarvoSDKUserId, roleText(role, "TarvoSDK_ROLE_ID"), roleText(role, "TarvoSDK_SERVER_ID"));
    else if (kind == "TarvoSDK_SUBMIT_ROLE_LEVELUP")
        doTarvoSDKNewAdRoleLevelUp(TarvoSDKUserId, roleText(role, "TarvoSDK_ROLE_ID"),
            roleText(role, "TarvoSDK_SERVER_ID"), roleText(role, "TarvoSDK_ROLE_LEVEL"));

    const std::string path = tarvoSDKStr(pathKey);
    // The path is captured by value because the completion may run after this function has
    // returned. Reply and status are ignored; only an error is logged.
    sendTarvoSDKHttpRequest(params, path,
        [path](const std::optional<foundation::UrlResponse>&, const std::optional<nlohmann::json>&,
            const std::optional<foundation::UrlError>& error) {
            if (error)
                foundation::systemLog("TarvoSDK " + path + " Error: " + error->message);
        },
        false);
}
