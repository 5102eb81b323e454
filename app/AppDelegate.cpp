/*
 * Runs the app's shell between the application events, the channel SDK and the game engine. The
 * launch starts the channel, builds the engine with its view, registers the script interfaces and
 * then starts the game. From there the game's calls enter through handlers registered on the
 * engine, and answers go back through invokeOstrel and callGame. A channel login waits on two
 * flags, the game's request and the channel's readiness, which can come in either order.
 */
#include "app/AppDelegate.h"

#include "app/AppSettings.h"
#include "app/GameRequests.h"
#include "app/ViewController.h"
#include "channel/TarvoSDK.h"
#include "channel/pay/GoToTarvoSDKLoopUp.h"
#include "engine/player/HostPlayerWiring.h"
#include "engine/player/OstrelEAGLView.h"
#include "engine/player/OstrelNativeIOS.h"
#include "engine/player/OstrelNativePlayer.h"
#include "engine/runtime/BuiltinScripts.h"
#include "engine/runtime/NativeContext.h"
#include "os/foundation/Bundle.h"
#include "os/foundation/FileIO.h"
#include "os/foundation/Pasteboard.h"
#include "os/foundation/PhotoLibrary.h"
#include "os/foundation/RunLoop.h"
#include "os/foundation/SystemLog.h"
#include "os/foundation/Transcript.h"
#include "os/host/MainLoop.h"
#include "os/host/ViewLayerHost.h"
#include "os/ui/Application.h"
#include "os/ui/Image.h"
#include "os/ui/ImageView.h"
#include "os/ui/Window.h"
#include "vendors/trtc/TRTCCloud.h"

#include <chrono>

