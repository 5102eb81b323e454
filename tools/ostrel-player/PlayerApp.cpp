#include "PlayerApp.h"

#include "engine/base/MemoryUsageInfo.h"
#include "engine/player/OstrelEAGLView.h"
#include "engine/player/OstrelNativeIOS.h"
#include "engine/player/OstrelNativePlayer.h"
#include "engine/player/OstrelRTRootView.h"
#include "engine/player/OstrelRenderTicker.h"
#include "engine/runtime/BuiltinScripts.h"
#include "engine/runtime/ExternalInterface.h"
#include "os/foundation/NotificationCenter.h"
#include "os/foundation/RunLoop.h"
#include "os/foundation/SystemLog.h"
#include "os/host/DisplayLink.h"
#include "os/host/MainLoop.h"
#include "os/host/TouchInput.h"
#include "os/ui/Application.h"
#include "os/ui/Label.h"
#include "os/ui/Screen.h"
#include "os/ui/Touch.h"
#include "os/ui/ViewController.h"
#include "os/ui/Window.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <deque>

#include <chrono>
#include <cmath>

namespace player {
namespace {

// An on/off start option as the runtime reads it: yes or true in any case,
// or 1.
bool optionIsOn(const std::string& value)
{
    std::string lower;
    for (char c : value)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower == "1" || lower == "yes" || lower == "true";
}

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

// The host's keyboard goes to the view layer, which hands it to the text
// field or text view being edited (and drops it when none is).
class ViewLayerTextInput final : public host::TextInputHandler {
public:
    void insertText(const std::string& utf8) override { ui::Application::shared().insertText(utf8); }
    void deleteBackward() override { ui::Application::shared().deleteBackward(); }
    void setMarkedText(const std::string& utf8) override { ui::Application::shared().setMarkedText(utf8); }
};

// The player's content view. Touches reach the game through the view layer's
// hit testing; where the test would stop at a view that only holds the game
// (this one, the engine's root view, the game view's container, e.g. in the
// margins the cut-out leaves), the game view takes the touch, as every touch on
// the screen reached it before anything could lie above it. Views in front of
// the game (a console, a window above) keep theirs.
class GameContentView final : public ui::View {
public:
    using ui::View::View;

    void setGameView(const std::shared_ptr<ostrel::OstrelEAGLView>& gameView) { m_gameView = gameView; }

    ui::View* hitTest(ui::Point point, const ui::Event* event) override
    {
        ui::View* hit = ui::View::hitTest(point, event);
        std::shared_ptr<ostrel::OstrelEAGLView> game = m_gameView.lock();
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

private:
    std::weak_ptr<ostrel::OstrelEAGLView> m_gameView;
};

// The plain controller that holds the player's content view.
class ContentController final : public ui::ViewController {
public:
    explicit ContentController(std::shared_ptr<ui::View> content)
        : m_content(std::move(content))
    {
    }

protected:
    void loadView() override { setView(m_content); }

private:
    std::shared_ptr<ui::View> m_content;
};

// The script console for the engine's console button: the latest lines over
// a dark veil, newest at the bottom.
class ConsoleView final : public ui::View {
public:
    static constexpr size_t kMaximumLines = 12;

    ConsoleView()
        : m_label(std::make_shared<ui::Label>())
    {
        setBackgroundColor(ui::Color::colorWithWhite(0, 0.7));
        setAccessibilityIdentifier("console");
        m_label->setNumberOfLines(0);
        m_label->setTextColor(ui::Color::whiteColor());
        m_label->setFont(ui::Font::systemFont(12));
        addSubview(m_label);
        m_observer = foundation::NotificationCenter::defaultCenter().addObserver(
            ostrel::OstrelNativePlayer_ios::kJSConsoleNotification, [this](const foundation::Notification& note) {
                const auto value = note.userInfo.find("value");
                if (value != note.userInfo.end() && value->is_string())
                    addLine(value->get<std::string>());
            });
    }
    ~ConsoleView() override { foundation::NotificationCenter::defaultCenter().removeObserver(m_observer); }

    void layoutSubviews() override { m_label->setFrame(bounds().insetBy(8, 8)); }

private:
    void addLine(const std::string& line)
    {
        m_lines.push_back(line);
        if (m_lines.size() > kMaximumLines)
            m_lines.pop_front();
        std::string text;
        for (const std::string& shown : m_lines)
            text += (text.empty() ? "" : "\n") + shown;
        m_label->setText(text);
    }

