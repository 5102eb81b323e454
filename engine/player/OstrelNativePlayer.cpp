/*
 * Runs the game through one process-wide player that owns the runtime context, the game's views,
 * the frame ticker and the network listener. start() sets the app options, prepares the file layer
 * and launches the game; startMainLoop() hands the player to the ticker, and update() carries out
 * one frame. Engine work runs inside an EngineContextBracket on m_scope, which callers of
 * startLocked and stopLocked must already have open. reload() replaces the context but keeps the
 * player and its views, while destroy() ends the player as well.
 */
#include "engine/player/OstrelNativePlayer.h"

#include "engine/base/AsyncTaskSystem.h"
#include "engine/base/Log.h"
#include "engine/base/MemoryUsageInfo.h"
#include "engine/base/PlatformUtils.h"
#include "engine/base/RuntimeOptions.h"
#include "engine/base/StageMetrics.h"
#include "engine/files/FileUtils.h"
#include "engine/input/Sensors.h"
#include "engine/input/TouchSystem.h"
#include "engine/net/Network.h"
#include "engine/net/NetworkStateListener.h"
#include "engine/base/AlertQueue.h"
#include "engine/player/OstrelEAGLView.h"
#include "engine/player/PlayerAlertPresenter.h"
#include "engine/player/OstrelRTRootView.h"
#include "engine/player/OstrelRenderTicker.h"
#include "engine/render/gl/GLContext.h"
#include "engine/render/image/ImageCache.h"
#include "engine/runtime/CoreObject.h"
#include "engine/runtime/ExternalInterface.h"
#include "engine/runtime/FpsBoard.h"
#include "engine/script/ScriptObject.h"
#include "engine/storage/LocalStorage.h"
#include "os/foundation/Bundle.h"
#include "os/foundation/Clock.h"
#include "os/foundation/Sandbox.h"
#include "os/ui/ViewController.h"
#include "os/ui/Window.h"

#include <filesystem>
#include <system_error>

