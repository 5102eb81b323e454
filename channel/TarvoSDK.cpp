/*
 * Connects the app, the loaded branch and the delegate. Application callbacks go down to the
 * branch, and many also to the reward-ad proxy; either may be absent, so each call tests its
 * pointer first. Payment and user-centre answers come back up from the branch to m_delegate, and
 * are dropped while none is set. The branch is asked for afresh through m_branchSource at each
 * use, not kept in a field. Result dictionaries and the activity report take their field names
 * from the string table at run time.
 */
#include "channel/TarvoSDK.h"

#include "channel/core/TarvoSDKBranch.h"
#include "channel/core/TarvoSDKReply.h"
#include "channel/core/TarvoSDKStringUtil.h"
#include "channel/core/TarvoSDKUtils.h"
#include "channel/pay/TarvoSDKBoxCtrl.h"
#include "channel/pay/TarvoSDKRewardAdProxy.h"
#include "channel/startup/TarvoSDKReviewModel.h"

#include "os/foundation/Reachability.h"
#include "os/foundation/SystemLog.h"

// The instance is made with make_shared because the initialisation steps take weak_from_this(),
// which stays empty for an object that no shared_ptr owns.
std::shared_ptr<TarvoSDK> TarvoSDK::sharedPointer()
{
    // Never destroyed: the branch and pending blocks may call it until exit.
    static auto* instance = new std::shared_ptr<TarvoSDK>(std::make_shared<TarvoSDK>());
    return *instance;
}

// The static shared_ptr keeps its own reference for good, so the reference returned here stays
// valid until the process exits.
TarvoSDK& TarvoSDK::getSharedInstance()
{
    return *sharedPointer();
}

// An empty source, which the default argument gives, is replaced by the loaded branch's accessor.
// m_branchSource is therefore callable from construction on, and branch() needs no test before
// calling it.
TarvoSDK::TarvoSDK(BranchSource branchSource)
    : m_branchSource(branchSource ? std::move(branchSource) : BranchSource(&TarvoSDKBranch::branchTarvoSDKInstance))
{
}

// Null is a possible answer. Callers hold the result in a local, which tests it once and keeps the
// branch alive through the call.
std::shared_ptr<TarvoSDKBranch> TarvoSDK::branch() const
{
    return m_branchSource();
}

