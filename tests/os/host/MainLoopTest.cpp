/*
 * Runs the host's main loop from start to end under different options and checks what it leaves
 * behind: frames fired, lifecycle calls, touches, snapshots and exit status. Most tests fill
 * m_options, call makeLoop, then run(). The loop drives a display link, whose callback runs the
 * test's hook and moves the clock, which in turn makes the next refresh due. The tests near the
 * end add a real window on a dummy display, a stop from a second thread and scripted input.
 */
#include "os/host/MainLoop.h"

#include "HostTestSupport.h"
#include "RecordingDelegate.h"
#include "os/foundation/Clock.h"
#include "os/foundation/Reachability.h"
#include "os/foundation/RunLoop.h"
#include "os/foundation/Sandbox.h"
#include "os/gl/PngCodec.h"
#include "os/media/MotionSource.h"
#include "os/host/DisplayLink.h"
#include "os/host/DisplayRefresh.h"
#include "os/foundation/SystemLog.h"
#include "os/ui/Application.h"
#include "os/ui/Button.h"
#include "os/ui/Label.h"
#include "os/ui/Screen.h"
#include "os/ui/ViewController.h"
#include "os/ui/Window.h"
#include "tests/support/ScopedTempDir.h"

#include <fstream>

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>
#include <vector>

namespace host {
namespace {

using Calls = std::vector<std::string>;
using Frames = std::vector<uint64_t>;

// Every test runs headless on a manual clock. The display link's callback
// moves the clock on by one refresh, so the loop runs as fast as it can while
// seeing exactly the times a real screen would give.
class MainLoopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The clock is set for the whole process, so it must be in place before a test makes its
        // loop, and TearDown has to remove it before m_clock is destroyed.
        foundation::setClock(&m_clock);
        m_options.headless = true;
    }
    void TearDown() override
    {
        // Not joinable when a test never called makeLoop. A thread that is still joinable when its
        // object is destroyed ends the process, hence the join here.
        if (m_watchdog.joinable()) {
            {
                std::lock_guard lock(m_watchdogMutex);
                // Set under the mutex so that the watchdog cannot check the flag, miss the notify
                // and then sleep out its full time.
                m_testDone = true;
            }
            m_watchdogWake.notify_one();
            m_watchdog.join();
        }
        EXPECT_FALSE(m_watchdogFired) << "the loop did not end by itself and was stopped";
        // Drops the link while the loop and the clock its callback uses are still there.
        m_link.reset();
        foundation::setClock(nullptr);
    }

    // A manual clock only moves when the test moves it, so a loop that stops
    // firing the link would wait forever; stop it after a while of real time
    // and fail instead.
    void startWatchdog()
    {
        m_watchdog = std::thread([this] {
            std::unique_lock lock(m_watchdogMutex);
            // The wait gives back the predicate's value, so it is false only if the minute ran out
            // with the test still going. An early or spurious wake-up just waits on.
            if (!m_watchdogWake.wait_for(lock, std::chrono::seconds(60), [this] { return m_testDone; })) {
                m_watchdogFired = true;
                m_loop->stop();
            }
        });
    }

    // Makes the loop and a link on it that records the frame it fired in,
    // runs `onFrame`, then advances the clock by one refresh.
    MainLoop& makeLoop(std::function<void(uint64_t frame)> onFrame = {}, int frameInterval = 1)
    {
        // The loop acts on some options as soon as it is made, such as the home folder and the
        // missing network, so tests fill m_options before calling makeLoop.
        m_loop = std::make_unique<MainLoop>(m_options, "test", m_refresh);
        m_loop->setDelegate(&m_delegate);
        m_link = DisplayLink::create([this, onFrame](DisplayLink& link) {
            // Read before the hook runs. The count goes up after the links have fired, so the
            // first refresh is recorded as frame 0.
            uint64_t frame = m_loop->frameCount();
            m_fired.push_back(frame);
            m_timestamps.push_back(link.timestamp());
            if (onFrame)
                onFrame(frame);
            // Comes after the hook, so the hook still sees the time of its own refresh. Time a
            // hook adds itself is on top of this step.
            m_clock.advance(DisplayLink::kRefreshPeriod);
        });
        EXPECT_TRUE(m_link->setFrameInterval(frameInterval));
        EXPECT_TRUE(m_link->addToRunLoop(m_refresh));
        // Started last because the watchdog's thread reaches for m_loop.
        startWatchdog();
        return *m_loop;
    }