namespace ostrel {
namespace {

constexpr const char* kRuntimeVersion = "1.1.2";
constexpr const char* kRuntimeBuild = "24082931";
constexpr const char* kRuntimeBuildSuffix = "";
constexpr const char* kMiniGameEntry = "http://local/index.html";

// A function-local static is made on first use; as a unique_ptr it lets destroy() take the player
// out and leave the slot empty for a later getInstance() to fill.
std::unique_ptr<OstrelNativePlayer_ios>& instance()
{
    static std::unique_ptr<OstrelNativePlayer_ios> player;
    return player;
}

} // namespace

OstrelNativePlayer_ios* OstrelNativePlayer_ios::getInstance()
{
    if (!instance())
        instance().reset(new OstrelNativePlayer_ios());
    return instance().get();
}

bool OstrelNativePlayer_ios::hasInstance()
{
    return instance() != nullptr;
}

void OstrelNativePlayer_ios::cleanGameCache()
{
    // With an error code the removal does not throw, and a missing folder or a failure passes
    // silently. The folder is the work directory that prepareFileLayer picks in mode 0 without a
    // "cachePath".
    std::error_code error;
    std::filesystem::remove_all(foundation::libraryDirectory() + "/games", error);
}

std::string OstrelNativePlayer_ios::getRuntimeVersion(int kind)
{
    if (kind == 1)
        return std::string(kRuntimeBuild) + kRuntimeBuildSuffix;
    return kRuntimeVersion;
}

OstrelNativePlayer_ios::OstrelNativePlayer_ios()
{
    {
        EngineContextBracket bracket(m_scope);
        createContext();
    }
    m_rootView = OstrelRTRootView::create();
    m_glView = m_rootView->getGLView();
    m_glView->setContext(m_context.get());
    m_glView->setContextScope(&m_scope);
    m_networkListener = std::make_unique<NetworkStateListener>();
    // Lines the board shows: network failures and the script console.
    setFpsBoardHook(sendFpsLogToBoard);
    // This hook and the next two refer back to the player, so the destructor has to clear them
    // before the object goes.
    setConsoleLineForwarder([this](std::string_view line) { addJSConsoleLog(std::string(line)); });
    // OPTIMIZATION: results of requests and file reads reach scripts on the
    // main thread's next idle turn instead of the next frame; a chain of
    // requests no longer waits a frame or more a step.
    AsyncTaskSystem::setIdleDrain([this] { runCompletionsBetweenFrames(); });
    m_alertPresenter = std::make_unique<PlayerAlertPresenter>([this] { return getViewController(); });
    setAlertPresenter(m_alertPresenter.get());
}

OstrelNativePlayer_ios::~OstrelNativePlayer_ios()
{
    // The host may keep the game's views after the player is gone; they must
    // not reach back into it.
    m_glView->setContextScope(nullptr);
    m_glView->destroy();
    foundation::NotificationCenter::defaultCenter().removeObserver(m_backgroundObserver);
    setFpsBoardHook(nullptr);
    setConsoleLineForwarder({});
    AsyncTaskSystem::setIdleDrain({});
    setAlertPresenter(nullptr);
}

void OstrelNativePlayer_ios::createContext()
{
    m_context = std::make_unique<iOSNativeContext>();
    // The player passes itself as the context's player, text input host and frame pacer, so the
    // context must not outlive it.
    m_context->setPlayer(this);
    m_context->setTextInputHost(this);
    m_context->setFramePacer(this);
}

std::shared_ptr<ui::View> OstrelNativePlayer_ios::rootView() const
{
    return m_rootView->containerView();
}

void OstrelNativePlayer_ios::start()
{
    EngineContextBracket bracket(m_scope);
    startLocked();
}

// The caller holds the bracket: start() opens one, and reload() calls this from inside its own.
// Options and files are ready before the context starts, and the view metrics are set before the
// game launches.
void OstrelNativePlayer_ios::startLocked()
{
    auto& center = foundation::NotificationCenter::defaultCenter();
    // Drops the observer of an earlier start, so a reload does not leave two of them cancelling
    // touches.
    center.removeObserver(m_backgroundObserver);
    m_backgroundObserver = center.addObserver(kDidEnterBackgroundNotification,
        [this](const foundation::Notification&) { onDidEnterBackground(); });
    m_memoryInfo = std::make_unique<MemoryUsageInfo>();
    m_clearScreen = true;
    setAppOptions();
    if (!m_context)
        return;
    prepareFileLayer();
    m_glView->setContext(m_context.get());
    if (!m_context->start()) {
        logMessage(kLogError, "OstrelNativePlayer: the runtime could not start");
        return;
    }
    setViewMetricsFromGLView();
    m_context->launchGame();
    // With no earlier time the first frame gets a delta of 0, so the time spent starting is not
    // counted.
    m_lastFrameTime.reset();
    if (getOptionBool("jsConsole", false) && m_consoleView)
        m_rootView->jsConsoleCreateButton(m_consoleView);
    if (getOptionInt("transparent", 0) == 1)
        m_glView->setBackgroundColor(ui::Color::clearColor());
}

void OstrelNativePlayer_ios::setAppOptions()
{
    static constexpr std::pair<const char*, const char*> kInfoOptions[] = {
        { "app.name", "CFBundleName" },
        { "app.id", "CFBundleIdentifier" },
        { "app.verName", "CFBundleShortVersionString" },
        { "app.verCode", "CFBundleVersion" },
    };
    const foundation::Bundle& bundle = foundation::Bundle::mainBundle();
    for (const auto& [option, key] : kInfoOptions) {
        // An Info entry that is missing or not text sets nothing rather than
        // an empty or made-up value.
        const nlohmann::json value = bundle.objectForInfoDictionaryKey(key);
        if (value.is_string())
            setOption(option, value.get<std::string>());
    }
}

void OstrelNativePlayer_ios::prepareFileLayer()
{
    FileUtils& files = FileUtils::shared();
    // Clears what an earlier run in this process left in the shared FileUtils; the package key
    // goes in after the reset and before an entry package is loaded.
    files.removeAllPackages();
    files.reset();
    files.setPackageKey(getOptionString("encKey"));
    const int mode = getOptionInt("runtime.mode", 0);
    // An empty "cachePath" counts as none: it must never turn the work
    // directory into "/games" at the root of the file system.
    std::string path = getOptionString("cachePath");
    if (path.empty())
        path = foundation::libraryDirectory();
    // back() needs a non-empty path, which is why the fallback comes first. "/data/x" ends as
    // "/data/x/games" in mode 0 and as "/data/x/" in other modes.
    if (path.back() != '/')
        path += '/';
    if (mode == 0)
        path += "games";
    if (!FileUtils::createDirectories(path))
        logMessage(kLogError, "OstrelNativePlayer: cannot create the work directory %s", path.c_str());
    files.setWorkDirectory(path);
    if (mode == 1 || mode == 2)
        CoreObject::loadEntryPackage();
    if (mode == 2) {
        // The package stands for the game's site in its localStorage; a
        // restart finds the entry already replaced and keeps the package.
        const std::string entry = getOptionString("Entry");
        if (entry != kMiniGameEntry)
            LocalStorage::setEntryPackagePath(entry);
        setOption("Entry", kMiniGameEntry);
    }
}

void OstrelNativePlayer_ios::setViewMetricsFromGLView()
{
    const ui::Rect frame = m_glView->frame();
    setViewSize(static_cast<float>(frame.width()), static_cast<float>(frame.height()),
        static_cast<float>(m_glView->contentScaleFactor()));
}

// Seconds since the previous call, or 0 on the first call after a reset. Calls at 10.000 and
// 10.016 give 0.016.
double OstrelNativePlayer_ios::takeFrameDelta()
{
    const auto now = foundation::clock().now();
    double delta = 0;
    if (m_lastFrameTime)
        delta = std::chrono::duration<double>(now - *m_lastFrameTime).count();
    m_lastFrameTime = now;
    return delta;
}

void OstrelNativePlayer_ios::update()
{
    if (!m_context)
        return;
    EngineContextBracket bracket(m_scope);
    if (!m_context->isStarted())
        return;
    GLContext* screen = m_context->screenContext();
    screen->makeCurrent();
    // The clear follows a presented frame and is not done before each tick: a tick that returns
    // false leaves the flag false, so the next one draws over what is already there.
    if (m_clearScreen) {
        screen->clearDefaultFramebuffer();
        m_clearScreen = false;
    }
    m_context->beginFrame();
    m_context->frameCounter().tick();
    m_context->setFrameDelta(takeFrameDelta());
    const bool present = m_context->tick(static_cast<float>(m_context->frameDelta()));
    if (present) {
        m_clearScreen = true;
        m_context->presentCounter().tick();
        screen->swapBuffers();
        ScriptObject::advanceFrame();
    }
    reportMemoryState();
}

void OstrelNativePlayer_ios::runCompletionsBetweenFrames()
{
    // Completions run only where a frame could: the ticker skips frames
    // while the app is inactive, and before its main loop starts.
    if (!m_context || !m_ticker || !m_ticker->isRunning() || !m_ticker->isAppActive())
        return;
    if (!m_context->isStarted() || m_context->isReloadRequested())
        return;
    EngineContextBracket bracket(m_scope);
    if (GLContext* screen = m_context->screenContext())
        screen->makeCurrent();
    m_context->runCompletionsBetweenFrames();
}

void OstrelNativePlayer_ios::reportMemoryState()
{
    if (!m_memoryInfo)
        return;
    const bool low = m_memoryInfo->lowMemory();
    if (low)
        logMessage(kLogWarning, "getMemoryWarning");
    if (ImageCache* cache = m_context->imageCache())
        cache->setLowMemory(low);
}

void OstrelNativePlayer_ios::pause()
{
    if (!m_context)
        return;
    // Pauses nest, and only the first one acts. Two pauses raise the count from 0 to 2; the first
    // resume lowers it to 1 and returns, the second reaches 0 and wakes the runtime.
    const int32_t count = m_context->pauseCount();
    m_context->setPauseCount(count + 1);
    if (count > 0)
        return;
    EngineContextBracket bracket(m_scope);
    m_context->pause();
    if (Sensors* sensors = m_context->sensors())
        sensors->pause();
}

void OstrelNativePlayer_ios::resume()
{
    if (!m_context)
        return;
    const int32_t count = m_context->pauseCount();
    // A resume without a matching pause is ignored, so it cannot push the count below zero.
    if (count <= 0)
        return;
    m_context->setPauseCount(count - 1);
    if (count - 1 > 0)
        return;
    EngineContextBracket bracket(m_scope);
    m_context->resume();
    // The pause is left out of the next delta, which becomes 0 instead of the whole time away.
    m_lastFrameTime.reset();
    if (Sensors* sensors = m_context->sensors())
        sensors->resume();
}

void OstrelNativePlayer_ios::stop(NativeContext::OptionsOnStop options)
{
    EngineContextBracket bracket(m_scope);
    stopLocked(options);
}

void OstrelNativePlayer_ios::stopLocked(NativeContext::OptionsOnStop options)
{
    // The view loses the context first, so touches and layouts that arrive during the stop find no
    // runtime and return early.
    m_glView->setContext(nullptr);
    if (m_context)
        m_context->stop(options);
}

void OstrelNativePlayer_ios::reload()
{
    EngineContextBracket bracket(m_scope);
    // The facade adds the host's options only once, in startGame, so the restart below relies on
    // them still being there.
    stopLocked(NativeContext::OptionsOnStop::kKeep);
    stopMainLoop();
    if (m_context) {
        if (GLContext* screen = m_context->screenContext())
            screen->swapBuffers();
        // Assigning in createContext would build the new context before destroying the old one;
        // the reset here keeps the two from existing at once.
        m_context.reset();
    }
    createContext();
    // The view attaches its drawable to a screen context only while laying out, so the new context
    // needs a fresh layout.
    m_glView->setNeedsLayout();
    startLocked();
    startMainLoop();
}

// Moving the player out of the slot first makes hasInstance() false during the teardown, and a
// getInstance() made afterwards builds a new player.
void OstrelNativePlayer_ios::destroy()
{
    // The player is deleted when this function returns.
    std::unique_ptr<OstrelNativePlayer_ios> self = std::move(instance());
    {
        // The bracket uses m_scope, a member, so it has to close with this block, before self
        // deletes the player.
        EngineContextBracket bracket(m_scope);
        ExternalInterface::reset();
        foundation::NotificationCenter::defaultCenter().removeObserver(m_backgroundObserver);
        // Emptied so that the destructor's own removal does not name an observer that is already
        // gone.
        m_backgroundObserver = {};
        if (m_context) {
            stopLocked(NativeContext::OptionsOnStop::kClear);
            // Goes to m_ticker directly, because stopMainLoop() would create a ticker just to stop
            // it.
            if (m_ticker)
                m_ticker->stopMainLoop();
            if (GLContext* screen = m_context->screenContext())
                screen->swapBuffers();
            m_rootView->destroy();
            m_context.reset();
        }
        m_networkListener.reset();
        DARIzuduRaz::destroy();
        if (m_ticker)
            m_ticker->stopMainLoop();
        m_ticker.reset();
    }
}

void OstrelNativePlayer_ios::addOptions(const std::map<std::string, std::string>& options)
{
    for (const auto& [key, value] : options)
        setOption(key, value);
}

// The root controller of the window the game view is in comes first. The host's controller is the
// fallback; it is held weakly, so the result can be null once the host has let go of it.
std::shared_ptr<ui::ViewController> OstrelNativePlayer_ios::getViewController() const
{
    if (ui::Window* window = m_glView->window()) {
        if (const std::shared_ptr<ui::ViewController>& root = window->rootViewController())
            return root;
    }
    return m_viewController.lock();
}

double OstrelNativePlayer_ios::getContentScaleFactor() const
{
    return m_glView->contentScaleFactor();
}

std::shared_ptr<OstrelRTRootView> OstrelNativePlayer_ios::createNativeView(bool useNotch)
{
    m_rootView->setNotch(useNotch);
    return m_rootView;
}

void OstrelNativePlayer_ios::addJSConsoleLog(const std::string& text)
{
    if (!m_consoleView)
        return;
    foundation::NotificationCenter::defaultCenter().post(kJSConsoleNotification, { { "op", "addLog" }, { "value", text } });
}

void OstrelNativePlayer_ios::addChildView(std::shared_ptr<ui::View> view)
{
    m_rootView->addChildView(std::move(view));
}

void OstrelNativePlayer_ios::setRuntimeInterface(const std::string& name, std::function<void(const std::string&)> block)
{
    ExternalInterface::registerInterface(name, std::move(block));
}

void OstrelNativePlayer_ios::callOstrelInterface(const std::string& name, const std::string& value)
{
    ExternalInterface::callScript(name, value);
}

void OstrelNativePlayer_ios::setFPSBoardEnable(bool enable)
{
    m_rootView->setFPSBoardEnable(enable);
}

void OstrelNativePlayer_ios::setLogLevel(int level)
{
    ostrel::setLogLevel(level);
}

void OstrelNativePlayer_ios::offsetForKeyBoard(float y, bool keyboardVisible)
{
    m_rootView->offsetForKeyBoard(y, keyboardVisible);
}

// Touches still in progress are cancelled through the touch system, so the game does not keep
// fingers down while it is in the background.
void OstrelNativePlayer_ios::onDidEnterBackground()
{
    TouchSystem* touches = m_context ? m_context->touchSystem() : nullptr;
    if (!touches)
        return;
    EngineContextBracket bracket(m_scope);
    touches->cancelAllTouches();
}

// Makes the ticker on demand, so an animation interval can be set before the loop starts; the same
// ticker then serves later reloads.
OstrelRenderTicker& OstrelNativePlayer_ios::getDirectorCaller()
{
    if (!m_ticker)
        m_ticker = std::make_unique<OstrelRenderTicker>();
    return *m_ticker;
}

void OstrelNativePlayer_ios::startMainLoop()
{
    getDirectorCaller().startMainLoop(*this);
}

void OstrelNativePlayer_ios::stopMainLoop()
{
    getDirectorCaller().stopMainLoop();
}

void OstrelNativePlayer_ios::setAnimationInterval(double seconds)
{
    getDirectorCaller().setAnimationInterval(seconds);
}

std::string OstrelNativePlayer_ios::getNetworkStatus() const
{
    if (!m_networkListener)
        return {};
    return networkStatusText(m_networkListener->getStatus());
}

void OstrelNativePlayer_ios::setNetworkStatusChangeCallback(std::function<void(int64_t status)> callback)
{
    if (!m_networkListener)
        return;
    // Wrapping an empty function would give the listener a callback that throws when called.
    if (!callback) {
        m_networkListener->setCallback({});
        return;
    }
    m_networkListener->setCallback([callback = std::move(callback)](int status) { callback(status); });
}

} // namespace ostrel