    std::shared_ptr<ui::Label> m_label;
    std::deque<std::string> m_lines;
    foundation::ObserverToken m_observer;
};

ui::TouchPhase uiPhase(host::TouchPhase phase)
{
    switch (phase) {
    case host::TouchPhase::Began:
        return ui::TouchPhase::Began;
    case host::TouchPhase::Moved:
        return ui::TouchPhase::Moved;
    case host::TouchPhase::Ended:
        return ui::TouchPhase::Ended;
    case host::TouchPhase::Cancelled:
        break;
    }
    return ui::TouchPhase::Cancelled;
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
    m_textInput = std::make_unique<ViewLayerTextInput>();
    m_loop.input().setTextInputHandler(m_textInput.get());
}

PlayerApp::~PlayerApp()
{
    m_loop.input().setTextInputHandler(nullptr);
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
    for (const auto& [key, value] : m_loop.options().startOptions) {
        m_engine->setOption(value, key);
        // The facade writes these two from its configuration when the game
        // starts, over any option of the same name.
        if (key == "nativeGLBatch")
            config.enableGLBatch = optionIsOn(value);
        else if (key == "nativeRender")
            config.disableNativeRender = !optionIsOn(value);
    }
    makeConsoleView();
}

void PlayerApp::makeConsoleView()
{
    bool wanted = false;
    for (const auto& [key, value] : m_loop.options().startOptions) {
        if (key == "jsConsole")
            wanted = optionIsOn(value);
    }
    if (wanted)
        m_engine->setOption(std::shared_ptr<ui::View>(std::make_shared<ConsoleView>()), "jsConsole.view");
}

void PlayerApp::showGameView()
{
    auto contentView = std::make_shared<GameContentView>(ui::Screen::mainScreen().bounds());
    m_contentView = contentView;
    std::shared_ptr<ui::View> gameView = m_engine->createEAGLView();
    m_contentView->addSubview(gameView);
    m_contentController = std::make_shared<ContentController>(m_contentView);
    m_engine->initWithViewController(m_contentController);
    if (!m_contentView->window()) {
        // The engine makes the controller the root of the first window when
        // that one has none; a window with a root of its own leaves it out,
        // and touches only reach views in a shown window, so it gets one of
        // its own.
        auto window = std::make_shared<ui::Window>(ui::Screen::mainScreen().bounds());
        window->setBackgroundColor(ui::Color::colorWithWhite(0, 0));
        window->setRootViewController(m_contentController);
        window->makeKeyAndVisible();
        m_engine->setWindow(std::move(window));
    }

    const std::shared_ptr<ostrel::OstrelEAGLView>& glView = ostrel::OstrelNativePlayer_ios::getInstance()->glView();
    host::FramePresenter& presenter = m_loop.presenter();
    const double scale = m_loop.screen().scale();
    glView->setDrawableSink(&presenter);
    glView->setPlacementHandler([&presenter, scale](const ui::Rect& rect) {
        presenter.setGameFrameOrigin(static_cast<int>(std::lround(rect.minX() * scale)),
            static_cast<int>(std::lround(rect.minY() * scale)));
    });
    contentView->setGameView(glView);
    connectTouches();
}

void PlayerApp::connectTouches()
{
    // The host's touches (screen points) go to the view layer, which hands
    // each to the view under it where it begins: the game view unless a view
    // or window lies above it there. The view layer keeps one touch per host
    // id, so the engine sees a stable identity per finger.
    m_loop.input().setTouchHandler([](const host::TouchList& list) {
        for (const host::Touch& touch : list) {
            const double seconds = std::chrono::duration<double>(touch.timestamp.time_since_epoch()).count();
            ui::Application::shared().sendTouch(touch.id, uiPhase(touch.phase), { touch.x, touch.y }, seconds);
        }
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
    // A mini-game that leaves asks its host to end it; the player ends with
    // the normal exit status.
    m_engine->setExternalInterface("exitRuntime", [this](const std::string&) {
        foundation::systemLog("ostrel-player: the game asked to exit");
        m_loop.stop();
    });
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
    // The host cancels its touches first; anything the view layer still
    // tracks ends with them.
    ui::Application::shared().cancelAllTouches();
    post(ostrel::OstrelRenderTicker::kWillResignActiveNotification);
}

void PlayerApp::didEnterBackground()
{
    foundation::systemLog("ostrel-player: entered the background");
    post(ostrel::OstrelNativePlayer_ios::kDidEnterBackgroundNotification);
    if (m_engine)
        m_engine->pause();
}

void PlayerApp::willEnterForeground()
{
    foundation::systemLog("ostrel-player: entering the foreground");
    if (m_engine)
        m_engine->resume();
}

void PlayerApp::didBecomeActive()
{
    post(ostrel::OstrelRenderTicker::kDidBecomeActiveNotification);
}

bool PlayerApp::openURL(const std::string& url)
{
    foundation::systemLog("ostrel-player: open URL " + url);
    return true;
}

void PlayerApp::willTerminate()
{
    if (!m_engine)
        return;
    m_engine->destroy();
}

} // namespace player
