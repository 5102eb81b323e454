#pragma once

#include "channel/TarvoSDKDelegate.h"
#include "os/host/ApplicationLifecycle.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TarvoSDK;
namespace host {
class MainLoop;
class ViewLayerHost;
}
namespace ostrel {
class OstrelNativeIOS;
}
namespace ui {
class ImageView;
class Window;
}

namespace app {

class ViewController;

// The app: at launch it starts the channel SDK, then the engine with the game
// view on screen and the game's native interfaces registered, and starts the
// game once the network is reachable. It forwards every application event to
// the channel SDK first, carries the game's login, logout, purchase and role
// calls to the channel SDK, and hands the channel's login results back to the
// game as JSON on "sdkLoginResultListener".
//
// Thread: main thread. Owned by a shared_ptr (the channel SDK holds its
// delegate strongly); made before the main loop runs and kept until it ends.
class AppDelegate final : public host::ApplicationDelegate,
                          public TarvoSDKDelegate,
                          public std::enable_shared_from_this<AppDelegate> {
public:
    // The game's results arrive on this script function.
    static constexpr const char* kLoginResultListener = "sdkLoginResultListener";

    // With a loop, the view layer and the game's frames go to its screen;
    // without one (the shell's own tests) they stay in-process. `channel` is
    // the channel SDK to drive: the shared instance by default.
    explicit AppDelegate(host::MainLoop* loop, std::shared_ptr<TarvoSDK> channel = nullptr);
    ~AppDelegate() override;
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    // host::ApplicationDelegate.
    void didFinishLaunching() override;
    void willResignActive() override;
    void didEnterBackground() override;
    void willEnterForeground() override;
    void didBecomeActive() override;
    void willTerminate() override;
    bool openURL(const std::string& url) override;

    // The launch; false when the engine refused the root controller.
    bool applicationDidFinishLaunchingWithOptions(const nlohmann::json& options);
    // The other inbound URL and activity forms, answered by the channel SDK.
    bool applicationHandleOpenURL(const std::string& url);
    bool applicationOpenURLSourceApplicationAnnotation(const std::string& url, const std::string& sourceApplication,
        const nlohmann::json& annotation);
    bool applicationContinueUserActivity(const nlohmann::json& activity,
        std::function<void(const nlohmann::json&)> restorationHandler);
    uint32_t applicationSupportedInterfaceOrientationsForWindow(ui::Window* window);

    // TarvoSDKDelegate.
    void initTarvoSDKSuccess(const nlohmann::json& result) override;
    void initTarvoSDKFail(const nlohmann::json& result) override;
    void loginTarvoSDKSuccess(const nlohmann::json& result) override;
    void loginTarvoSDKFail(const nlohmann::json& result) override;
    void logoutTarvoSDKSuccess(const nlohmann::json& result) override;
    void logoutTarvoSDKFail(const nlohmann::json& result) override;
    void RegchargTarvoSDKSuccess(const nlohmann::json& result) override;
    void RegchargTarvoSDKFail(const nlohmann::json& result) override;
    // Nothing in this app opens or closes the user centre through the shell.
    void openTarvoSDKUserCenter() override { }
    void closeTarvoSDKUserCenter() override { }

    // Starts the channel login once the game asked for it and the channel is
    // ready; every later ask or readiness starts another one.
    void login();
    // Sends the dictionary to the game as pretty-printed JSON; a dictionary
    // that cannot be written is logged and not sent.
    void invokeOstrel(const nlohmann::json& result);

    ostrel::OstrelNativeIOS* engine() const { return m_engine.get(); }
    const std::shared_ptr<ViewController>& rootViewController() const { return m_rootViewController; }
    bool isLoadingViewShown() const;

private:
    TarvoSDK& channel() const;
    // The bottom safe-area inset of the app's first window, in points.
    static double firstWindowBottomInset();
    void configureEngine();
    void setExternalInterfaces();
    void registerInterface(const std::string& name, void (AppDelegate::*handler)(const std::string&));
    void startGameWhenReachable();
    void showLoadingView();
    void hideLoadingView();
    // Calls a script function with a text and records it for the transcript.
    void callGame(const std::string& name, const std::string& value);

    // The game's interfaces.
    void onSendToNative(const std::string& value);
    void onState(const std::string& value);
    void onError(const std::string& value);
    void onJSError(const std::string& value);
    void onInit(const std::string& value);
    void onLogin(const std::string& value);
    void onLogout(const std::string& value);
    void onExit(const std::string& value);
    void onCopySign(const std::string& value);
    void onScreenShot(const std::string& value);
    void onRecharge(const std::string& value);
    void onUpdate(const std::string& value);

    host::MainLoop* m_loop;
    std::shared_ptr<TarvoSDK> m_channel;
    std::unique_ptr<host::ViewLayerHost> m_viewLayer;
    std::unique_ptr<ostrel::OstrelNativeIOS> m_engine;
    std::shared_ptr<ViewController> m_rootViewController;
    std::shared_ptr<ui::ImageView> m_loadingView;
    // Set once and never cleared: the game asked to log in; the channel
    // reported its initialisation success.
    bool m_gameAsked = false;
    bool m_channelReady = false;
};

} // namespace app