    // Lists the frames from 0 up to but not including `end`: framesUpTo(5) gives 0 to 4, and a
    // step of 2 gives 0, 2, 4. The step must not be 0, or the loop would not end.
    Frames framesUpTo(uint64_t end, uint64_t step = 1)
    {
        Frames frames;
        for (uint64_t i = 0; i < end; i += step)
            frames.push_back(i);
        return frames;
    }

    // Members are destroyed in reverse order, so the link goes before the loop, and the loop
    // before the delegate, refresh and clock it works with. Keep that order when adding members.
    foundation::ManualClock m_clock;
    HostOptions m_options;
    DisplayRefresh m_refresh;
    test::RecordingDelegate m_delegate;
    std::unique_ptr<MainLoop> m_loop;
    std::shared_ptr<DisplayLink> m_link;
    Frames m_fired;
    std::vector<std::chrono::steady_clock::time_point> m_timestamps;
    std::thread m_watchdog;
    std::mutex m_watchdogMutex;
    std::condition_variable m_watchdogWake;
    // Guarded by m_watchdogMutex.
    bool m_testDone = false;
    // Written by the watchdog's thread and read by the test's.
    std::atomic<bool> m_watchdogFired { false };
};

TEST_F(MainLoopTest, EndsCleanlyAfterTheGivenFrames)
{
    m_options.frames = 5;
    // Nothing moves the clock until the first link fires, so frame 0 is due exactly at this time
    // and frame i exactly i refreshes later.
    auto start = m_clock.now();
    MainLoop& loop = makeLoop();
    EXPECT_EQ(loop.run(), 0);
    EXPECT_EQ(m_fired, framesUpTo(5));
    EXPECT_EQ(loop.frameCount(), 5u);
    ASSERT_EQ(m_timestamps.size(), 5u);
    for (size_t i = 0; i < m_timestamps.size(); ++i)
        EXPECT_EQ(m_timestamps[i] - start, DisplayLink::kRefreshPeriod * i) << i;
    // Reaching the frame limit still walks the app down in order: inactive, background, then
    // terminated.
    EXPECT_EQ(m_delegate.calls,
        (Calls { "didFinishLaunching", "didBecomeActive", "willResignActive", "didEnterBackground", "willTerminate" }));
}

TEST_F(MainLoopTest, EndsAfterTheGivenSecondsAndLinksKeepTheirInterval)
{
    m_options.seconds = 0.5;
    // This link must fire on every refresh because it alone moves the clock. Half a second then
    // holds 30 refreshes, of which the slower link below gets 15.
    MainLoop& loop = makeLoop({}, 1);
    // A second link at half the rate sees half the refreshes.
    int halfRate = 0;
    auto slow = DisplayLink::create([&](DisplayLink&) { ++halfRate; });
    ASSERT_TRUE(slow->setFrameInterval(2));
    ASSERT_TRUE(slow->addToRunLoop(m_refresh));
    EXPECT_EQ(loop.run(), 0);
    EXPECT_EQ(loop.frameCount(), 30u);
    EXPECT_EQ(m_fired.size(), 30u);
    EXPECT_EQ(halfRate, 15);
}

TEST_F(MainLoopTest, MissedRefreshesAreSkippedNotBurst)
{
    m_options.frames = 4;
    MainLoop& loop = makeLoop([this](uint64_t frame) {
        if (frame == 1)
            m_clock.advance(DisplayLink::kRefreshPeriod * 3); // a slow frame
    });
    auto start = m_clock.now();
    EXPECT_EQ(loop.run(), 0);
    ASSERT_EQ(m_timestamps.size(), 4u);
    // Frame 1 overran three refreshes: the next frame runs at the latest
    // refresh already due, and the beat stays on the screen's refresh times.
    EXPECT_EQ(m_timestamps[2] - start, DisplayLink::kRefreshPeriod * 5);
    EXPECT_EQ(m_timestamps[3] - start, DisplayLink::kRefreshPeriod * 6);
}

