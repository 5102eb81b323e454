#include "channel/TarvoSDK.h"

#include "channel/TarvoSDKBranch.h"
#include "channel/TarvoSDKStringUtil.h"
#include "channel/TarvoSDKUtils.h"

#include "os/foundation/Reachability.h"
#include "os/foundation/SystemLog.h"

// The reward-ad proxy and the game-box controller are not built yet; their
// places in the lifecycle forwards are marked where they will be called.

namespace {

void setField(nlohmann::json& form, const char* tableKey, const std::optional<std::string>& value)
{
    if (value)
        form[tarvoSDKStr(tableKey)] = *value;
}

} // namespace

std::shared_ptr<TarvoSDK> TarvoSDK::sharedPointer()
{
    // Never destroyed: the branch and pending blocks may call it until exit.
    static auto* instance = new std::shared_ptr<TarvoSDK>(std::make_shared<TarvoSDK>());
    return *instance;
}

TarvoSDK& TarvoSDK::getSharedInstance()
{
    return *sharedPointer();
}

TarvoSDK::TarvoSDK(BranchSource branchSource)
    : m_branchSource(branchSource ? std::move(branchSource) : BranchSource(&TarvoSDKBranch::branchTarvoSDKInstance))
{
}

std::shared_ptr<TarvoSDKBranch> TarvoSDK::branch() const
{
    return m_branchSource();
}

nlohmann::json TarvoSDK::initResult(const std::string& code, const std::string& msg, const std::string& serverId,
    const std::string& channelId)
{
    return { { tarvoSDKStr("TarvoSDKcode"), code }, { tarvoSDKStr("TarvoSDKmsg"), msg },
        { tarvoSDKStr("TarvoSDKserverid2"), serverId }, { tarvoSDKStr("TarvoSDKchannelid"), channelId } };
}

nlohmann::json TarvoSDK::shortResult(const std::string& code, const std::string& msg)
{
    return { { tarvoSDKStr("TarvoSDKcode"), code }, { tarvoSDKStr("TarvoSDKmsg"), msg } };
}

void TarvoSDK::TarvoSDKSetPackageId(const nlohmann::json& packageId)
{
    TarvoSDKUtils::getSharedInstance().TarvoSDKSetPackageIdUtils(packageId);
}

void TarvoSDK::TarvoSDKSetNewParams(const nlohmann::json& packageId, const nlohmann::json& appId,
    const nlohmann::json& appSecret)
{
    TarvoSDKUtils::getSharedInstance().TarvoSDKSetNewParamsUtils(packageId, appId, appSecret);
}

bool TarvoSDK::isTarvoSDKConnectionAvailable()
{
    foundation::systemLog("TarvoSDK isTarvoSDKConnectionAvailable =========");
    switch (foundation::currentNetworkReachabilityStatus()) {
    case foundation::NetworkReachabilityStatus::NotReachable:
        foundation::systemLog("TarvoSDK ======== 3");
        foundation::systemLog("TarvoSDK ======== 6");
        return false;
    case foundation::NetworkReachabilityStatus::ReachableViaWiFi:
        foundation::systemLog("TarvoSDK ======== 4");
        break;
    case foundation::NetworkReachabilityStatus::ReachableViaWWAN:
        foundation::systemLog("TarvoSDK ======== 5");
        break;
    }
    foundation::systemLog("TarvoSDK ======== 7");
    return true;
}

void TarvoSDK::getTarvoSDKActiveConfiguration(ActiveConfigurationBlock block)
{
    TarvoSDKUtils& utils = TarvoSDKUtils::getSharedInstance();
    nlohmann::json params = nlohmann::json::object();
    setField(params, "TarvoSDKpackage_id", utils.getTarvoSDKInfoPlist_PackageId());
    setField(params, "TarvoSDKbundleid", utils.getTarvoSDKBundleId());
    setField(params, "TarvoSDKidfa", utils.getTarvoSDKIdfa());
    setField(params, "TarvoSDKidfv", utils.getTarvoSDKIdfv());
    setField(params, "TarvoSDKuuid", utils.getTarvoSDKUUID());
    setField(params, "TarvoSDKimei", std::string());
    setField(params, "TarvoSDKmac", utils.getTarvoSDKMac());
    setField(params, "TarvoSDKplatform", std::string("1"));
    setField(params, "TarvoSDKVersion", utils.getTarvoSDKSystemVersion());
    setField(params, "TarvoSDKdevicename", utils.getTarvoSDKDeviceModel());
    setField(params, "TarvoSDKdeviceusername", utils.getTarvoSDKPhoneUserName());
    setField(params, "TarvoSDKappname", utils.getTarvoSDKAppName());
    setField(params, "TarvoSDKappversion", utils.getTarvoSDKAppVersion());
    setField(params, "TarvoSDKappbuildversion", utils.getTarvoSDKAppBuildVersion());
    setField(params, "TarvoSDKSdkVersion", utils.getTarvoSDKVersion());
    setField(params, "TarvoSDKChannelVersion", utils.getTarvoSDKChannelSdkVersion());
    setField(params, "TarvoSDKNetIsp", utils.getTarvoSDKNetIsp());
    setField(params, "TarvoSDKNetStatus", utils.getTarvoSDKNetworktype());
    const std::string path = tarvoSDKStr("TarvoSDKApiActivity");
    utils.doTarvoSDKPostAction(params, utils.getTarvoSDKEnableUrl() + path,
        [path, block = std::move(block)](const std::optional<foundation::UrlResponse>&,
            const std::optional<nlohmann::json>& reply, const std::optional<foundation::UrlError>& error) {
            if (error) {
                foundation::systemLog("TarvoSDK " + path + ": " + error->message);
                return;
            }
            if (reply && reply->is_object() && block)
                block(*reply);
        },
        false);
}