namespace app {
namespace {

constexpr const char* kNotReachable = "NotReachable";

void log(const std::string& line)
{
    foundation::systemLog(line);
}

} // namespace

// 0 when there is no window yet or the first entry is null. loginTarvoSDKSuccess turns the inset
// into the game's safeArea value.
double AppDelegate::firstWindowBottomInset()
{
    const auto windows = ui::Application::shared().windows();
    if (windows.empty() || !windows.front())
        return 0;
    return windows.front()->safeAreaInsets().bottom;
}

namespace {

// The encoded bytes of the bundle image with that name, preferring the
// variant drawn for the screen's scale.
std::vector<uint8_t> bundleImageData(const std::string& name)
{
    const foundation::Bundle& bundle = foundation::Bundle::mainBundle();
    // The suffixes are tried in this fixed order, so an @2x file wins over an @3x one and the
    // plain name comes last. A file that is found but cannot be read falls through to the next
    // suffix.
    for (const char* suffix : { "@2x", "@3x", "" }) {
        const std::optional<std::string> path = bundle.pathForResource(name + suffix, "png");
        if (!path)
            continue;
        foundation::FileError error;
        if (const auto bytes = foundation::readFileContents(*path, error))
            return std::vector<uint8_t>(bytes->begin(), bytes->end());
    }
    return {};
}

} // namespace

AppDelegate::AppDelegate(host::MainLoop* loop, std::shared_ptr<TarvoSDK> channel)
    : m_loop(loop)
    , m_channel(std::move(channel))
{
    if (m_loop) {
        m_viewLayer = std::make_unique<host::ViewLayerHost>(*m_loop);
        // The handler keeps a plain this; the delegate owns the view layer that holds it. The
        // checks cover a rotation before the launch has made the engine, the window or the root
        // view, and isViewLoaded keeps a rotation from loading the view early.
        m_viewLayer->setRotationHandler([this](const ui::Rect& bounds) {
            if (m_engine && m_engine->window())
                m_engine->window()->setFrame(bounds);
            if (m_rootViewController && m_rootViewController->isViewLoaded())
                m_rootViewController->view()->setFrame(bounds);
        });
    }
}

// Defined here, where the view layer host and the engine are complete types; the header only
// declares them, and unique_ptr needs the full type to delete its object.
AppDelegate::~AppDelegate() = default;

TarvoSDK& AppDelegate::channel() const
{
    return m_channel ? *m_channel : TarvoSDK::getSharedInstance();
}

void AppDelegate::didFinishLaunching()
{
    if (m_viewLayer)
        m_viewLayer->startLayout();
    // The payment apps the channel may hand a payment to count as installed.
    ui::Application::shared().setInstalledSchemes(GoToTarvoSDKLoopUp::payAppSchemes());
    applicationDidFinishLaunchingWithOptions(nlohmann::json::object());
}

// When the engine refuses the root controller the launch stops half way: the channel is already
// started and m_engine is set, but no window is shown, no interface is registered and the game is
// not started.
bool AppDelegate::applicationDidFinishLaunchingWithOptions(const nlohmann::json& options)
{
    // The channel SDK starts first: it hears the launch, takes this delegate
    // and begins its initialisation, whose result arrives later.
    TarvoSDK& sdk = channel();
    sdk.applicationDidFinishLaunchingWithOptions(ui::Application::shared(), options);
    // shared_from_this throws unless a shared_ptr already owns the delegate, so the launch cannot
    // run from the constructor. The delegate is set before initTarvoSDK so that the initialisation
    // result has a receiver.
    sdk.setTarvoSDKDelegate(shared_from_this());
    sdk.initTarvoSDK();

    ostrel::NativeContext::setBuiltinScriptSource(&ostrel::BuiltinScripts::compiled());
    m_engine = std::make_unique<ostrel::OstrelNativeIOS>();
    configureEngine();
    m_rootViewController = std::make_shared<ViewController>(m_engine->createEAGLView());
    const bool ok = m_engine->initWithViewController(m_rootViewController);
    if (!ok)
        return false;
    ostrel::showControllerInWindow(*m_engine, m_rootViewController);
    m_rootViewController->setGameView(ostrel::OstrelNativePlayer_ios::getInstance()->glView());
    if (m_loop)
        ostrel::presentGameViewOnHost(*m_loop);

    // The interfaces are in place before the game starts, so its first
    // calls find them.
    setExternalInterfaces();
    startGameWhenReachable();
    return ok;
}

// Writes straight into the engine's own config through a reference, so m_engine must exist. The
// launch calls it before the view is created and the engine is initialised.
void AppDelegate::configureEngine()
{
    ostrel::OstrelNativeConfig& config = m_engine->config();
    config.showFPS = false;
    config.fpsLogTime = 60;
    config.disableNativeRender = false;
    config.clearCache = false;
    config.useCutout = true;
    config.preloadPath = AppSettings::preloadPath();
}

void AppDelegate::startGameWhenReachable()
{
    const std::string entry = AppSettings::entryURL();
    if (m_engine->getNetworkState() != kNotReachable) {
        m_engine->startGame(entry);
        showLoadingView();
        return;
    }
    // Without a network the game waits, with no loading image, and starts at
    // the first reachable state; the facade ignores later starts. The start
    // waits on the main queue, where it may outlive the shell and its engine,
    // so it holds the shell weakly.
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    // Every state but NotReachable posts a start, so a network that comes and goes posts several.
    // The entry address is copied in, so the one read at launch is used whenever the start
    // happens.
    m_engine->setNetworkStatusChangeCallback([weak, entry](const std::string& state) {
        if (state == kNotReachable)
            return;
        foundation::RunLoop::main().post([weak, entry] {
            if (auto self = weak.lock(); self && self->m_engine)
                self->m_engine->startGame(entry);
        });
    });
}

// Wraps a member function as a script interface: once login is registered with onLogin, a game
// call to login runs onLogin with the game's text. The wrapper keeps a plain this and goes to the
// engine the delegate owns, so m_engine must exist by now.
void AppDelegate::registerInterface(const std::string& name, void (AppDelegate::*handler)(const std::string&))
{
    m_engine->setExternalInterface(name, [this, handler](const std::string& value) { (this->*handler)(value); });
}

void AppDelegate::setExternalInterfaces()
{
    registerInterface("sendToNative", &AppDelegate::onSendToNative);
    registerInterface("@onState", &AppDelegate::onState);
    registerInterface("@onError", &AppDelegate::onError);
    registerInterface("@onJSError", &AppDelegate::onJSError);
    registerInterface("init", &AppDelegate::onInit);
    registerInterface("login", &AppDelegate::onLogin);
    registerInterface("logout", &AppDelegate::onLogout);
    registerInterface("exit", &AppDelegate::onExit);
    registerInterface("copySign", &AppDelegate::onCopySign);
    registerInterface("screenShot", &AppDelegate::onScreenShot);
    registerInterface("recharge", &AppDelegate::onRecharge);
    registerInterface("update", &AppDelegate::onUpdate);
}

void AppDelegate::callGame(const std::string& name, const std::string& value)
{
    // Parsing serves the transcript alone, with exceptions turned off: JSON text is recorded as
    // structure and anything else as a plain string, so 12 is recorded as a number and hello as
    // text. The game gets the text unchanged.
    nlohmann::json shown = nlohmann::json::parse(value, nullptr, false);
    if (shown.is_discarded())
        shown = value;
    foundation::Transcript::shared().record("game-result", { { "interface", name }, { "value", shown } });
    m_engine->callExternalInterface(name, value);
}

void AppDelegate::invokeOstrel(const nlohmann::json& result)
{
    std::string text;
    // dump throws on a string that is not valid UTF-8, which a channel result may carry into the
    // dictionary.
    try {
        text = result.dump(2);
    } catch (const nlohmann::json::exception& error) {
        log(error.what());
        return;
    }
    if (m_engine)
        callGame(kLoginResultListener, text);
}

void AppDelegate::onSendToNative(const std::string& value)
{
    log("Native get message: " + value);
    callGame("sendToJS", value);
}

void AppDelegate::onState(const std::string& value)
{
    log("Get @onState: " + value);
    const nlohmann::json state = nlohmann::json::parse(value, nullptr, false);
    if (state.is_discarded()) {
        log("onState message failed to analyze");
        return;
    }
    // is_object comes first because value() throws on anything but an object. A missing state key
    // yields null, which does not equal "running", so the loading image stays.
    if (state.is_object() && state.value("state", nlohmann::json()) == "running") {
        log("hideLoadingView");
        hideLoadingView();
    }
}

void AppDelegate::onError(const std::string& value)
{
    log("Get @onError: " + value);
}

void AppDelegate::onJSError(const std::string& value)
{
    log("Get @onJSError: " + value);
}

void AppDelegate::onInit(const std::string&)
{
    invokeOstrel({ { "loginstate", 6 }, { "sessid", foundation::Bundle::mainBundle().bundleIdentifier() } });
}

// The flag is set before login() because login() tests it. If the channel is not ready yet,
// nothing starts here and initTarvoSDKSuccess calls login() again later.
void AppDelegate::onLogin(const std::string&)
{
    m_gameAsked = true;
    login();
}

void AppDelegate::onExit(const std::string&)
{
    // The game cannot end the app; the player leaves it from the system.
}

void AppDelegate::onCopySign(const std::string& value)
{
    if (foundation::Pasteboard* pasteboard = foundation::Pasteboard::general()) {
        pasteboard->setString(value);
        foundation::Transcript::shared().record("pasteboard", { { "text", value } });
    }
}

void AppDelegate::onScreenShot(const std::string&)
{
    // The game's "screenshot" is the fixed picture of the app's resources.
    foundation::PhotoChangeRequest request;
    request.imageData = bundleImageData("vipService_bg2");
    foundation::PhotoLibrary::shared().performChanges(request, [](bool success, const std::string& error) {
        log("success = " + std::to_string(success ? 1 : 0) + ", error = " + (error.empty() ? "(null)" : error));
    });
}

// The other half of the login gate: a game that asked before this point gets its login started
// here, and one that has not asked yet is served by onLogin.
void AppDelegate::initTarvoSDKSuccess(const nlohmann::json& result)
{
    log("initSuccess : " + GameRequests::loggableResult(result));
    m_channelReady = true;
    login();
}

void AppDelegate::initTarvoSDKFail(const nlohmann::json& result)
{
    log("initFail : " + GameRequests::loggableResult(result));
}

// The game is told with loginstate 2 and nothing else. m_gameAsked stays set, and a new login call
// from the game starts another try.
void AppDelegate::loginTarvoSDKFail(const nlohmann::json& result)
{
    log("loginFail , result = " + GameRequests::loggableResult(result));
    invokeOstrel({ { "loginstate", 2 } });
}

void AppDelegate::RegchargTarvoSDKSuccess(const nlohmann::json& result)
{
    log(" result = " + GameRequests::loggableResult(result));
}

void AppDelegate::RegchargTarvoSDKFail(const nlohmann::json& result)
{
    log("result = " + GameRequests::loggableResult(result));
}

// Each call makes a new image view with the root view's frame and brings it to the front, so that
// it covers the game until onState hears "running".
void AppDelegate::showLoadingView()
{
    if (!m_rootViewController)
        return;
    const std::shared_ptr<ui::View> root = m_rootViewController->view();
    m_loadingView = std::make_shared<ui::ImageView>(root->frame());
    m_loadingView->setImage(ui::Image::imageNamed("splash"));
    m_loadingView->setAccessibilityIdentifier("loading");
    root->addSubview(m_loadingView);
    root->bringSubviewToFront(m_loadingView.get());
    foundation::Transcript::shared().record("loading-image", { { "shown", true } });
}

// A repeated "running" state ends at the superview check, so the transcript records one hiding for
// each showing. The image view object itself is kept, which is why isLoadingViewShown tests the
// superview as well.
void AppDelegate::hideLoadingView()
{
    if (!m_loadingView || !m_loadingView->superview())
        return;
    m_loadingView->removeFromSuperview();
    foundation::Transcript::shared().record("loading-image", { { "shown", false } });
}

bool AppDelegate::isLoadingViewShown() const
{
    return m_loadingView && m_loadingView->superview();
}

void AppDelegate::willResignActive()
{
    channel().applicationWillResignActive(ui::Application::shared());
    if (m_viewLayer)
        m_viewLayer->applicationWillResignActive();
}

void AppDelegate::didEnterBackground()
{
    channel().applicationDidEnterBackground(ui::Application::shared());
    if (m_viewLayer)
        m_viewLayer->applicationDidEnterBackground();
    // Paired with resume() in willEnterForeground; willResignActive leaves the engine running. The
    // check covers an event that comes before the launch has made the engine.
    if (m_engine)
        m_engine->pause();
}

void AppDelegate::willEnterForeground()
{
    channel().applicationWillEnterForeground(ui::Application::shared());
    if (m_viewLayer)
        m_viewLayer->applicationWillEnterForeground();
    if (m_engine)
        m_engine->resume();
}

void AppDelegate::didBecomeActive()
{
    channel().applicationDidBecomeActive(ui::Application::shared());
    if (m_viewLayer)
        m_viewLayer->applicationDidBecomeActive();
}

void AppDelegate::willTerminate()
{
    channel().applicationWillTerminate(ui::Application::shared());
    if (m_engine)
        m_engine->destroy();
    // The voice rooms' audio kit runs a sound thread and holds a sound
    // device: both end here, while the process still runs, rather than
    // meeting the sound library's own clean-up among the exit handlers.
    vendors::trtc::TRTCCloud::destroySharedInstance();
}

bool AppDelegate::openURL(const std::string& url)
{
    return channel().applicationOpenURLOptions(ui::Application::shared(), url, nlohmann::json::object());
}

bool AppDelegate::applicationHandleOpenURL(const std::string& url)
{
    return channel().applicationHandleOpenURL(ui::Application::shared(), url);
}

bool AppDelegate::applicationOpenURLSourceApplicationAnnotation(const std::string& url,
    const std::string& sourceApplication, const nlohmann::json& annotation)
{
    return channel().applicationOpenURLSourceApplicationAnnotation(ui::Application::shared(), url, sourceApplication,
        annotation);
}

// The restoration handler is moved into the channel call, so calling it is left to the channel.
bool AppDelegate::applicationContinueUserActivity(const nlohmann::json& activity,
    std::function<void(const nlohmann::json&)> restorationHandler)
{
    return channel().applicationContinueUserActivityRestorationHandler(ui::Application::shared(), activity,
        std::move(restorationHandler));
}

uint32_t AppDelegate::applicationSupportedInterfaceOrientationsForWindow(ui::Window* window)
{
    return channel().applicationSupportedInterfaceOrientationsForWindow(ui::Application::shared(), window);
}

} // namespace app