TEST_F(MainLoopTest, AShakeStepHandsOneSampleToTheMotionSourceTheLoopInstalls)
{
    m_options.frames = 6;
    // The step for a frame takes effect before that frame's links fire, so the hook can read the
    // sample in the very frame the script names.
    const auto parsed = parseDriveScript("{\"frame\": 2, \"shake\": [1.05, 0, -0.5]}\n"
                                         "{\"frame\": 4, \"shake\": [0, 2, 0]}\n");
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    m_options.drive = parsed.script;
    std::vector<std::string> samples;
    MainLoop& loop = makeLoop([&](uint64_t frame) {
        media::MotionSource& source = media::motionSource();
        EXPECT_TRUE(source.isAvailable(media::MotionSensor::kUserAcceleration));
        EXPECT_FALSE(source.isAvailable(media::MotionSensor::kAccelerometer));
        // Reading uses the sample up. The hook reads once in each frame, so a sample that lingered
        // would show up again under the next frame's number.
        const media::MotionReading sample = source.read(media::MotionSensor::kUserAcceleration);
        if (sample.x != 0 || sample.y != 0 || sample.z != 0) {
            samples.push_back(std::to_string(frame) + ": " + std::to_string(sample.x) + " " + std::to_string(sample.y)
                + " " + std::to_string(sample.z));
        }
    });
    EXPECT_EQ(loop.run(), 0);
    // Each sample is read once; in between the device lies still.
    EXPECT_EQ(samples, (std::vector<std::string> { "2: 1.050000 0.000000 -0.500000", "4: 0.000000 2.000000 0.000000" }));
    // The link goes first because its callback uses the loop. Destroying the loop takes its motion
    // source away again, which the next check sees as the sensor no longer being available.
    m_link.reset();
    m_loop.reset();
    EXPECT_FALSE(media::motionSource().isAvailable(media::MotionSensor::kUserAcceleration));
    // A shake needs exactly three numbers. Two numbers, or text among them, make the whole script
    // fail to parse.
    EXPECT_FALSE(parseDriveScript("{\"frame\": 1, \"shake\": [1, 2]}\n").ok());
    EXPECT_FALSE(parseDriveScript("{\"frame\": 1, \"shake\": [1, \"a\", 2]}\n").ok());
}

TEST_F(MainLoopTest, MainQueueBlocksAndTimersRunOnTheLoop)
{
    m_options.frames = 6;
    MainLoop& loop = makeLoop();
    std::vector<std::string> ran;
    // Queued before run(), yet it reports 1: the first refresh fires its links and is counted
    // before the queued block gets its turn.
    foundation::RunLoop::main().post([&] { ran.push_back("block at " + std::to_string(loop.frameCount())); });
    foundation::RunLoop::main().postAfter(std::chrono::milliseconds(50), [&] {
        ran.push_back("delayed at " + std::to_string(loop.frameCount()));
    });
    EXPECT_EQ(loop.run(), 0);
    // 50 ms is three refreshes: the delayed block runs once they are done.
    EXPECT_EQ(ran, (std::vector<std::string> { "block at 1", "delayed at 3" }));
}