nlohmann::json TarvoSDK::initResult(const std::string& code, const std::string& msg, const std::string& serverId,
    const std::string& channelId)
{
    // Each inner pair starts with a string, so nlohmann::json builds an object and not an array of
    // arrays. Failures pass "" for both ids, so the delegate still finds all four keys.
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

// The numbers in the log trace the route taken: 3 then 6 without a network, 4 then 7 on Wi-Fi, 5
// then 7 on cellular.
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

// Collects the device and app fields and posts them to the selected server. A transport error or a
// reply that is not an object ends without a call of the block, so a caller must not wait for the
// block as a sign of completion.
void TarvoSDK::getTarvoSDKActiveConfiguration(ActiveConfigurationBlock block)
{
    TarvoSDKUtils& utils = TarvoSDKUtils::getSharedInstance();
    nlohmann::json params = nlohmann::json::object();
    tarvoSDKSetField(params, "TarvoSDKpackage_id", utils.getTarvoSDKInfoPlist_PackageId());
    tarvoSDKSetField(params, "TarvoSDKbundleid", utils.getTarvoSDKBundleId());
    tarvoSDKSetField(params, "TarvoSDKidfa", utils.getTarvoSDKIdfa());
    tarvoSDKSetField(params, "TarvoSDKidfv", utils.getTarvoSDKIdfv());
    tarvoSDKSetField(params, "TarvoSDKuuid", utils.getTarvoSDKUUID());
    // Passed as an empty text; no value is read from the device for this field.
    tarvoSDKSetField(params, "TarvoSDKimei", std::string());
    tarvoSDKSetField(params, "TarvoSDKmac", utils.getTarvoSDKMac());
    tarvoSDKSetField(params, "TarvoSDKplatform", std::string("1"));
    tarvoSDKSetField(params, "TarvoSDKVersion", utils.getTarvoSDKSystemVersion());
    tarvoSDKSetField(params, "TarvoSDKdevicename", utils.getTarvoSDKDeviceModel());
    tarvoSDKSetField(params, "TarvoSDKdeviceusername", utils.getTarvoSDKPhoneUserName());
    tarvoSDKSetField(params, "TarvoSDKappname", utils.getTarvoSDKAppName());
    tarvoSDKSetField(params, "TarvoSDKappversion", utils.getTarvoSDKAppVersion());
    tarvoSDKSetField(params, "TarvoSDKappbuildversion", utils.getTarvoSDKAppBuildVersion());
    tarvoSDKSetField(params, "TarvoSDKSdkVersion", utils.getTarvoSDKVersion());
    tarvoSDKSetField(params, "TarvoSDKChannelVersion", utils.getTarvoSDKChannelSdkVersion());
    tarvoSDKSetField(params, "TarvoSDKNetIsp", utils.getTarvoSDKNetIsp());
    tarvoSDKSetField(params, "TarvoSDKNetStatus", utils.getTarvoSDKNetworktype());
    // Copied into the handler as well, so that the error line can name the path without depending
    // on this method's locals.
    const std::string path = tarvoSDKStr("TarvoSDKApiActivity");
    // The address is a plain concatenation: nothing here adds a slash between the server's address
    // and the path.
    utils.doTarvoSDKPostAction(params, utils.getTarvoSDKEnableUrl() + path,
        [path, block = std::move(block)](const std::optional<foundation::UrlResponse>&,
            const std::optional<nlohmann::json>& reply, const std::optional<foundation::UrlError>& error) {
            if (error) {
                foundation::systemLog("TarvoSDK " + path + ": " + error->message);
                return;
            }
            // The block is tested too, because calling an empty std::function throws.
            if (reply && reply->is_object() && block)
                block(*reply);
        },
        false);
}

// The ad proxy hears of the launch before the branch does. Its call gives nothing to the answer,
// which is the branch's alone.
bool TarvoSDK::applicationDidFinishLaunchingWithOptions(ui::Application& application, const nlohmann::json& options)
{
    if (auto proxy = TarvoSDKRewardAdProxy::instance())
        proxy->applicationDidFinishLaunchingWithOptions(application, options);
    auto current = branch();
    return current ? current->applicationDidFinishLaunchingWithOptions(application, options) : false;
}

// The utilities are told first and without a condition, so they follow the app's state even when
// neither branch nor proxy exists.
void TarvoSDK::applicationWillResignActive(ui::Application& application)
{
    TarvoSDKUtils::getSharedInstance().applicationWillResignActive();
    if (auto current = branch())
        current->applicationWillResignActive(application);
    if (auto proxy = TarvoSDKRewardAdProxy::instance())
        proxy->applicationWillResignActive(application);
}

// From here to termination the branch comes before the ad proxy, the reverse of the order at
// launch and for URLs.
void TarvoSDK::applicationDidEnterBackground(ui::Application& application)
{
    if (auto current = branch())
        current->applicationDidEnterBackground(application);
    if (auto proxy = TarvoSDKRewardAdProxy::instance())
        proxy->applicationDidEnterBackground(application);
}

void TarvoSDK::applicationWillEnterForeground(ui::Application& application)
{
    if (auto current = branch())
        current->applicationWillEnterForeground(application);
    if (auto proxy = TarvoSDKRewardAdProxy::instance())
        proxy->applicationWillEnterForeground(application);
}

// Mirrors applicationWillResignActive: utilities, then branch, then proxy. The utilities need both
// calls forwarded to see the pair.
void TarvoSDK::applicationDidBecomeActive(ui::Application& application)
{
    TarvoSDKUtils::getSharedInstance().applicationDidBecomeActive();
    if (auto current = branch())
        current->applicationDidBecomeActive(application);
    if (auto proxy = TarvoSDKRewardAdProxy::instance())
        proxy->applicationDidBecomeActive(application);
}

void TarvoSDK::applicationWillTerminate(ui::Application& application)
{
    if (auto current = branch())
        current->applicationWillTerminate(application);
    if (auto proxy = TarvoSDKRewardAdProxy::instance())
        proxy->applicationWillTerminate(application);
}

// The URL is offered to the ad proxy, the box controller and the branch in turn. None of them
// consumes it: a link meant for the first still reaches the other two, and only the branch decides
// the answer.
bool TarvoSDK::applicationHandleOpenURL(ui::Application& application, const std::string& url)
{
    if (auto proxy = TarvoSDKRewardAdProxy::instance())
        proxy->applicationHandleOpenURL(application, url);
    // All three URL entry points make this call, so the box controller sees a link whichever
    // callback the platform uses. Forwarding one link through two of them would hand it over
    // twice.
    TarvoSDKBoxCtrl::instance().openTarvoSDKBoxURL(url);
    auto current = branch();
    return current ? current->applicationHandleOpenURL(application, url) : false;
}

bool TarvoSDK::applicationOpenURLOptions(ui::Application& application, const std::string& url,
    const nlohmann::json& options)
{
    if (auto proxy = TarvoSDKRewardAdProxy::instance())
        proxy->applicationOpenURLOptions(application, url, options);
    TarvoSDKBoxCtrl::instance().openTarvoSDKBoxURL(url);
    auto current = branch();
    return current ? current->applicationOpenURLOptions(application, url, options) : false;
}

// Same route as the other two URL callbacks; the source application and annotation go to the proxy
// and the branch, while the box controller gets the URL alone.
bool TarvoSDK::applicationOpenURLSourceApplicationAnnotation(ui::Application& application, const std::string& url,
    const std::string& sourceApplication, const nlohmann::json& annotation)
{
    if (auto proxy = TarvoSDKRewardAdProxy::instance())
        proxy->applicationOpenURLSourceApplicationAnnotation(application, url, sourceApplication, annotation);
    TarvoSDKBoxCtrl::instance().openTarvoSDKBoxURL(url);
    auto current = branch();
    return current ? current->applicationOpenURLSourceApplicationAnnotation(application, url, sourceApplication, annotation)
                   : false;
}

// A mask of 0 has no orientation bit set; it is what the caller gets while there is no branch.
uint32_t TarvoSDK::applicationSupportedInterfaceOrientationsForWindow(ui::Application& application, ui::Window* window)
{
    auto current = branch();
    return current ? current->applicationSupportedInterfaceOrientationsForWindow(application, window) : 0;
}

// The handler is moved into the branch's call. Without a branch it is destroyed uncalled, and the
// false answer tells the caller that the activity was not taken.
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

// The delegate gets the branch's result unchanged and runs first. The call after it is made even
// when no delegate is set, so a dropped result does not stop it.
void TarvoSDK::channel_RegchargTarvoSDKSuccess(const nlohmann::json& result)
{
    if (m_delegate)
        m_delegate->RegchargTarvoSDKSuccess(result);
    TarvoSDKReviewModel::instance().showTarvoSDKReview("2");
}

// Passes the branch's result on as it came; unlike the success answer, nothing follows the
// delegate's call.
void TarvoSDK::channel_RegchargTarvoSDKFail(const nlohmann::json& result)
{
    if (m_delegate)
        m_delegate->RegchargTarvoSDKFail(result);
}

// Carries no result dictionary, so the delegate learns only that the event took place.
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
