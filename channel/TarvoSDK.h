#pragma once

#include "channel/TarvoSDKDelegate.h"
#include "channel/core/TarvoSDKBranchDelegate.h"
#include "channel/pay/TarvoSDKRewardAdProxyDelegate.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class TarvoSDKAdParams;
class TarvoSDKBranch;
namespace foundation {
class Reachability;
class Timer;
}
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
    // Stops the view wait and the network watch and leaves the notification
    // centre; the shared instance is never destroyed.
    ~TarvoSDK() override;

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

    // The login road. Each branch call is posted to the main queue, so these
    // return before the branch starts its work. startTarvoSDKLogin first
    // takes the package id, app id and app secret of the Info dictionary into
    // the utilities.
    void startTarvoSDKLogin();
    void doInsideTarvoSDKLogin(std::function<void(const nlohmann::json& result)> block);
    void startTarvoSDKSwitchAccount();
    void startTarvoSDKLogout();
    void showTarvoSDKGameCenter();
    void showTarvoSDKFloatView();
    void hideTarvoSDKFloatView();

    // Initialisation (TarvoSDKInit.cpp). Starts the sequence and returns at
    // once: it waits for the game's view, checks the network (waiting for it
    // when it is missing), selects the channel server, asks for privacy
    // consent and tracking permission, shows the age-rating icon, reports
    // the activation and lets the branch initialise; the delegate hears
    // initTarvoSDKSuccess or initTarvoSDKFail. The facade must be owned by a
    // shared_ptr (as the shared instance is). Main thread.
    void initTarvoSDK();
    // The reachability monitor's change: a reachable network runs the
    // sequence again from the server selection, a lost one shows the network
    // alert. Observed only once the network was missing at start.
    void networkStateChangeTarvoSDK();
    // Asks the branch, on a later turn, to log out (play time ran out).
    void TarvoSDK_FCM_LOGOUT();
    // The name of the change notification the facade's reachability monitor
    // posts on the default centre; its userInfo holds "status", the
    // monitor's number (0 none, 1 Wi-Fi, 2 cellular).
    static constexpr const char* kTarvoSDKReachabilityChanged = "TarvoSDKReachabilityChangedNotification";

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

    // The branch's answers. The login and logout answers go on in blocks of
    // the server calls, which hold the facade weakly: they need a facade
    // owned by a shared_ptr.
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
    // Posts the branch operation to the main queue.
    void postToBranch(void (TarvoSDKBranch::*operation)());
    // Shows the server's notice when it has one, after every login outcome.
    void requestTarvoSDKLoginNotice();

    // The steps of initialisation, in TarvoSDKInit.cpp.
    void lookForTarvoSDKMainView();
    void continueTarvoSDKInitWithView();
    void watchTarvoSDKNetwork();
    void selectTarvoSDKServer(bool afterNetworkChange);
    void handleTarvoSDKSelection(const std::string& result, const std::optional<nlohmann::json>& reply,
        bool afterNetworkChange);
    void continueTarvoSDKInitAfterPrivacy(const nlohmann::json& outcome);
    void initTarvoSDKBranch();
    void showTarvoSDKNetworkAlert();
    void reportTarvoSDKInitFail(const nlohmann::json& result);
    void payOnWebPage(const nlohmann::json& purchase, const std::string& orderId);
    void reportRewardAdAction(const char* typeKey);

    BranchSource m_branchSource;
    std::shared_ptr<TarvoSDKDelegate> m_delegate;
    // The 0.1 s beat of the wait for the game's view.
    std::shared_ptr<foundation::Timer> m_viewWaitTimer;
    // The monitor for the internet address, made when the network was missing
    // at start and kept from then on.
    std::unique_ptr<foundation::Reachability> m_reachability;
    uint64_t m_logoutObserver = 0;
    uint64_t m_networkObserver = 0;
};