TEST_F(MainLoopTest, LifecycleEventsCancelTouchesAndHideTheAppFromTheScreen)
{
    m_options.frames = 6;
    std::vector<Touch> touches;
    // The hook has to exist before the loop does, so it reaches the loop through this pointer,
    // which is filled in after makeLoop and before run().
    MainLoop* loopPointer = nullptr;
    MainLoop& loop = makeLoop([&](uint64_t frame) {
        MainLoop& self = *loopPointer;
        if (frame == 0)
            self.input().injectTouch(3, TouchPhase::Began, 10, 20);
        if (frame == 1)
            self.handleLifecycleEvent(LifecycleEvent::ResignActive);
        if (frame == 2) {
            self.handleLifecycleEvent(LifecycleEvent::EnterBackground);
            // One refresh passes in the background, then the window is back.
            foundation::RunLoop::main().post([&] {
                // Links do not fire in the background, so nothing else would move the clock. This
                // step lets refresh 3 pass unseen, and the nested post brings the app back in a
                // later turn of the queue.
                m_clock.advance(DisplayLink::kRefreshPeriod);
                foundation::RunLoop::main().post([&] { self.handleLifecycleEvent(LifecycleEvent::BecomeActive); });
            });
        }
    });
    loopPointer = &loop;
    loop.input().setTouchHandler([&](const TouchList& list) { touches.insert(touches.end(), list.begin(), list.end()); });
    EXPECT_EQ(loop.run(), 0);
    // Frame 3 is missing because it was counted while the app was in the background.
    EXPECT_EQ(m_fired, (Frames { 0, 1, 2, 4, 5 })) << "a link fired while the app was in the background";
    EXPECT_EQ(m_delegate.calls,
        (Calls { "didFinishLaunching", "didBecomeActive", "willResignActive", "didEnterBackground", "willEnterForeground",
            "didBecomeActive", "willResignActive", "didEnterBackground", "willTerminate" }));
    // The touch was never lifted by the test. Resigning active ends it with a cancel that carries
    // the same id and its last position.
    ASSERT_EQ(touches.size(), 2u);
    EXPECT_EQ(touches[0].phase, TouchPhase::Began);
    EXPECT_EQ(touches[1].phase, TouchPhase::Cancelled);
    EXPECT_EQ(touches[1].id, 3);
    EXPECT_EQ(touches[1].x, 10);
    EXPECT_EQ(touches[1].y, 20);
}

TEST_F(MainLoopTest, SnapshotAtExitHoldsTheLastPresentedFrame)
{
    test::ScopedTempDir dir;
    m_options.frames = 5;
    m_options.screenWidth = 4;
    m_options.screenHeight = 2;
    m_options.scale = 1;
    m_options.snapshotPath = dir / "last.png";
    MainLoop* loopPointer = nullptr;
    MainLoop& loop = makeLoop([&](uint64_t frame) {
        // The game draws a frame of its own colour and presents it.
        uint8_t shade = static_cast<uint8_t>(10 * (frame + 1));
        EXPECT_TRUE(loopPointer->presenter().presentFrame(test::solidImage(4, 2, shade, 0, 0)));
    });
    loopPointer = &loop;
    EXPECT_EQ(loop.run(), 0);
    auto snapshot = gl::readPngFile(m_options.snapshotPath);
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->width, 4);
    EXPECT_EQ(snapshot->height, 2);
    // The last of five frames has shade 50, which is 0x32, with full alpha. The point (3, 1) is
    // the far corner of the 4 by 2 picture, so a picture cut short would show here.
    EXPECT_EQ(test::pixelAt(*snapshot, 3, 1), 0x320000ffu);
    EXPECT_EQ(loop.presenter().shownFrameCount(), 5u);
}

TEST_F(MainLoopTest, OnlyAHeadlessRunWithASnapshotWantsPixels)
{
    // Each loop here is a temporary that is gone at the end of its statement, so the second one
    // starts afresh with the snapshot path set. Neither is run.
    EXPECT_FALSE(MainLoop(m_options, "test", m_refresh).presenter().wantsPixels())
        << "no window, no snapshot: frames need no read-back";
    test::ScopedTempDir dir;
    m_options.snapshotPath = dir / "shot.png";
    EXPECT_TRUE(MainLoop(m_options, "test", m_refresh).presenter().wantsPixels());
}

TEST_F(MainLoopTest, SnapshotWithoutAnyFrameFailsTheRun)
{
    test::ScopedTempDir dir;
    m_options.frames = 2;
    m_options.snapshotPath = dir / "never.png";
    MainLoop& loop = makeLoop();
    // No hook presents a picture, so there is nothing to save. The run reports that through its
    // status and leaves no file behind.
    EXPECT_EQ(loop.run(), 1);
    EXPECT_FALSE(std::filesystem::exists(m_options.snapshotPath));
}

