#include "PlayerApp.h"

#include "engine/base/MemoryUsageInfo.h"
#include "engine/player/HostPlayerWiring.h"
#include "engine/player/OstrelEAGLView.h"
#include "engine/player/OstrelNativeIOS.h"
#include "engine/player/OstrelNativePlayer.h"
#include "engine/runtime/BuiltinScripts.h"
#include "engine/runtime/ExternalInterface.h"
#include "os/foundation/NotificationCenter.h"
#include "os/foundation/RunLoop.h"
#include "os/foundation/SystemLog.h"
#include "os/host/MainLoop.h"
#include "os/ui/Label.h"
#include "os/ui/Screen.h"
#include "os/ui/ViewController.h"
#include "os/ui/Window.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <deque>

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

} // namespace

PlayerApp::PlayerApp(host::MainLoop& loop)
    : m_loop(loop)
    , m_viewLayer(loop)
{
    m_viewLayer.setRotationHandler([this](const ui::Rect& bounds) { onRotation(bounds); });
}

PlayerApp::~PlayerApp() = default;

void PlayerApp::didFinishLaunching()
{
    ostrel::NativeContext::setBuiltinScriptSource(&ostrel::BuiltinScripts::compiled());
    m_viewLayer.startLayout();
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
    auto contentView = std::make_shared<host::GameContentView>(ui::Screen::mainScreen().bounds());
    m_contentView = contentView;
    std::shared_ptr<ui::View> gameView = m_engine->createEAGLView();
    m_contentView->addSubview(gameView);
    m_contentController = std::make_shared<ContentController>(m_contentView);
    m_engine->initWithViewController(m_contentController);
    ostrel::showControllerInWindow(*m_engine, m_contentController);
    ostrel::presentGameViewOnHost(m_loop);
    contentView->setGameView(ostrel::OstrelNativePlayer_ios::getInstance()->glView());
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

void PlayerApp::onRotation(const ui::Rect& bounds)
{
    // The app's window and content follow the turned screen.
    if (m_engine && m_engine->window())
        m_engine->window()->setFrame(bounds);
    if (m_contentView)
        m_contentView->setFrame(bounds);
}

void PlayerApp::willResignActive()
{
    // The host cancels its touches first; anything the view layer still
    // tracks ends with them.
    m_viewLayer.applicationWillResignActive();
}

void PlayerApp::didEnterBackground()
{
    foundation::systemLog("ostrel-player: entered the background");
    m_viewLayer.applicationDidEnterBackground();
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
    m_viewLayer.applicationDidBecomeActive();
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
