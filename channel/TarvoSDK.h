#pragma once

#include "channel/TarvoSDKBranchDelegate.h"
#include "channel/TarvoSDKDelegate.h"
#include "channel/TarvoSDKRewardAdProxyDelegate.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TarvoSDKAdParams;
class TarvoSDKBranch;
class TarvoSDKRewardAdDelegate;
namespace ui {
class Application;
class View;
class Window;
}

// The one object through which the app drives the channel SDK: it hands
// platform work to the loaded branch, server work to TarvoSDKUtils, and turns
// every outcome into a call of the app's TarvoSDKDelegate. It is itself the
// branch's delegate and the reward-ad adapter's. Main thread.
class TarvoSDK : public TarvoSDKBranchDelegate,
                 public TarvoSDKRewardAdProxyDelegate,
                 public std::enable_shared_from_this<TarvoSDK> {
public:
    using BranchSource = std::function<std::shared_ptr<TarvoSDKBranch>()>;
    using ActiveConfigurationBlock = std::function<void(const nlohmann::json& reply)>;

    // The process's instance, made on the first call and never destroyed.
    static TarvoSDK& getSharedInstance();
    static std::shared_ptr<TarvoSDK> sharedPointer();

    // A facade over the branch that the source gives (the loaded branch by
    // default); the shared instance is one of these.
    explicit TarvoSDK(BranchSource branchSource = nullptr);

    // The app's receiver, held strongly. Results sent while there is none are
    // dropped.
    void setTarvoSDKDelegate(std::shared_ptr<TarvoSDKDelegate> delegate) { m_delegate = std::move(delegate); }
    const std::shared_ptr<TarvoSDKDelegate>& getTarvoSDKDelegate() const { return m_delegate; }

    // The result dictionaries the facade builds: keys are table values, values
    // texts.
    static nlohmann::json initResult(const std::string& code, const std::string& msg, const std::string& serverId,
        const std::string& channelId);
    static nlohmann::json shortResult(const std::string& code, const std::string& msg);

    void TarvoSDKSetPackageId(const nlohmann::json& packageId);
    void TarvoSDKSetNewParams(const nlohmann::json& packageId, const nlohmann::json& appId,
        const nlohmann::json& appSecret);

    // Reports the device's activity to the selected server; the block gets the
    // reply only when it is a JSON object and no transport error came.
    void getTarvoSDKActiveConfiguration(ActiveConfigurationBlock block);
    // True unless the network is not reachable; logs the status it found.
    bool isTarvoSDKConnectionAvailable();

    // Application lifecycle forwards, to the utilities and the branch. The
    // BOOL and mask answers are the branch's; NO and 0 without a branch.
    bool applicationDidFinishLaunchingWithOptions(ui::Application& application, const nlohmann::json& options);
    void applicationWillResignActive(ui::Application& application);
    void applicationDidEnterBackground(ui::Application& application);
    void applicationWillEnterForeground(ui::Application& application);
    void applicationDidBecomeActive(ui::Application& application);
    void applicationWillTerminate(ui::Application& application);
    bool applicationHandleOpenURL(ui::Application& application, const std::string& url);
    bool applicationOpenURLOptions(ui::Application& application, const std::string& url, const nlohmann::json& options);
    bool applicationOpenURLSourceApplicationAnnotation(ui::Application& application, const std::string& url,
        const std::string& sourceApplication, const nlohmann::json& annotation);
    uint32_t applicationSupportedInterfaceOrientationsForWindow(ui::Application& application, ui::Window* window);
    bool applicationContinueUserActivityRestorationHandler(ui::Application& application, const nlohmann::json& activity,
        std::function<void(const nlohmann::json&)> handler);
    void applicationDidRegisterForRemoteNotificationsWithDeviceToken(ui::Application& application,
        const std::string& token);
    void applicationDidReceiveRemoteNotification(ui::Application& application, const nlohmann::json& payload);
    void applicationDidReceiveRemoteNotificationFetchCompletionHandler(ui::Application& application,
        const nlohmann::json& payload, std::function<void(int)> handler);

    // The branch's answers.
    void channel_initTarvoSDKSuccess(const nlohmann::json& result) override;
    void channel_initTarvoSDKFail(const nlohmann::json& result) override;
    void channel_loginTarvoSDKSuccess(const nlohmann::json& result) override;
    void channel_loginTarvoSDKFail(const nlohmann::json& result) override;
    void channel_logoutTarvoSDKSuccess(const nlohmann::json& result) override;
    void channel_logoutTarvoSDKFail(const nlohmann::json& result) override;
    void channel_RegchargTarvoSDKSuccess(const nlohmann::json& result) override;
    void channel_RegchargTarvoSDKFail(const nlohmann::json& result) override;
    void channel_openTarvoSDKUserCenter() override;
    void channel_closeTarvoSDKUserCenter() override;

    // Purchases: the order on the channel server, then the web recharge page
    // (route 2) or the branch's payment; the outcome reaches the delegate.
    void startTarvoSDKRegcharg(const nlohmann::json& purchase);
    // A role event for the branch, the channel server and event reporting.
    void sendTarvoSDKData(const std::string& kind, const nlohmann::json& role);
    void sendTarvoSDKHFiveData(const std::string& clickId, const std::string& beginTime, const std::string& jumpTime,
        const std::string& endTime);
    void showTarvoSDKAgeFitView();
    void hideTarvoSDKAgeFitView();
    // Both set the game-box controller's one listener.
    void setTarvoSDKOpenFromBoxListener(std::function<void()> listener);
    void setTarvoSDKFromOpenOtherGameListener(std::function<void()> listener);

    // Reward ads: set-up with the default zone's configuration, and one
    // video per call; the adapter's events reach rewardAdTarvoSDKDelegate.
    void doTarvoSDKRewardAdInit();
    void showTarvoSDKRewardAdVideo(const std::string& cpOid, const std::string& zoneId, const std::string& extInfo,
        const std::string& rewardCount, const std::string& rewardId, const std::string& rewardName,
        const std::string& roleId, const std::string& roleName, const std::string& serverId,
        const std::string& serverName);
    void setRewardAdTarvoSDKDelegate(std::shared_ptr<TarvoSDKRewardAdDelegate> delegate)
    {
        rewardAdTarvoSDKDelegate = std::move(delegate);
    }

    // The adapter's events, relayed to the app; load, show and click are also
    // reported to the channel server.
    void TarvoSDKRewardProxyWillLoad() override;
    void TarvoSDKRewardAdProxyDidLoad() override;
    void TarvoSDKRewardAdProxyDidLoadFail(const nlohmann::json& error) override;
    void TarvoSDKRewardAdProxyWillShow() override;
    void TarvoSDKRewardAdProxyDidShow() override;
    void TarvoSDKRewardAdProxyshowFail(const nlohmann::json& error) override;
    void TarvoSDKRewardAdProxyStartPlay() override;
    void TarvoSDKRewardAdProxyDidCilck() override;
    void TarvoSDKRewardAdProxyWillLeaveApp() override;
    void TarvoSDKRewardAdProxySkip() override;
    void TarvoSDKRewardAdProxyDidEndPlay() override;
    void TarvoSDKRewardADProxyWillClose() override;
    void TarvoSDKRewardAdProxyDidClose() override;
    void TarvoSDKRewardAdProxyDidRewardUserWithReward(const nlohmann::json& reward) override;
    void TarvoSDKRewardAdProxyDontReward(const nlohmann::json& reason) override;

    // State that initialisation, purchases and reward ads fill in.
    bool TarvoSDKnetWorkIsOK = false;
    nlohmann::json TarvoSDKRegcharg;
    nlohmann::json TarvoSDKCpChannelInfo;
    nlohmann::json ageFitTipsTarvoSDK;
    std::shared_ptr<ui::View> mainTarvoSDKView;
    std::shared_ptr<TarvoSDKRewardAdDelegate> rewardAdTarvoSDKDelegate;
    std::shared_ptr<TarvoSDKAdParams> adTarvoSDKParams;

private:
    std::shared_ptr<TarvoSDKBranch> branch() const;
    void payOnWebPage(const nlohmann::json& purchase, const std::string& orderId);
    void reportRewardAdAction(const char* typeKey);

    BranchSource m_branchSource;
    std::shared_ptr<TarvoSDKDelegate> m_delegate;
};