TEST_F(MainLoopTest, NetworkComesUpAfterTheGivenFrames)
{
    m_options.frames = 5;
    m_options.noNetwork = true;
    m_options.networkUpAfterFrames = 3;
    std::vector<foundation::ReachabilityFlags> flags;
    // The 99 stands for "no flags set at all", so that case fails the comparison below and does
    // not pass as a network that is down.
    MainLoop& loop = makeLoop([&](uint64_t) { flags.push_back(foundation::ReachabilitySource::shared().currentFlags().value_or(99)); });
    ASSERT_EQ(foundation::ReachabilitySource::shared().currentFlags(), 0u) << "the network must start down";
    EXPECT_EQ(loop.run(), 0);
    const auto up = foundation::kReachabilityReachable;
    // With a limit of 3, frames 0 to 2 see no network and frame 3 is the first to see it up.
    EXPECT_EQ(flags, (std::vector<foundation::ReachabilityFlags> { 0, 0, 0, up, up }));
}

TEST_F(MainLoopTest, SignalEndsTheRunCleanlyAndRestoresTheHandler)
{
    struct sigaction before {};
    ASSERT_EQ(sigaction(SIGTERM, nullptr, &before), 0);
    // No frame limit is set, so the signal is what ends this run. The raise happens on the loop's
    // own thread, and frame 3 still completes, which makes the count 4. Without a handler in
    // place, the default action of SIGTERM would kill the whole test process.
    MainLoop& loop = makeLoop([](uint64_t frame) {
        if (frame == 3)
            std::raise(SIGTERM);
    });
    EXPECT_EQ(loop.run(), 0);
    EXPECT_EQ(loop.frameCount(), 4u);
    ASSERT_FALSE(m_delegate.calls.empty());
    EXPECT_EQ(m_delegate.calls.back(), "willTerminate");
    struct sigaction after {};
    // A null new action only asks for the current one. The loop still exists here, so its handler
    // must be gone by the end of run(), not just once the loop is destroyed.
    ASSERT_EQ(sigaction(SIGTERM, nullptr, &after), 0);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}

TEST_F(MainLoopTest, RotationSwapsTheScreenAndThePresenter)
{
    m_options.safeArea = { 0, 44, 21, 0 };
    MainLoop& loop = makeLoop();
    std::vector<std::pair<double, double>> heard;
    loop.setRotationHandler([&](const ScreenMetrics& screen) { heard.emplace_back(screen.width(), screen.height()); });
    loop.rotate();
    EXPECT_EQ(loop.screen().width(), 375);
    EXPECT_EQ(loop.screen().height(), 812);
    // Each edge moves on by one: left 44 becomes top, bottom 21 becomes left, and the zeros from
    // right and top go to bottom and right.
    EXPECT_EQ(loop.screen().safeAreaInsets(), (EdgeInsets { 44, 21, 0, 0 }));
    // The presenter follows the turned screen at the default scale of 2: 375 and 812 points become
    // 750 and 1624 pixels.
    EXPECT_EQ(loop.presenter().pixelWidth(), 750);
    EXPECT_EQ(loop.presenter().pixelHeight(), 1624);
    EXPECT_EQ(heard, (std::vector<std::pair<double, double>> { { 375, 812 } }));
}

// A root controller that writes down each size it hears of, with the size its
// view had then.
class RotationRecorder final : public ui::ViewController {
public:
    // Stores the size to come beside the size the view still has, which shows whether the call
    // arrives before the view is resized.
    void viewWillTransitionToSize(ui::Size size) override { heard.push_back({ size, view()->bounds().size }); }
    std::vector<std::pair<ui::Size, ui::Size>> heard;
};

