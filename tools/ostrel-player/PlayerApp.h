#pragma once

#include "os/host/ApplicationLifecycle.h"
#include "os/host/ViewLayerHost.h"

#include <memory>
#include <string>

namespace host {
class MainLoop;
}
namespace ui {
class View;
class ViewController;
}
namespace ostrel {
class OstrelEAGLView;
class OstrelNativeIOS;
}

namespace player {

// The ostrel-player app: the engine behind its facade, configured as the game
// app configures it, on the host's screen. At launch it puts the game view on
// screen in a plain view controller and starts the game at the entry URL, or
// waits for the network to come up first; it pauses and resumes the engine
// with the background and destroys it at exit. URLs handed to it are logged
// and taken.
//
// Thread: main thread; made before the main loop runs and kept until it ends.
class PlayerApp final : public host::ApplicationDelegate {
public:
    explicit PlayerApp(host::MainLoop& loop);
    ~PlayerApp() override;
    PlayerApp(const PlayerApp&) = delete;
    PlayerApp& operator=(const PlayerApp&) = delete;

    void didFinishLaunching() override;
    void willResignActive() override;
    void didEnterBackground() override;
    void willEnterForeground() override;
    void didBecomeActive() override;
    void willTerminate() override;
    bool openURL(const std::string& url) override;

private:
    void configureEngine();
    void showGameView();
    void registerHostEvents();
    void startWhenReachable();
    // With the start option "jsConsole" on, a console view that shows the
    // script's console lines, for the engine's console button.
    void makeConsoleView();
    void onRotation(const ui::Rect& bounds);

    host::MainLoop& m_loop;
    host::ViewLayerHost m_viewLayer;
    std::unique_ptr<ostrel::OstrelNativeIOS> m_engine;
    std::shared_ptr<ui::ViewController> m_contentController;
    std::shared_ptr<ui::View> m_contentView;
};

} // namespace player
