/*
 * Turns the host's calls into work for the player, which it fetches at construction but does not
 * own. Text options gather in m_extraOptions until startGame merges them with the configuration
 * and passes them on; the two view options go straight to the player instead.
 * initWithViewController settles the window and keeps the controller. After destroy the player
 * pointer is null, and the forwarding methods then do nothing or return an empty result.
 */
#include "engine/player/OstrelNativeIOS.h"

#include "engine/base/Log.h"
#include "engine/player/OstrelNativePlayer.h"
#include "engine/player/OstrelRTRootView.h"
#include "os/ui/Application.h"
#include "os/ui/Screen.h"
#include "os/ui/ViewController.h"
#include "os/ui/Window.h"

namespace ostrel {
namespace {

constexpr const char* kConsoleViewKey = "jsConsole.view";
constexpr const char* kChildViewKey = "view.childView";

const char* yesNo(bool value)
{
    return value ? "YES" : "NO";
}

} // namespace

// Fetching the player creates it when there is none, together with its context and views, so they
// exist before the host asks for a view.
OstrelNativeIOS::OstrelNativeIOS()
    : m_player(OstrelNativePlayer_ios::getInstance())
{
}

OstrelNativeIOS::~OstrelNativeIOS() = default;

std::shared_ptr<ui::View> OstrelNativeIOS::createEAGLView()
{
    if (!m_player)
        return nullptr;
    // Repeated calls return the same root view; only its cut-out setting is applied anew.
    return m_player->createNativeView(m_config.useCutout);
}

bool OstrelNativeIOS::initWithViewController(std::shared_ptr<ui::ViewController> viewController)
{
    if (!viewController)
        return true;
    std::shared_ptr<ui::Window> window;
    // The view knows its window as a plain pointer, so shared ownership is taken from the window
    // itself.
    if (ui::Window* own = viewController->view()->window())
        window = std::static_pointer_cast<ui::Window>(own->shared_from_this());
    else if (!ui::Application::shared().windows().empty())
        window = ui::Application::shared().windows().front();

    if (!window) {
        // Only a window made here is stored in m_window; one found above is held just for this
        // call.
        m_window = std::make_shared<ui::Window>(ui::Screen::mainScreen().bounds());
        m_window->setBackgroundColor(ui::Color::colorWithWhite(0, 0));
        m_window->setRootViewController(viewController);
        m_window->makeKeyAndVisible();
    } else {
        if (!window->rootViewController())
            window->setRootViewController(viewController);
        if (!window->isKeyWindow())
            window->makeKeyAndVisible();
    }
    ui::Application::shared().setStatusBarHidden(true);
    m_viewController = viewController;
    if (m_player)
        m_player->initWithViewController(viewController);
    return true;
}

std::string OstrelNativeIOS::getRuntimeVersion() const
{
    return OstrelNativePlayer_ios::getRuntimeVersion(0);
}

void OstrelNativeIOS::setOption(const OptionValue& value, const std::string& key)
{
    const auto* view = std::get_if<std::shared_ptr<ui::View>>(&value);
    if (key == kConsoleViewKey) {
        // A null view is passed on here, unlike for a child view; either way the key never reaches
        // the text options.
        if (view && m_player)
            m_player->setJSConsoleView(*view);
        return;
    }
    if (key == kChildViewKey) {
        if (view && *view && m_player)
            m_player->addChildView(*view);
        return;
    }
    const auto* text = std::get_if<std::string>(&value);
    if (!text) {
        // No value (or a view under a text key) is not an option: it is
        // ignored rather than stored as a null the runtime cannot read.
        logMessage(kLogWarning, "OstrelNativeIOS: option %s has no text value; ignored", key.c_str());
        return;
    }
    if (!m_extraOptions)
        m_extraOptions.emplace();
    (*m_extraOptions)[key] = *text;
}

void OstrelNativeIOS::startGame(const std::string& url)
{
    if (m_gameStarted)
        return;
    // Works on a copy, so the stored options stay as the host gave them. The plain assignments
    // below overwrite equal keys: a host's "nativeRender" loses to the configuration.
    std::map<std::string, std::string> options = m_extraOptions.value_or(std::map<std::string, std::string> {});
    options["Entry"] = url;
    options["fps.logTime"] = std::to_string(m_config.fpsLogTime);
    options["nativeRender"] = yesNo(!m_config.disableNativeRender);
    options["nativeGLBatch"] = yesNo(m_config.enableGLBatch);
    // Seconds become milliseconds: 30 is stored as "30000".
    options["loadingTimeout"] = std::to_string(m_config.loadingTimeout * 1000);
    // An empty preload path in the configuration is its default, "no preload
    // folder"; it must not erase a folder that the host set as an option.
    if (m_config.preloadPath && (!m_config.preloadPath->empty() || !options.contains("preloadPath")))
        options["preloadPath"] = *m_config.preloadPath;
    options["transparent"] = m_config.transparentGameView ? "1" : "0";
    if (m_player) {
        // start() reads the options and makes the work directory, so the options go in and the old
        // cache goes out before it.
        m_player->addOptions(options);
        if (m_config.clearCache)
            OstrelNativePlayer_ios::cleanGameCache();
        m_player->start();
        m_player->setFPSBoardEnable(m_config.showFPS);
        m_player->startMainLoop();
    }
    m_gameStarted = true;
}

void OstrelNativeIOS::pause()
{
    if (m_gameStarted && m_player)
        m_player->pause();
}

void OstrelNativeIOS::resume()
{
    if (m_gameStarted && m_player)
        m_player->resume();
}

void OstrelNativeIOS::setExternalInterface(const std::string& name, std::function<void(const std::string&)> callback)
{
    if (m_player)
        m_player->setRuntimeInterface(name, std::move(callback));
}

void OstrelNativeIOS::callExternalInterface(const std::string& name, const std::string& value)
{
    if (m_gameStarted && m_player)
        m_player->callOstrelInterface(name, value);
}

void OstrelNativeIOS::setFPSBoardEnable(bool enable)
{
    if (m_player)
        m_player->setFPSBoardEnable(enable);
}

std::string OstrelNativeIOS::getNetworkState() const
{
    return m_player ? m_player->getNetworkStatus() : std::string();
}

void OstrelNativeIOS::setNetworkStatusChangeCallback(std::function<void(const std::string& state)> block)
{
    if (!m_player)
        return;
    // An empty block wrapped in the lambda below would look like a set callback and throw when
    // called, so it is passed on as empty.
    if (!block) {
        m_player->setNetworkStatusChangeCallback({});
        return;
    }
    // The facade lives for the whole process, so the change function may
    // hold it.
    m_player->setNetworkStatusChangeCallback([this, block = std::move(block)](int64_t) { block(getNetworkState()); });
}

void OstrelNativeIOS::destroy()
{
    if (m_player)
        m_player->destroy();
    // The player has deleted itself by now, so the pointer must not survive the call.
    m_player = nullptr;
}

} // namespace ostrel