TEST_F(MainLoopTest, RotationReachesEachShownRootControllerWithTheSidesSwapped)
{
    ui::Screen& screen = ui::Screen::mainScreen();
    // The main screen is shared by the whole process, so its size and insets are kept here and put
    // back at the end.
    const ui::Size screenBefore = screen.bounds().size;
    const ui::EdgeInsets insetsBefore = screen.safeAreaInsets();
    MainLoop& loop = makeLoop();
    // The app sets the view layer's screen from the host's, as the player
    // does.
    screen.setBounds({ loop.screen().width(), loop.screen().height() });
    ui::Application::shared().setStatusBarOrientation(ui::InterfaceOrientation::LandscapeRight);
    auto game = std::make_shared<RotationRecorder>();
    auto gameWindow = std::make_shared<ui::Window>();
    gameWindow->setRootViewController(game);
    gameWindow->makeKeyAndVisible();
    auto ball = std::make_shared<RotationRecorder>();
    // A window smaller than the screen. Its controller still hears of the turn, but with its own
    // unchanged size, and its frame stays as it was.
    auto ballWindow = std::make_shared<ui::Window>(ui::Rect(0, 0, 60, 60));
    ballWindow->setRootViewController(ball);
    ballWindow->setHidden(false);
    auto hidden = std::make_shared<RotationRecorder>();
    // Never shown, so its controller must hear nothing.
    auto hiddenWindow = std::make_shared<ui::Window>();
    hiddenWindow->setRootViewController(hidden);

    loop.rotate();
    using Heard = std::vector<std::pair<ui::Size, ui::Size>>;
    // The new size comes first. The view was still 812 by 375 when the call came and has the new
    // size only after rotate() returns.
    EXPECT_EQ(game->heard, (Heard { { { 375, 812 }, { 812, 375 } } }));
    EXPECT_EQ(ball->heard, (Heard { { { 60, 60 }, { 60, 60 } } }));
    EXPECT_TRUE(hidden->heard.empty());
    EXPECT_EQ(ui::Application::shared().statusBarOrientation(), ui::InterfaceOrientation::Portrait);
    EXPECT_EQ(screen.bounds(), ui::Rect(0, 0, 375, 812));
    EXPECT_EQ(game->view()->bounds().size, (ui::Size { 375, 812 }));
    EXPECT_EQ(ballWindow->frame(), ui::Rect(0, 0, 60, 60));

    loop.rotate();
    EXPECT_EQ(game->heard.back(), (std::pair<ui::Size, ui::Size> { { 812, 375 }, { 375, 812 } }));
    EXPECT_EQ(static_cast<int>(ui::Application::shared().statusBarOrientation()), 4);

    // Hides both windows again so that they do not stay on show in the shared application for
    // later tests.
    gameWindow->setHidden(true);
    ballWindow->setHidden(true);
    screen.setBounds(screenBefore);
    screen.setSafeAreaInsets(insetsBefore);
    ui::Application::shared().setStatusBarOrientation(ui::InterfaceOrientation::Portrait);
}

TEST_F(MainLoopTest, HeadlessRunUsesNoSdlAndMovesTheSandbox)
{
    test::ScopedTempDir dir;
    m_options.frames = 2;
    m_options.home = dir / "home";
    MainLoop& loop = makeLoop();
    EXPECT_EQ(foundation::homeDirectory(), m_options.home);
    EXPECT_EQ(loop.run(), 0);
    EXPECT_FALSE(loop.hasWindow());
    // Passing 0 asks for all of SDL's subsystems at once. SDL's state belongs to the process, so a
    // test that ran earlier and left SDL initialised would fail this one too.
    EXPECT_EQ(SDL_WasInit(0), 0u) << "a headless run initialised SDL";
    foundation::setHomeDirectory("");
}

// Sets an environment variable for a scope and puts the old value back.
class ScopedEnv {
public:
    // Copies the old value, since the pointer from getenv may stop being valid once the variable
    // changes. A null `value` removes the variable. The name is kept as a bare pointer and must
    // outlive the object, as a string literal does.
    ScopedEnv(const char* name, const char* value)
        : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    ~ScopedEnv() { m_old ? ::setenv(m_name, m_old->c_str(), 1) : ::unsetenv(m_name); }

private:
    const char* m_name;
    // Empty when the variable did not exist, so the destructor removes it again and does not set
    // it to an empty text.
    std::optional<std::string> m_old;
};

