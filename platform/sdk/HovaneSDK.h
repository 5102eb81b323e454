#pragma once

#include "platform/core/HVCallBacks.h"
#include "platform/core/HVRequestHelper.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace foundation {
class Reachability;
struct Notification;
}
namespace ui {
class Window;
}
class HVWindow;

// The platform SDK's entry: its class methods are the whole interface the
// game's channel code calls (registration, the login flow, sign-out, the pay
// page, role upload, open-URL hand-off). Behind them stands one process-wide
// instance that owns the panel window, the floating ball, the reachability
// monitor of the platform API host, the game's blocks and the first-start
// flag. Main thread.
class HovaneSDK {
public:
    using RoleUploadHandler = HVRequestHelper::UploadHandler;

    // Stores the ids and the orientation mask (2 portrait, 24 landscape),
    // watches the platform API host and runs the first start as soon as the
    // host is reachable. A second registration stores the new values and runs
    // the first start again; observations are never doubled.
    static void registerAppId(const std::string& appId, const std::string& gameId, uint64_t orientationMask);
    static void logEnable(bool enable);
    static std::string currentVersion();
    // The agreement on the first launch, else the login pages on the panel.
    static void loadInterfaceWithloginCallBack(HVLoginCallBack callBack);
    static void signoutWithCallBack(HVSignoutCallBack callBack);
    // Logs IM out, closes the ball and the touch tools, forgets the login and
    // roots the phone-login page; then calls the sign-out block.
    static void signout();
    static void uploadRoleInfoWithRoleId(const std::optional<std::string>& roleId,
        const std::optional<std::string>& roleName, const std::optional<std::string>& roleLevel,
        const std::optional<std::string>& zoneId, const std::optional<std::string>& zoneName,
        const std::optional<std::string>& attach, RoleUploadHandler handler);
    // Pushes the pay page on the panel and shows the panel. Without a user
    // the panel shows the login page instead and the block gets code 2
    // ("支付失败") at once.
    static void loadPayPageWithRoleId(const std::string& roleId, const std::string& serverId,
        const std::string& productName, const std::string& productDesc, const std::string& money,
        const std::string& attach, HVPayCallBack callBack);
    static void applicationOpenURL(const std::string& url);
    static uint64_t supportedInterfaceOrientationMask();

    static HovaneSDK& defaultService();
    HovaneSDK(const HovaneSDK&) = delete;
    HovaneSDK& operator=(const HovaneSDK&) = delete;

    bool isFinish() const { return m_finish; }
    // Created on first use.
    const std::shared_ptr<ui::Window>& interfaceWindow();
    const std::shared_ptr<HVWindow>& suspensionWindow();
    // The ball as it is now, without making one.
    const std::shared_ptr<HVWindow>& currentSuspensionWindow() const { return m_suspensionWindow; }
    const HVSignoutCallBack& signoutCallBack() const { return m_signoutCallBack; }
    const HVLoginCallBack& loginCallBack() const { return m_loginCallBack; }
    foundation::Reachability& networkReach();

    // Observer of the game entry: shows the ball and starts its timer; there
    // is no ball without a user.
    void showSuspensionWindow();
    // Observer of the default alt account's change: back to the auto-login
    // page in state 3, keeping the IM login and the token.
    void defaultAccountSwitch();
    // Observer of the IM account-status notices.
    void onUserStatus(const foundation::Notification& notification);
    // The monitor's change: the first start when the host is reachable.
    void reachabilityChanged();

    // Drops the windows, the blocks, the monitor and every observation, and
    // puts back the defaults. Test only.
    static void resetForTesting();

private:
    HovaneSDK() = default;
    static void showAgreementAlertView();
    static void showLoginView();
    static void loadGameBaseInfoWithGameId(const std::optional<std::string>& gameId);
    static void configureTIM();
    // The channel check until a channel is saved; the rest once a registration.
    void runFirstStart(const std::optional<std::string>& gameId);
    bool isHostReachable();
    // What sign-out and the account switch both do to the ball, the user
    // record and the panel.
    void closeSuspensionWindow();
    void forgetUserRecord();

    bool m_finish = false;
    bool m_observing = false;
    bool m_observingIm = false;
    std::shared_ptr<ui::Window> m_interfaceWindow;
    std::shared_ptr<HVWindow> m_suspensionWindow;
    HVSignoutCallBack m_signoutCallBack;
    HVLoginCallBack m_loginCallBack;
    std::unique_ptr<foundation::Reachability> m_networkReach;
    bool m_reachScheduled = false;
};

// The name of the notification the SDK posts, with no payload, on the default
// centre whenever the platform API host's reachability changes.
inline constexpr const char* HVNotification_reachabilityChanged = "HVNotification_reachabilityChanged";
