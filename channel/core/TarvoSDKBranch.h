#pragma once

#include "channel/core/TarvoSDKBranchDelegate.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace ui {
class Application;
class View;
class ViewController;
class Window;
}

// A channel branch: the channel SDK's road to the login, payment and account
// features of the platform it is built for. This base class does nothing for
// each operation (answering YES where a BOOL is asked); a branch overrides
// what its platform supports and reports through its delegate. Main thread.
class TarvoSDKBranch {
public:
    using RealNameCallback = std::function<void(const nlohmann::json& result)>;

    virtual ~TarvoSDKBranch() = default;

    // The branch named in the Info dictionary ("TarvoSDKParams" →
    // "ChannelParams" → the entry under the table value of
    // TarvoSDKChannelName), made on the first call that finds its class and
    // the same object on every later call; null while there is none.
    static std::shared_ptr<TarvoSDKBranch> branchTarvoSDKInstance();
    // Tests only: the next lookup loads the branch anew, so a test that made
    // the process's branch leaves none behind.
    static void forgetTarvoSDKInstanceForTesting();
    // Tests only: every configured branch name makes the given branch.
    static void useTarvoSDKInstanceForTesting(std::shared_ptr<TarvoSDKBranch> branch);

    const std::shared_ptr<TarvoSDKBranchDelegate>& delegate() const { return m_delegate; }
    void setDelegate(std::shared_ptr<TarvoSDKBranchDelegate> delegate) { m_delegate = std::move(delegate); }

    virtual std::string getTarvoSDKChannelSdkVersion();
    virtual void doTarvoSDKChannelInit() {}
    virtual void doTarvoSDKChannelLogin() {}
    virtual void doTarvoSDKChannelSwitchAccount() {}
    virtual void doTarvoSDKChannelLogout() {}
    virtual void doChannelshowTarvoSDKGameCenter() {}
    virtual void doChannelshowTarvoSDKFloatView() {}
    virtual void doChannelhideTarvoSDKFloatView() {}
    virtual void doTarvoSDKChannelRegcharg(const nlohmann::json& /*purchase*/) {}
    virtual void doTarvoSDKChannelSendGameData(const std::string& /*kind*/, const nlohmann::json& /*role*/) {}
    virtual void doTarvoSDKChannelRealNameRegister(int32_t /*kind*/, RealNameCallback /*callback*/) {}

    virtual bool applicationDidFinishLaunchingWithOptions(ui::Application&, const nlohmann::json& /*options*/) { return true; }
    virtual void applicationWillResignActive(ui::Application&) {}
    virtual void applicationDidEnterBackground(ui::Application&) {}
    virtual void applicationWillEnterForeground(ui::Application&) {}
    virtual void applicationDidBecomeActive(ui::Application&) {}
    virtual void applicationWillTerminate(ui::Application&) {}
    virtual bool applicationHandleOpenURL(ui::Application&, const std::string& /*url*/) { return true; }
    virtual bool applicationOpenURLOptions(ui::Application&, const std::string& /*url*/, const nlohmann::json& /*options*/)
    {
        return true;
    }
    virtual bool applicationOpenURLSourceApplicationAnnotation(ui::Application&, const std::string& /*url*/,
        const std::string& /*sourceApplication*/, const nlohmann::json& /*annotation*/)
    {
        return true;
    }
    // Portrait, upside-down portrait, landscape left and right.
    virtual uint32_t applicationSupportedInterfaceOrientationsForWindow(ui::Application&, ui::Window*) { return 30; }
    virtual bool applicationContinueUserActivityRestorationHandler(ui::Application&, const nlohmann::json& /*activity*/,
        std::function<void(const nlohmann::json&)> /*handler*/)
    {
        return true;
    }
    virtual void applicationDidRegisterForRemoteNotificationsWithDeviceToken(ui::Application&, const std::string& /*token*/) {}
    virtual void applicationDidReceiveRemoteNotification(ui::Application&, const nlohmann::json& /*payload*/) {}
    virtual void applicationDidReceiveRemoteNotificationFetchCompletionHandler(ui::Application&,
        const nlohmann::json& /*payload*/, std::function<void(int)> /*handler*/)
    {
    }

    // The view of getTarvoSDKCurrentViewController; null without one.
    std::shared_ptr<ui::View> getTarvoSDKCurrentView();
    // The view controller on top (see tarvoSDKTopViewController).
    std::shared_ptr<ui::ViewController> getTarvoSDKCurrentViewController();

private:
    std::shared_ptr<TarvoSDKBranchDelegate> m_delegate;
};