bool TarvoSDK::applicationDidFinishLaunchingWithOptions(ui::Application& application, const nlohmann::json& options)
{
    // The reward-ad proxy goes first once it exists.
    auto current = branch();
    return current ? current->applicationDidFinishLaunchingWithOptions(application, options) : false;
}

void TarvoSDK::applicationWillResignActive(ui::Application& application)
{
    TarvoSDKUtils::getSharedInstance().applicationWillResignActive();
    if (auto current = branch())
        current->applicationWillResignActive(application);
}

void TarvoSDK::applicationDidEnterBackground(ui::Application& application)
{
    if (auto current = branch())
        current->applicationDidEnterBackground(application);
}

void TarvoSDK::applicationWillEnterForeground(ui::Application& application)
{
    if (auto current = branch())
        current->applicationWillEnterForeground(application);
}

void TarvoSDK::applicationDidBecomeActive(ui::Application& application)
{
    TarvoSDKUtils::getSharedInstance().applicationDidBecomeActive();
    if (auto current = branch())
        current->applicationDidBecomeActive(application);
}

void TarvoSDK::applicationWillTerminate(ui::Application& application)
{
    if (auto current = branch())
        current->applicationWillTerminate(application);
}

bool TarvoSDK::applicationHandleOpenURL(ui::Application& application, const std::string& url)
{
    auto current = branch();
    return current ? current->applicationHandleOpenURL(application, url) : false;
}

bool TarvoSDK::applicationOpenURLOptions(ui::Application& application, const std::string& url,
    const nlohmann::json& options)
{
    auto current = branch();
    return current ? current->applicationOpenURLOptions(application, url, options) : false;
}

bool TarvoSDK::applicationOpenURLSourceApplicationAnnotation(ui::Application& application, const std::string& url,
    const std::string& sourceApplication, const nlohmann::json& annotation)
{
    auto current = branch();
    return current ? current->applicationOpenURLSourceApplicationAnnotation(application, url, sourceApplication, annotation)
                   : false;
}

uint32_t TarvoSDK::applicationSupportedInterfaceOrientationsForWindow(ui::Application& application, ui::Window* window)
{
    auto current = branch();
    return current ? current->applicationSupportedInterfaceOrientationsForWindow(application, window) : 0;
}

bool TarvoSDK::applicationContinueUserActivityRestorationHandler(ui::Application& application,
    const nlohmann::json& activity, std::function<void(const nlohmann::json&)> handler)
{
    auto current = branch();
    return current ? current->applicationContinueUserActivityRestorationHandler(application, activity, std::move(handler))
                   : false;
}

void TarvoSDK::applicationDidRegisterForRemoteNotificationsWithDeviceToken(ui::Application& application,
    const std::string& token)
{
    if (auto current = branch())
        current->applicationDidRegisterForRemoteNotificationsWithDeviceToken(application, token);
}

void TarvoSDK::applicationDidReceiveRemoteNotification(ui::Application& application, const nlohmann::json& payload)
{
    if (auto current = branch())
        current->applicationDidReceiveRemoteNotification(application, payload);
}

void TarvoSDK::applicationDidReceiveRemoteNotificationFetchCompletionHandler(ui::Application& application,
    const nlohmann::json& payload, std::function<void(int)> handler)
{
    if (auto current = branch())
        current->applicationDidReceiveRemoteNotificationFetchCompletionHandler(application, payload, std::move(handler));
}

void TarvoSDK::channel_RegchargTarvoSDKSuccess(const nlohmann::json& result)
{
    if (m_delegate)
        m_delegate->RegchargTarvoSDKSuccess(result);
}

void TarvoSDK::channel_RegchargTarvoSDKFail(const nlohmann::json& result)
{
    if (m_delegate)
        m_delegate->RegchargTarvoSDKFail(result);
}

void TarvoSDK::channel_openTarvoSDKUserCenter()
{
    if (m_delegate)
        m_delegate->openTarvoSDKUserCenter();
}

void TarvoSDK::channel_closeTarvoSDKUserCenter()
{
    if (m_delegate)
        m_delegate->closeTarvoSDKUserCenter();
}
