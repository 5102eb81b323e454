#include "os/host/ViewLayerHost.h"

#include "os/foundation/NotificationCenter.h"
#include "os/host/DisplayLink.h"
#include "os/host/MainLoop.h"
#include "os/host/TouchInput.h"
#include "os/ui/Application.h"
#include "os/ui/Screen.h"
#include "os/ui/Touch.h"
#include "os/ui/Window.h"

#include <chrono>

namespace host {
namespace {

void post(const char* notification)
{
    foundation::NotificationCenter::defaultCenter().post(notification);
}

// Runs the view layer's pending layout once per screen refresh, before the
// game's frame, as the platform does on each turn of its run loop.
void layoutWindows()
{
    for (const auto& window : ui::Application::shared().windows()) {
        if (window)
            window->layoutIfNeeded();
    }
}

// The host's keyboard goes to the view layer, which hands it to the text
// field or text view being edited (and drops it when none is).
class ViewLayerTextInput final : public TextInputHandler {
public:
    void insertText(const std::string& utf8) override { ui::Application::shared().insertText(utf8); }
    void deleteBackward() override { ui::Application::shared().deleteBackward(); }
    void setMarkedText(const std::string& utf8) override { ui::Application::shared().setMarkedText(utf8); }
};

ui::TouchPhase uiPhase(TouchPhase phase)
{
    switch (phase) {
    case TouchPhase::Began:
        return ui::TouchPhase::Began;
    case TouchPhase::Moved:
        return ui::TouchPhase::Moved;
    case TouchPhase::Ended:
        return ui::TouchPhase::Ended;
    case TouchPhase::Cancelled:
        break;
    }
    return ui::TouchPhase::Cancelled;
}

} // namespace

void configureMainScreen(const MainLoop& loop)
{
    const ScreenMetrics& screen = loop.screen();
    const EdgeInsets insets = screen.safeAreaInsets();
    ui::Screen& mainScreen = ui::Screen::mainScreen();
    mainScreen.setBounds(ui::Size { screen.width(), screen.height() });
    mainScreen.setScale(screen.scale());
    mainScreen.setSafeAreaInsets({ insets.top, insets.left, insets.bottom, insets.right });
    ui::Application::shared().setStatusBarOrientation(
        screen.isLandscape() ? ui::InterfaceOrientation::LandscapeRight : ui::InterfaceOrientation::Portrait);
}

ViewLayerHost::ViewLayerHost(MainLoop& loop)
    : m_loop(loop)
    , m_overlay(loop.screen().scale())
    , m_textInput(std::make_unique<ViewLayerTextInput>())
{
    m_loop.presenter().setOverlay(&m_overlay);
    m_loop.setRotationHandler([this](const ScreenMetrics&) { onRotation(); });
    m_loop.input().setTextInputHandler(m_textInput.get());
    // The host's touches (screen points) go to the view layer, which hands
    // each to the view under it where it begins: the game view unless a view
    // or window lies above it there. The view layer keeps one touch per host
    // id, so the game sees a stable identity per finger.
    m_loop.input().setTouchHandler([](const TouchList& list) {
        for (const Touch& touch : list) {
            const double seconds = std::chrono::duration<double>(touch.timestamp.time_since_epoch()).count();
            ui::Application::shared().sendTouch(touch.id, uiPhase(touch.phase), { touch.x, touch.y }, seconds);
        }
    });
}

ViewLayerHost::~ViewLayerHost()
{
    m_loop.input().setTouchHandler({});
    m_loop.input().setTextInputHandler(nullptr);
    m_loop.setRotationHandler({});
    m_loop.presenter().setOverlay(nullptr);
    if (m_layoutLink)
        m_layoutLink->invalidate();
}

void ViewLayerHost::startLayout()
{
    if (m_layoutLink)
        return;
    m_layoutLink = DisplayLink::create([](DisplayLink&) { layoutWindows(); });
    m_layoutLink->addToRunLoop();
}

void ViewLayerHost::onRotation()
{
    // The screen turned: the view layer's screen and the app's views follow,
    // then the status bar's change lets the game view lay itself out again.
    configureMainScreen(m_loop);
    if (m_rotationHandler)
        m_rotationHandler(ui::Screen::mainScreen().bounds());
    post(kApplicationDidChangeStatusBarFrameNotification);
}

void ViewLayerHost::applicationWillResignActive()
{
    ui::Application::shared().cancelAllTouches();
    post(kApplicationWillResignActiveNotification);
}

void ViewLayerHost::applicationDidBecomeActive()
{
    post(kApplicationDidBecomeActiveNotification);
}

void ViewLayerHost::applicationDidEnterBackground()
{
    post(kApplicationDidEnterBackgroundNotification);
}

void ViewLayerHost::applicationWillEnterForeground()
{
    post(kApplicationWillEnterForegroundNotification);
}

ui::View* GameContentView::hitTest(ui::Point point, const ui::Event* event)
{
    ui::View* hit = ui::View::hitTest(point, event);
    std::shared_ptr<ui::View> game = m_gameView.lock();
    if (!hit || !game || game->isHidden() || !game->isUserInteractionEnabled())
        return hit;
    for (const ui::View* holder = game->superview(); holder; holder = holder->superview()) {
        if (hit == holder)
            return game.get();
        if (holder == this)
            break;
    }
    return hit;
}

} // namespace host
