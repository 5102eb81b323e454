/*
 * Carries calls made on an installed HovaneSDKCalls object over to the static functions of
 * HovaneSDK. Most pass straight through; the rest adapt a type or a callback between the two
 * sides, and a sign-out result is also written to the transcript.
 */
#include "app/HovaneSDKBinding.h"

#include "platform/sdk/HovaneSDK.h"

#include "os/foundation/Transcript.h"

#include <memory>

namespace app {

void HovaneSDKBinding::install()
{
    HovaneSDKCalls::install(std::make_shared<HovaneSDKBinding>());
}

void HovaneSDKBinding::registerAppId(const std::string& appId, const std::string& gameId, int orientationMask)
{
    // A negative mask becomes 0, because casting it directly would wrap: -1 would turn into a mask
    // with all 64 bits set.
    HovaneSDK::registerAppId(appId, gameId, orientationMask < 0 ? 0 : static_cast<uint64_t>(orientationMask));
}

void HovaneSDKBinding::logEnable(bool enable)
{
    HovaneSDK::logEnable(enable);
}

void HovaneSDKBinding::signoutWithCallBack(HVSignoutCallBack callback)
{
    // An empty callback is passed on as null rather than wrapped, since the wrapper below would
    // look callable and then call an empty function.
    if (!callback) {
        HovaneSDK::signoutWithCallBack(nullptr);
        return;
    }
    HovaneSDK::signoutWithCallBack([callback = std::move(callback)](long code, const std::string& msg) {
        foundation::Transcript::shared().record("platform-signout", { { "code", code }, { "msg", msg } });
        callback(code, msg);
    });
}

void HovaneSDKBinding::loadInterfaceWithloginCallBack(HVLoginCallBack callback)
{
    HovaneSDK::loadInterfaceWithloginCallBack(std::move(callback));
}

void HovaneSDKBinding::signout()
{
    HovaneSDK::signout();
}

void HovaneSDKBinding::loadPayPageWithRoleId(const std::string& roleId, const std::string& serverId,
    const std::string& productName, const std::string& productDesc, const std::string& money,
    const std::string& attach, HVPayCallBack callback)
{
    // Both sides take the signed code: -1 (the status query failed) reaches
    // the channel as -1.
    HovaneSDK::loadPayPageWithRoleId(roleId, serverId, productName, productDesc, money, attach, std::move(callback));
}

void HovaneSDKBinding::uploadRoleInfoWithRoleId(const std::string& roleId, const std::string& roleName,
    const std::string& roleLevel, const std::string& zoneId, const std::string& zoneName, const std::string& attach,
    HVUploadRoleHandler handler)
{
    // Stays empty when no handler was given, so the platform sees that there is none; otherwise
    // success reaches the handler as 1 and failure as 0.
    HovaneSDK::RoleUploadHandler upload;
    if (handler) {
        upload = [handler = std::move(handler)](bool success, const std::string& msg) {
            handler(success ? 1 : 0, msg);
        };
    }
    HovaneSDK::uploadRoleInfoWithRoleId(roleId, roleName, roleLevel, zoneId, zoneName, attach, std::move(upload));
}

// The platform gets the URL, but the result is false whatever it does with it, so a caller cannot
// read from it whether the URL was handled.
bool HovaneSDKBinding::applicationOpenURLOptions(ui::Application&, const std::string& url, const nlohmann::json&)
{
    HovaneSDK::applicationOpenURL(url);
    return false;
}

} // namespace app
