#include "os/host/MainLoop.h"

#include "os/foundation/Bundle.h"
#include "os/foundation/Clock.h"
#include "os/foundation/Pasteboard.h"
#include "os/foundation/Reachability.h"
#include "os/foundation/RunLoop.h"
#include "os/foundation/Sandbox.h"
#include "os/foundation/Settings.h"
#include "os/foundation/SystemLog.h"
#include "os/foundation/Transcript.h"
#include "os/host/DesktopURLOpener.h"
#include "os/host/DisplayLink.h"
#include "os/host/DisplayRefresh.h"
#include "os/host/ProgramLauncher.h"
#include "os/host/SdlInput.h"
#include "os/host/SignalStop.h"
#include "os/ui/Application.h"
#include "os/ui/WebView.h"
#include "os/ui/InterfaceRotation.h"

#include <SDL2/SDL.h>

#include <algorithm>

namespace host {
namespace {

using std::chrono::steady_clock;

constexpr std::chrono::nanoseconds kRefreshPeriod = DisplayLink::kRefreshPeriod;

// "Reachable" as the network coming up reports it: reachable through the
// default route, which the reachability layer counts as Wi-Fi.
constexpr foundation::ReachabilityFlags kNetworkUpFlags = foundation::kReachabilityReachable;

bool wantsWindow(const HostOptions& options)
{
    return !options.headless && gl::defaultFrameSinkKind() == gl::FrameSinkKind::Window;
}

} // namespace

MainLoop::MainLoop(const HostOptions& options, std::string windowTitle)
    : MainLoop(options, std::move(windowTitle), DisplayRefresh::main())
{
}

MainLoop::MainLoop(const HostOptions& options, std::string windowTitle, DisplayRefresh& refresh)
    : m_options(options)
    , m_windowTitle(std::move(windowTitle))
    , m_displayRefresh(refresh)
    , m_screen(options.screenWidth, options.screenHeight, options.scale, options.safeArea)
    , m_presenter(m_screen.pixelWidth(), m_screen.pixelHeight(), nullptr)
    , m_drive(options.drive)
{
    applyStartOptions();
    // OPTIMIZATION: a run that writes no snapshot keeps no screen, so a
    // headless one presents without reading frames back at all.
    m_presenter.setKeepsLastScreen(!options.snapshotPath.empty() || options.drive.hasStep(DriveStep::Kind::Snapshot));
    m_windowed = wantsWindow(options);
    m_presenter.resizeScreen(m_screen.pixelWidth(), m_screen.pixelHeight(), openOutput());
    if (m_windowed) {
        HostEventHandlers handlers;
        handlers.quit = [this] { stop(); };
        handlers.rotate = [this] { rotate(); };
        handlers.lifecycle = [this](LifecycleEvent event) { handleLifecycleEvent(event); };
        handlers.redraw = [this] { m_presenter.showAgain(); };
        m_sdlInput = std::make_unique<SdlInput>(m_input, std::move(handlers));
        m_sdlInput->setScreenSize(m_screen.width(), m_screen.height());
        m_programLauncher = std::make_unique<ProgramLauncherPosix>();
        m_urlOpener = std::make_unique<DesktopURLOpener>(*m_programLauncher);
        ui::Application::shared().setOpenURLHandler([this](const std::string& url) { return m_urlOpener->open(url); });
        // Text copied in the app reaches the desktop's clipboard too; SDL's
        // clipboard is used from the main thread.
        foundation::Pasteboard::general()->setSystemClipboard([](const std::string& text) {
            foundation::RunLoop::main().post([text] { SDL_SetClipboardText(text.c_str()); });
        });
    }
}

MainLoop::~MainLoop()
{
    ui::Application::shared().setTerminateHandler({});
    if (&media::motionSource() == &m_motion)
        media::setMotionSource(nullptr);
    if (m_urlOpener) {
        ui::Application::shared().setOpenURLHandler({});
        foundation::Pasteboard::general()->setSystemClipboard({});
    }
}

void MainLoop::applyStartOptions()
{
    if (!m_options.transcriptPath.empty() && !foundation::Transcript::shared().open(m_options.transcriptPath))
        foundation::systemLog("host: no transcript; cannot write " + m_options.transcriptPath);
    // The app's clean quit ends this loop; the status becomes the exit code.
    ui::Application::shared().setTerminateHandler([this](int status) { stopWithStatus(status); });
    if (!m_options.home.empty())
        foundation::setHomeDirectory(m_options.home);
    ui::WebView::setDefaultEngine(
        m_options.webEngine == "recording" ? ui::WebEngineKind::Recording : ui::WebEngineKind::Hosted);
    if (!m_options.bundle.empty())
        foundation::Bundle::setMainBundlePath(m_options.bundle);
    for (const auto& [key, value] : m_options.settings)
        foundation::Settings::shared().setOverride(key, value);
    if (m_options.noNetwork)
        foundation::ReachabilitySource::shared().setFlags(0);
    media::setMotionSource(&m_motion);
}

std::unique_ptr<gl::FrameSink> MainLoop::openOutput()
{
    if (m_windowed) {
        // The host handles SIGINT and SIGTERM itself (see run), so SDL must not
        // turn them into quit events behind its back.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // The window is the screen's size in points; frames in pixels are
        // scaled into it.
        auto window = gl::createFrameSink(gl::FrameSinkKind::Window, static_cast<int>(m_screen.width()),
            static_cast<int>(m_screen.height()), m_windowTitle);
        if (window)
            return window;
        foundation::systemLog("host: cannot open a window; running headless");
        m_windowed = false;
    }
    // Headless, the presenter itself keeps what the snapshot needs.
    return nullptr;
}

int MainLoop::run()
{
    SignalStop signals;
    m_start = foundation::clock().now();
    m_nextRefresh = m_start;
    m_lifecycle.finishLaunching();
    while (!m_stopRequested.load()) {
        if (signals.requested()) {
            foundation::systemLog("host: signal " + std::to_string(signals.signalNumber()) + " received; quitting");
            break;
        }
        turn();
    }
    return finish();
}

void MainLoop::stop()
{
    m_stopRequested.store(true);
    // An empty block wakes the loop's wait without leaving a stop request
    // behind for whoever runs the run loop next.
    foundation::RunLoop::main().post([] { });
}

void MainLoop::stopWithStatus(int status)
{
    if (!m_exitStatus)
        m_exitStatus = status;
    stop();
}

void MainLoop::turn()
{
    if (m_sdlInput)
        m_sdlInput->pumpEvents();
    auto now = foundation::clock().now();
    // The limits are checked before a refresh too, so that a refresh due at
    // the very end of the run time does not run.
    if (limitReached(now)) {
        m_stopRequested.store(true);
        return;
    }
    if (now >= m_nextRefresh) {
        refresh(m_nextRefresh);
        scheduleNextRefresh(foundation::clock().now());
    }
    now = foundation::clock().now();
    if (limitReached(now)) {
        m_stopRequested.store(true);
        return;
    }
    // Wait for work until the next refresh, rounded up so the turn after the
    // wait finds the refresh due rather than spinning for the remainder.
    auto untilRefresh = std::chrono::ceil<std::chrono::milliseconds>(m_nextRefresh - now);
    foundation::RunLoop::main().runOnce(std::max(untilRefresh, std::chrono::milliseconds(0)));
}

void MainLoop::refresh(steady_clock::time_point timestamp)
{
    if (m_options.networkUpAfterFrames && m_frameCount == *m_options.networkUpAfterFrames)
        foundation::ReachabilitySource::shared().setFlags(kNetworkUpFlags);
    // The drive script's input arrives like the window's: before the frame.
    if (std::optional<std::string> failure = m_drive.runDueSteps(m_frameCount, *this)) {
        foundation::systemLog("host: drive script " + m_options.drivePath + ": " + *failure);
        stopWithStatus(kDriveFailedStatus);
        return;
    }
    // A hidden app gets no frames, as on a device whose screen shows another
    // app; time and the frame count still go on.
    if (m_lifecycle.state() != ApplicationState::Background) {
        m_displayRefresh.refresh(timestamp);
        m_presenter.showFrame();
    }
    ++m_frameCount;
}

void MainLoop::scheduleNextRefresh(steady_clock::time_point now)
{
    ++m_refreshIndex;
    auto next = m_start + kRefreshPeriod * m_refreshIndex;
    // Refreshes missed while the loop was busy are skipped, not made up in a
    // burst: the next one is the latest that is already due.
    if (next < now) {
        m_refreshIndex = static_cast<uint64_t>((now - m_start) / kRefreshPeriod);
        next = m_start + kRefreshPeriod * m_refreshIndex;
    }
    m_nextRefresh = next;
}

bool MainLoop::limitReached(steady_clock::time_point now) const
{
    if (m_options.frames && m_frameCount >= *m_options.frames)
        return true;
    if (m_options.seconds) {
        std::chrono::duration<double> elapsed = now - m_start;
        if (elapsed.count() >= *m_options.seconds)
            return true;
    }
    return false;
}

int MainLoop::finish()
{
    m_input.cancelAll();
    m_lifecycle.terminate();
    const int status = m_exitStatus.value_or(0);
    if (m_options.snapshotPath.empty())
        return status;
    const bool written = m_presenter.writeSnapshot(m_options.snapshotPath);
    return status != 0 || written ? status : 1;
}

void MainLoop::applicationEvent(std::optional<LifecycleEvent> event)
{
    if (event)
        handleLifecycleEvent(*event);
    else
        stop();
}

bool MainLoop::openURL(const std::string& url)
{
    const bool handled = m_delegate && m_delegate->openURL(url);
    foundation::Transcript::shared().record("app-open-url", { { "url", url }, { "handled", handled } });
    return handled;
}

void MainLoop::shakeDevice(double x, double y, double z)
{
    m_motion.pushUserAcceleration(x, y, z);
}

bool MainLoop::writeScreenSnapshot(const std::string& path)
{
    return m_presenter.writeSnapshot(path);
}

void MainLoop::handleLifecycleEvent(LifecycleEvent event)
{
    if (event == LifecycleEvent::ResignActive || event == LifecycleEvent::EnterBackground)
        m_input.cancelAll();
    m_lifecycle.handle(event);
}

void MainLoop::rotate()
{
    m_screen.rotate();
    std::unique_ptr<gl::FrameSink> output;
    if (m_windowed) {
        // The window keeps a fixed size, so a rotation opens one of the new
        // shape; the old one closes once the new one is up.
        output = gl::createFrameSink(gl::FrameSinkKind::Window, static_cast<int>(m_screen.width()),
            static_cast<int>(m_screen.height()), m_windowTitle);
        if (!output)
            foundation::systemLog("host: cannot reopen the window for the rotation; keeping the old one");
    }
    m_presenter.resizeScreen(m_screen.pixelWidth(), m_screen.pixelHeight(), std::move(output));
    if (m_sdlInput)
        m_sdlInput->setScreenSize(m_screen.width(), m_screen.height());
    // The view layer turns with the screen: its controllers hear of it and
    // its full-screen windows take the new shape.
    const EdgeInsets insets = m_screen.safeAreaInsets();
    ui::rotateInterface({ m_screen.width(), m_screen.height() }, { insets.top, insets.left, insets.bottom, insets.right });
    if (m_rotationHandler)
        m_rotationHandler(m_screen);
}

} // namespace host
