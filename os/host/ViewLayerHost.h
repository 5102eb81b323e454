#pragma once

#include "os/host/UiOverlay.h"
#include "os/ui/Geometry.h"
#include "os/ui/View.h"

#include <functional>
#include <memory>

namespace host {

class DisplayLink;
class MainLoop;
class TextInputHandler;

// Sets the view layer's main screen (bounds, scale, safe area, status bar
// orientation) from the host's screen.
void configureMainScreen(const MainLoop& loop);

// The platform's application notifications that the engine and the SDKs
// observe; the host posts them on the default centre as the app's state moves.
inline constexpr const char* kApplicationWillResignActiveNotification = "UIApplicationWillResignActiveNotification";
inline constexpr const char* kApplicationDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";
inline constexpr const char* kApplicationDidEnterBackgroundNotification
    = "UIApplicationDidEnterBackgroundNotification";
inline constexpr const char* kApplicationWillEnterForegroundNotification
    = "UIApplicationWillEnterForegroundNotification";
inline constexpr const char* kApplicationDidChangeStatusBarFrameNotification
    = "UIApplicationDidChangeStatusBarFrameNotification";

// What an app needs to show the view layer on the host's screen, shared by
// the programs: the view layer's windows composited over each game frame (and
// on their own when they change before or between game frames), the
// host's touches and keyboard routed into the view layer, the view layer's
// layout run once per refresh, the screen turning, and the application
// notifications of the lifecycle.
//
// Thread: main thread; made before the main loop runs and kept until it ends.
class ViewLayerHost {
public:
    // Hears the new screen bounds after a rotation, once the main screen
    // follows and before the status bar's change is posted.
    using RotationHandler = std::function<void(const ui::Rect& bounds)>;

    explicit ViewLayerHost(MainLoop& loop);
    ~ViewLayerHost();
    ViewLayerHost(const ViewLayerHost&) = delete;
    ViewLayerHost& operator=(const ViewLayerHost&) = delete;

    // At launch: starts the per-refresh layout link.
    void startLayout();
    void setRotationHandler(RotationHandler handler) { m_rotationHandler = std::move(handler); }

    // The lifecycle as the view layer and its observers hear it. Resigning
    // active also ends every touch the view layer still tracks (the host
    // cancels its own first).
    void applicationWillResignActive();
    void applicationDidBecomeActive();
    void applicationDidEnterBackground();
    void applicationWillEnterForeground();

private:
    void onRotation();

    MainLoop& m_loop;
    UiOverlay m_overlay;
    std::unique_ptr<TextInputHandler> m_textInput;
    std::shared_ptr<DisplayLink> m_layoutLink;
    RotationHandler m_rotationHandler;
};

// The root view that holds a game view. Touches reach the game through the
// view layer's hit testing; where the test would stop at a view that only
// holds the game (this one, the engine's root view, the game view's
// container, e.g. in the margins the cut-out leaves), the game view takes the
// touch, as every touch on the screen reached it before anything could lie
// above it. Views in front of the game (a console, a window above) keep
// theirs.
class GameContentView final : public ui::View {
public:
    using ui::View::View;

    void setGameView(const std::shared_ptr<ui::View>& gameView) { m_gameView = gameView; }
    ui::View* hitTest(ui::Point point, const ui::Event* event) override;

private:
    std::weak_ptr<ui::View> m_gameView;
};

} // namespace host