TEST_F(MainLoopTest, WindowPathRunsOnSdlsDummyDisplay)
{
    // SDL's dummy video driver stands in for a display on machines without one.
    ScopedEnv driver("SDL_VIDEODRIVER", "dummy");
    // Keeps a display that is already set and falls back to ":0" otherwise. These guards must come
    // before makeLoop, because the window is opened while the loop is made, not in run().
    ScopedEnv display("DISPLAY", std::getenv("DISPLAY") ? std::getenv("DISPLAY") : ":0");
    ScopedEnv headless("OSTREL_HEADLESS", nullptr);
    test::ScopedTempDir dir;
    m_options.headless = false;
    m_options.frames = 4;
    m_options.screenWidth = 8;
    m_options.screenHeight = 4;
    m_options.scale = 1;
    m_options.snapshotPath = dir / "window.png";
    MainLoop* loopPointer = nullptr;
    MainLoop& loop = makeLoop([&](uint64_t frame) {
        MainLoop& self = *loopPointer;
        if (frame == 1)
            self.rotate(); // reopens the window in the new shape
        // Takes the size from the screen on each frame, so from frame 1 on the pictures are 4 by 8
        // instead of 8 by 4.
        EXPECT_TRUE(self.presenter().presentFrame(
            test::solidImage(self.screen().pixelWidth(), self.screen().pixelHeight(), 0, 200, 0)));
    });
    loopPointer = &loop;
    ASSERT_TRUE(loop.hasWindow());
    EXPECT_EQ(loop.run(), 0);
    auto snapshot = gl::readPngFile(m_options.snapshotPath);
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->width, 4);
    EXPECT_EQ(snapshot->height, 8);
    // The far corner of the turned picture. The green of 200 is 0xc8.
    EXPECT_EQ(test::pixelAt(*snapshot, 3, 7), 0x00c800ffu);
}

TEST_F(MainLoopTest, StopFromAnotherThreadEndsARealTimeRun)
{
    // Takes the manual clock away so that the loop waits in real time. This test does not use
    // makeLoop, so it has neither a clock-moving link nor a watchdog.
    foundation::setClock(nullptr);
    MainLoop loop(m_options, "test", m_refresh);
    // The stop comes once the loop has shown a frame, however long that takes.
    std::mutex mutex;
    std::condition_variable framed;
    bool firstFrame = false;
    m_link = DisplayLink::create([&](DisplayLink&) {
        std::lock_guard lock(mutex);
        firstFrame = true;
        framed.notify_all();
    });
    ASSERT_TRUE(m_link->addToRunLoop(m_refresh));
    std::thread stopper([&] {
        {
            std::unique_lock lock(mutex);
            // The predicate covers a frame that came before this wait began. If none comes in 30
            // seconds the loop is stopped anyway, so the test ends and fails on firstFrame below.
            framed.wait_for(lock, std::chrono::seconds(30), [&] { return firstFrame; });
        }
        loop.stop();
    });
    EXPECT_EQ(loop.run(), 0);
    stopper.join();
    // Read without the lock: the run is over and the stopper has been joined.
    EXPECT_TRUE(firstFrame);
    EXPECT_GE(loop.frameCount(), 1u);
}

TEST_F(MainLoopTest, TerminateRequestEndsTheRunWithItsStatusAfterTheLifecyclesTerminate)
{
    m_options.frames = 100;
    MainLoop& loop = makeLoop([](uint64_t frame) {
        if (frame == 3)
            ui::Application::shared().terminate(0);
    });
    EXPECT_EQ(loop.run(), 0);
    // Asked for in frame 3, so frames 0 to 3 count. The limit of 100 is there only in case the
    // request is ignored.
    EXPECT_EQ(loop.frameCount(), 4u) << "the loop ends after the turn that asked";
    EXPECT_TRUE(loop.lifecycle().isTerminated());
    EXPECT_EQ(m_delegate.calls.back(), "willTerminate");
}

