#pragma once

#include "os/host/ApplicationLifecycle.h"
#include "os/host/DriveScript.h"
#include "os/host/FramePresenter.h"
#include "os/host/HostOptions.h"
#include "os/host/ScreenMetrics.h"
#include "os/host/TouchInput.h"
#include "os/media/MotionSource.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace host {

class DesktopURLOpener;
class DisplayRefresh;
class ProgramLauncher;
class SdlInput;

// The program's main loop, standing in for the system's application main: on
// the main thread it runs the main run loop (blocks, delayed blocks, timers),
// refreshes the screen 60 times a second on the process clock (firing the
// display links and showing the presented frame), pumps the window's events
// when there is a window, and drives the app's lifecycle.
//
// A program wires it like this: parse the options, make the loop, register the
// delegate, touch and text handlers, give the GL layer `&presenter()` as the
// sink of its screen drawable, add a display link for the game's frames, and
// return run()'s exit code from main.
//
// Thread: made, run and destroyed on the main run loop's thread; stop() from
// any thread.
class MainLoop final : private DriveHost {
public:
    // Applies the shared options that act at start (sandbox home, network
    // state) and opens the window when one is wanted and a display is
    // present; otherwise (or when the window cannot be opened) runs headless
    // with no SDL at all. In a window, the URLs the app opens go to the
    // desktop (DesktopURLOpener); headless they are only recorded. Installs a
    // scripted motion source that the drive script's shakes feed. `options` must have passed parseHostOptions. The
    // loop fires the main screen's display refresh.
    explicit MainLoop(const HostOptions& options, std::string windowTitle = "Ostrel");
    // The same, firing `refresh` (not owned; it must outlive the loop) instead:
    // for tests that keep their display links apart.
    MainLoop(const HostOptions& options, std::string windowTitle, DisplayRefresh& refresh);
    ~MainLoop();
    MainLoop(const MainLoop&) = delete;
    MainLoop& operator=(const MainLoop&) = delete;

    // Launches the app (did finish launching, did become active), loops until
    // the frame or time limit, stop(), a quit from the window, SIGINT or
    // SIGTERM, the app's terminate request (ui::Application::terminate) or
    // a drive script's end of run or failure, then terminates the app
    // (resigning active and entering the background first) and writes the
    // snapshot when one was asked for. Returns the exit code: the status
    // the app asked to terminate with; 3 when a drive step failed (a wait
    // ran out, with the line named in the system log); else 0, or 1 when
    // the snapshot could not be written. Call once.
    int run();
    // Ends run() after its current turn. Any thread.
    void stop();
    // Ends run() after its current turn with that exit status. Main thread.
    void stopWithStatus(int status);

    // The exit status of a failed drive step.
    static constexpr int kDriveFailedStatus = 3;

    // Turns the screen a quarter (width and height swap): the presenter and
    // the window follow, then the view layer (ui::rotateInterface: the root
    // controllers' viewWillTransitionToSize, the main screen, the status
    // bar's orientation, full-screen windows), then the rotation handler
    // hears of it.
    void rotate();
    void setRotationHandler(std::function<void(const ScreenMetrics&)> handler) { m_rotationHandler = std::move(handler); }

    // The delegate is not owned and must outlive run().
    void setDelegate(ApplicationDelegate* delegate)
    {
        m_delegate = delegate;
        m_lifecycle.setDelegate(delegate);
    }
    // A focus or minimise change (from the window, or injected): touches in
    // progress are cancelled when the app resigns active, then the lifecycle
    // moves. Terminate ends the run after this turn.
    void handleLifecycleEvent(LifecycleEvent event);
    const ApplicationLifecycle& lifecycle() const { return m_lifecycle; }

    const HostOptions& options() const { return m_options; }
    const ScreenMetrics& screen() const { return m_screen; }
    FramePresenter& presenter() { return m_presenter; }
    TouchInput& input() override { return m_input; }
    bool hasWindow() const { return m_windowed; }
    // Screen refreshes since run() began.
    uint64_t frameCount() const { return m_frameCount; }

private:
    // DriveHost.
    void applicationEvent(std::optional<LifecycleEvent> event) override;
    bool openURL(const std::string& url) override;
    bool writeScreenSnapshot(const std::string& path) override;
    void shakeDevice(double x, double y, double z) override;

    std::unique_ptr<gl::FrameSink> openOutput();
    void applyStartOptions();
    void turn();
    void refresh(std::chrono::steady_clock::time_point timestamp);
    void scheduleNextRefresh(std::chrono::steady_clock::time_point now);
    bool limitReached(std::chrono::steady_clock::time_point now) const;
    int finish();

    HostOptions m_options;
    std::string m_windowTitle;
    DisplayRefresh& m_displayRefresh;
    ScreenMetrics m_screen;
    FramePresenter m_presenter;
    TouchInput m_input;
    ApplicationLifecycle m_lifecycle;
    std::unique_ptr<SdlInput> m_sdlInput;
    std::unique_ptr<ProgramLauncher> m_programLauncher;
    std::unique_ptr<DesktopURLOpener> m_urlOpener;
    DriveScriptRunner m_drive;
    // The device's motion as the drive script moves it; installed as the
    // process's motion source for the life of the loop.
    media::MotionSourceScripted m_motion;
    ApplicationDelegate* m_delegate = nullptr;
    std::optional<int> m_exitStatus;
    std::function<void(const ScreenMetrics&)> m_rotationHandler;
    bool m_windowed = false;
    std::atomic<bool> m_stopRequested { false };
    std::chrono::steady_clock::time_point m_start {};
    std::chrono::steady_clock::time_point m_nextRefresh {};
    uint64_t m_refreshIndex = 0;
    uint64_t m_frameCount = 0;
};

} // namespace host
