#include "PlayerApp.h"

#include "engine/runtime/BuiltinScripts.h"
#include "engine/runtime/ExternalInterface.h"
#include "engine/runtime/MemoryUsageInfo.h"
#include "engine/runtime/OstrelEAGLView.h"
#include "engine/runtime/OstrelNativeIOS.h"
#include "engine/runtime/OstrelNativePlayer.h"
#include "engine/runtime/OstrelRTRootView.h"
#include "engine/runtime/OstrelRenderTicker.h"
#include "os/foundation/NotificationCenter.h"
#include "os/foundation/RunLoop.h"
#include "os/foundation/SystemLog.h"
#include "os/host/DisplayLink.h"
#include "os/host/MainLoop.h"
#include "os/ui/Application.h"
#include "os/ui/Screen.h"
#include "os/ui/Touch.h"
#include "os/ui/Window.h"

#include <chrono>
#include <cmath>
#include <map>

namespace player {
namespace {

constexpr const char* kNotReachable = "NotReachable";

// The host's display link in the shape the engine's ticker expects.
class HostTickerLink final : public ostrel::TickerDisplayLink {
public:
    explicit HostTickerLink(std::shared_ptr<host::DisplayLink> link)
        : m_link(std::move(link))
    {
    }
    ~HostTickerLink() override { m_link->invalidate(); }
    void invalidate() override { m_link->invalidate(); }

private:
    std::shared_ptr<host::DisplayLink> m_link;
};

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

} // namespace

void installHostDisplayLinkClass()
{
    ostrel::OstrelRenderTicker::setDisplayLinkClass([](int frameInterval, std::function<void()> callback) {
        auto link = host::DisplayLink::create([callback = std::move(callback)](host::DisplayLink&) { callback(); });
        if (!link->setFrameInterval(frameInterval))
            foundation::systemLog("ostrel-player: frame interval " + std::to_string(frameInterval) + " refused; using 1");
        link->addToRunLoop();
        return std::make_unique<HostTickerLink>(std::move(link));
    });
}

void configureMainScreen(const host::MainLoop& loop)
{
    const host::ScreenMetrics& screen = loop.screen();
    const host::EdgeInsets insets = screen.safeAreaInsets();
    ui::Screen& mainScreen = ui::Screen::mainScreen();
    mainScreen.setBounds(ui::Size { screen.width(), screen.height() });
    mainScreen.setScale(screen.scale());
    mainScreen.setSafeAreaInsets({ insets.top, insets.left, insets.bottom, insets.right });
    ui::Application::shared().setStatusBarOrientation(
        screen.isLandscape() ? ui::InterfaceOrientation::LandscapeRight : ui::InterfaceOrientation::Portrait);
}

PlayerApp::PlayerApp(host::MainLoop& loop)
    : m_loop(loop)
    , m_overlay(loop.screen().scale())
{
    m_loop.presenter().setOverlay(&m_overlay);
    m_loop.setRotationHandler([this](const host::ScreenMetrics&) { onRotation(); });
}

PlayerApp::~PlayerApp()
{
    m_loop.setRotationHandler({});
    m_loop.presenter().setOverlay(nullptr);
    if (m_layoutLink)
        m_layoutLink->invalidate();
}

void PlayerApp::didFinishLaunching()
{
    ostrel::NativeContext::setBuiltinScriptSource(&ostrel::BuiltinScripts::compiled());
    m_layoutLink = host::DisplayLink::create([](host::DisplayLink&) { layoutWindows(); });
    m_layoutLink->addToRunLoop();
    m_engine = std::make_unique<ostrel::OstrelNativeIOS>();
    configureEngine();
    registerHostEvents();
    showGameView();
    startWhenReachable();
}

void PlayerApp::configureEngine()
{
    // The same configuration as the game app.
    ostrel::OstrelNativeConfig& config = m_engine->config();
    config.showFPS = false;
    config.fpsLogTime = 60;
    config.disableNativeRender = false;
    config.useCutout = true;
    for (const auto& [key, value] : m_loop.options().startOptions)
        m_engine->setOption(value, key);
}

void PlayerApp::showGameView()
{
    m_contentView = std::make_shared<ui::View>(ui::Screen::mainScreen().bounds());
    std::shared_ptr<ui::View> gameView = m_engine->createEAGLView();
    m_contentView->addSubview(gameView);
    m_engine->initWithViewController(m_contentView);

    const std::shared_ptr<ostrel::OstrelEAGLView>& glView = ostrel::OstrelNativePlayer_ios::getInstance()->glView();
    host::FramePresenter& presenter = m_loop.presenter();
    const double scale = m_loop.screen().scale();
    glView->setDrawableSink(&presenter);
    glView->setPlacementHandler([&presenter, scale](const ui::Rect& rect) {
        presenter.setGameFrameOrigin(static_cast<int>(std::lround(rect.minX() * scale)),
            static_cast<int>(std::lround(rect.minY() * scale)));
    });
    connectTouches(glView);
}

void PlayerApp::connectTouches(const std::shared_ptr<ostrel::OstrelEAGLView>& glView)
{
    // The host's touches (screen points) go straight to the game view until
    // the view layer dispatches them by hit testing. Each host touch keeps one
    // view-layer touch from its beginning to its end, so the engine sees a
    // stable identity per finger.
    auto touches = std::make_shared<std::map<int64_t, std::shared_ptr<ui::Touch>>>();
    std::weak_ptr<ostrel::OstrelEAGLView> weakView = glView;
    m_loop.input().setTouchHandler([touches, weakView](const host::TouchList& list) {
        std::shared_ptr<ostrel::OstrelEAGLView> view = weakView.lock();
        if (!view || list.empty())
            return;
        ui::TouchSet set;
        for (const host::Touch& hostTouch : list) {
            const ui::Point location = view->convertPointFrom({ hostTouch.x, hostTouch.y }, nullptr);
            const double seconds = std::chrono::duration<double>(hostTouch.timestamp.time_since_epoch()).count();
            std::shared_ptr<ui::Touch>& touch = (*touches)[hostTouch.id];
            if (!touch || hostTouch.phase == host::TouchPhase::Began)
                touch = std::make_shared<ui::Touch>(nullptr, location, seconds);
            else
                touch->update(hostTouch.phase == host::TouchPhase::Moved ? ui::TouchPhase::Moved
                        : hostTouch.phase == host::TouchPhase::Ended     ? ui::TouchPhase::Ended
                                                                         : ui::TouchPhase::Cancelled,
                    location, seconds);
            set.push_back(touch);
        }
        // A list holds touches of one phase.
        switch (list.front().phase) {
        case host::TouchPhase::Began:
            view->touchesBegan(set, nullptr);
            return;
        case host::TouchPhase::Moved:
            view->touchesMoved(set, nullptr);
            return;
        case host::TouchPhase::Ended:
            view->touchesEnded(set, nullptr);
            break;
        case host::TouchPhase::Cancelled:
            view->touchesCancelled(set, nullptr);
            break;
        }
        for (const host::Touch& hostTouch : list)
            touches->erase(hostTouch.id);
    });
}

void PlayerApp::registerHostEvents()
{
    // The runtime's events, written to the log for whoever runs the player.
    for (const char* name : { "@onState", "@onError", "@onJSError", "@ostrelGameStarted" }) {
        m_engine->setExternalInterface(name, [name = std::string(name)](const std::string& value) {
            foundation::systemLog("ostrel-player: " + name + " " + value);
        });
    }
}

void PlayerApp::startWhenReachable()
{
    const std::string entry = m_loop.options().entry;
    if (m_engine->getNetworkState() != kNotReachable) {
        m_engine->startGame(entry);
        return;
    }
    // Like the game app: without a network the game waits, and starts at the
    // first change to a reachable state (later changes are ignored by the
    // facade).
    foundation::systemLog("ostrel-player: no network; the game starts when it is reachable");
    ostrel::OstrelNativeIOS* engine = m_engine.get();
    m_engine->setNetworkStatusChangeCallback([engine, entry](const std::string& state) {
        if (state == kNotReachable)
            return;
        foundation::RunLoop::main().post([engine, entry] { engine->startGame(entry); });
    });
}

void PlayerApp::onRotation()
{
    // The screen turned: the view layer's screen and the app's window follow,
    // then the status bar's change lets the game view lay itself out again.
    configureMainScreen(m_loop);
    const ui::Rect bounds = ui::Screen::mainScreen().bounds();
    if (m_engine && m_engine->window())
        m_engine->window()->setFrame(bounds);
    if (m_contentView)
        m_contentView->setFrame(bounds);
    post(ostrel::OstrelRTRootView::kStatusBarFrameNotification);
}

void PlayerApp::willResignActive()
{
    post(ostrel::OstrelRenderTicker::kWillResignActiveNotification);
}

void PlayerApp::didEnterBackground()
{
    post(ostrel::OstrelNativePlayer_ios::kDidEnterBackgroundNotification);
    if (m_engine)
        m_engine->pause();
}

void PlayerApp::willEnterForeground()
{
    if (m_engine)
        m_engine->resume();
}

void PlayerApp::didBecomeActive()
{
    post(ostrel::OstrelRenderTicker::kDidBecomeActiveNotification);
}

void PlayerApp::willTerminate()
{
    if (!m_engine)
        return;
    m_engine->destroy();
}

} // namespace player