// A window with a button that, once tapped, shows "Done" a few refreshes
// later, for drive scripts to find and wait for.
struct DrivenScreen {
    DrivenScreen()
    {
        window->addSubview(button);
        button->setTitle("Go");
        // Both callbacks hold a bare `this`, so the object must stay where it is and outlive the
        // run that may still fire the delayed block.
        button->addTouchUpInsideAction([this](ui::Button&) {
            foundation::RunLoop::main().postAfter(std::chrono::milliseconds(100), [this] { label->setText("Done"); });
        });
        window->addSubview(label);
        window->makeKeyAndVisible();
    }

    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(ui::Rect(0, 0, 200, 100));
    std::shared_ptr<ui::Button> button = std::make_shared<ui::Button>(ui::Rect(0, 0, 100, 40));
    std::shared_ptr<ui::Label> label = std::make_shared<ui::Label>(ui::Rect(0, 50, 100, 40));
};

TEST_F(MainLoopTest, DriveScriptTapsByTextWaitsDumpsAndDrivesTheApp)
{
    testsupport::ScopedTempDir folder;
    const std::string dump = folder.path() + "/tree.json";
    const DriveScriptParse parsed = parseDriveScript(
        "{\"frame\": 1, \"tap\": {\"text\": \"Go\"}}\n"
        "{\"frame\": 2, \"wait\": {\"text\": \"Done\", \"frames\": 60}}\n"
        "{\"frame\": 3, \"app\": \"background\"}\n"
        "{\"frame\": 3, \"app\": \"foreground\"}\n"
        "{\"frame\": 3, \"open-url\": \"demo://back?x=1\"}\n"
        "{\"frame\": 3, \"dump\": \""
        + dump + "\"}\n"
                 "{\"frame\": 3, \"app\": \"terminate\"}\n");
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    m_options.drive = parsed.script;
    // A backstop: the script's terminate step should end the run long before it.
    m_options.frames = 600;
    DrivenScreen screen;
    // Made after the screen, whose window must be there when the script looks for "Go".
    MainLoop& loop = makeLoop();
    EXPECT_EQ(loop.run(), 0);

    // The steps after the wait held until "Done" showed, 100 ms (six
    // refreshes) after the tap at refresh 1, and then ran at once.
    EXPECT_GE(loop.frameCount(), 7u);
    EXPECT_LT(loop.frameCount(), 10u);
    // The foreground step is followed by terminate in the same go, before the app becomes active
    // again. That is why no second didBecomeActive appears and why the final shutdown has no
    // willResignActive.
    EXPECT_EQ(m_delegate.calls, (Calls { "didFinishLaunching", "didBecomeActive", "willResignActive",
                                    "didEnterBackground", "willEnterForeground", "openURL demo://back?x=1",
                                    "didEnterBackground", "willTerminate" }));
    std::ifstream file(dump);
    // The last argument turns exceptions off, so a missing or broken file gives a value that is
    // not an array and fails the check below.
    const nlohmann::json tree = nlohmann::json::parse(file, nullptr, false);
    ASSERT_TRUE(tree.is_array());
    // dump() without arguments writes no spaces, which is what the searched text relies on.
    EXPECT_NE(tree.dump().find("\"text\":\"Done\""), std::string::npos) << tree.dump();
}

TEST_F(MainLoopTest, WaitThatRunsOutEndsTheRunWithStatusThreeNamingItsLine)
{
    const DriveScriptParse parsed = parseDriveScript(
        "{\"frame\": 0, \"type\": \"a\"}\n"
        "{\"frame\": 1, \"wait\": {\"text\": \"Never\", \"frames\": 5}}\n"
        "{\"frame\": 2, \"app\": \"background\"}\n");
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    m_options.drive = parsed.script;
    m_options.frames = 100;
    // Has to exist before the run to catch the message the loop logs.
    foundation::SystemLogCapture log;
    MainLoop& loop = makeLoop();
    EXPECT_EQ(loop.run(), MainLoop::kDriveFailedStatus);
    EXPECT_EQ(loop.frameCount(), 6u);
    EXPECT_TRUE(log.contains("line 2: waited 5 frames for \"Never\" in vain"));
    // The step after the wait never ran.
    EXPECT_EQ(std::count(m_delegate.calls.begin(), m_delegate.calls.end(), "didEnterBackground"), 1)
        << "only the end of the run enters the background";
}

} // namespace
} // namespace host
