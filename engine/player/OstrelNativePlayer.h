#pragma once

#include "engine/input/TextInputHost.h"
#include "engine/render/gl/EAGLContextScope.h"
#include "engine/runtime/NativeContext.h"
#include "engine/runtime/iOSNativeContext.h"
#include "os/foundation/NotificationCenter.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace ui {
class View;
class ViewController;
}

namespace ostrel {

class MemoryUsageInfo;
class NetworkStateListener;
class OstrelEAGLView;
class OstrelRTRootView;
class OstrelRenderTicker;
class PlayerAlertPresenter;

// What the facade and the ticker ask of a player.
class IOstrelNativePlayer {
public:
    virtual ~IOstrelNativePlayer() = default;
    virtual void start() = 0;
    virtual void pause() = 0;
    virtual void stop(NativeContext::OptionsOnStop options) = 0;
    virtual void resume() = 0;
    virtual void destroy() = 0;
    virtual void update() = 0;
    virtual void reload() = 0;
    [[nodiscard]] virtual NativeContext* getContext() = 0;
};

// The process-wide player between the engine facade and the runtime context.
// It owns the runtime context, the game's views (a root view whose container
// sits in the safe area, the GL view inside it), the frame ticker, the memory
// watcher and the switch between the host's GL context and the engine's, and
// turns host events into calls on the runtime context. Every call that
// touches the engine is bracketed by the engine's GL context.
//
// Thread: main thread only. The singleton lives from the first getInstance to
// destroy; the caller never owns it.
class OstrelNativePlayer_ios final : public IOstrelNativePlayer,
                                     public TextInputHost,
                                     public FramePacer {
public:
    static constexpr const char* kDidEnterBackgroundNotification = "UIApplicationDidEnterBackgroundNotification";
    static constexpr const char* kJSConsoleNotification = "OstrelJSConsoleEvent";

    // The player, made on the first call (and again after destroy).
    [[nodiscard]] static OstrelNativePlayer_ios* getInstance();
    // Whether the singleton exists now (getInstance would not make one).
    [[nodiscard]] static bool hasInstance();
    // Nothing: the player goes away only through destroy().
    static void destroyInstance() { }
    // Deletes "<Library>/games" and everything in it; errors are ignored.
    static void cleanGameCache();
    // Kind 1: the build number; any other kind: the version.
    [[nodiscard]] static std::string getRuntimeVersion(int kind);

    ~OstrelNativePlayer_ios() override;
    OstrelNativePlayer_ios(const OstrelNativePlayer_ios&) = delete;
    OstrelNativePlayer_ios& operator=(const OstrelNativePlayer_ios&) = delete;

    // The host's view controller, held weakly.
    void initWithViewController(const std::shared_ptr<ui::ViewController>& viewController) { m_viewController = viewController; }

    // IOstrelNativePlayer.
    void start() override;
    void pause() override;
    void stop(NativeContext::OptionsOnStop options) override;
    void resume() override;
    void destroy() override;
    void update() override;
    void reload() override;
    [[nodiscard]] NativeContext* getContext() override { return m_context.get(); }

    // Stores each entry as a runtime option, replacing the same key.
    void addOptions(const std::map<std::string, std::string>& options);
    [[nodiscard]] double getContentScaleFactor() const;
    // The root controller of the game view's window; while the game view is
    // in no window with a root, the controller the player was given. Null
    // when there is none.
    [[nodiscard]] std::shared_ptr<ui::ViewController> getViewController() const;
    // Sets cut-out handling and gives the root view, which the host adds to
    // its view controller's view.
    [[nodiscard]] std::shared_ptr<OstrelRTRootView> createNativeView(bool useNotch);
    [[nodiscard]] const std::shared_ptr<OstrelEAGLView>& glView() const { return m_glView; }
    // The root view's container: where the GL view, the FPS board and child
    // views live.
    [[nodiscard]] std::shared_ptr<ui::View> rootView() const;

    void setJSConsoleView(std::shared_ptr<ui::View> view) { m_consoleView = std::move(view); }
    // Posts kJSConsoleNotification {"op": "addLog", "value": text} when a
    // console view is set.
    void addJSConsoleLog(const std::string& text);
    void addChildView(std::shared_ptr<ui::View> view);

    // Registers a host handler for script calls of `name`; calls the script
    // function `name` with `value` once the script code running now is done
    // (between frames, or in the next frame).
    void setRuntimeInterface(const std::string& name, std::function<void(const std::string&)> block);
    void callOstrelInterface(const std::string& name, const std::string& value);

    void setFPSBoardEnable(bool enable);
    void setLogLevel(int level);
    void offsetForKeyBoard(float y, bool keyboardVisible) override;
    void onDidEnterBackground();

    // The ticker, made on first use; owned by the player.
    OstrelRenderTicker& getDirectorCaller();
    void startMainLoop();
    void stopMainLoop();
    void setAnimationInterval(double seconds) override;

    // "NotReachable", "ReachableViaWWAN", "ReachableViaWiFi", "Error" for
    // any other status, or "" without a network listener.
    [[nodiscard]] std::string getNetworkStatus() const;
    void setNetworkStatusChangeCallback(std::function<void(int64_t status)> callback);

    // The task system's idle drain while the player exists: runs the queued
    // completions between frames when a frame could run now (the ticker runs,
    // the app is active, the runtime is started and no reload is pending),
    // inside the engine's GL context. Main thread.
    void runCompletionsBetweenFrames();

    void enterEAGLContext() { m_scope.enterNativeContext(); }
    void exitEAGLContext() { m_scope.exitNativeContext(); }

    // TextInputHost (and offsetForKeyBoard above).
    [[nodiscard]] std::shared_ptr<ui::View> textInputRootView() const override { return rootView(); }
    [[nodiscard]] double contentScaleFactor() const override { return getContentScaleFactor(); }

private:
    OstrelNativePlayer_ios();
    void createContext();
    void startLocked();
    void stopLocked(NativeContext::OptionsOnStop options);
    void prepareFileLayer();
    void setAppOptions();
    void setViewMetricsFromGLView();
    double takeFrameDelta();
    void reportMemoryState();

    std::unique_ptr<iOSNativeContext> m_context;
    std::shared_ptr<OstrelEAGLView> m_glView;
    std::shared_ptr<OstrelRTRootView> m_rootView;
    EAGLContextScope m_scope;
    std::shared_ptr<ui::View> m_consoleView;
    std::unique_ptr<NetworkStateListener> m_networkListener;
    std::unique_ptr<MemoryUsageInfo> m_memoryInfo;
    std::unique_ptr<OstrelRenderTicker> m_ticker;
    // Shows the engine's alert boxes over the view controller.
    std::unique_ptr<PlayerAlertPresenter> m_alertPresenter;
    bool m_clearScreen = false;
    std::weak_ptr<ui::ViewController> m_viewController;
    foundation::ObserverToken m_backgroundObserver;
    // The time of the previous update, for the frame delta; none after a
    // launch or resume, when the frame counters start over.
    std::optional<std::chrono::steady_clock::time_point> m_lastFrameTime;
};

} // namespace ostrel
