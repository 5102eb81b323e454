/*
 * Drives the script-side `NativeVideo` object and checks the player screen, the events its
 * listeners hear and the values its properties give back. The fixture starts a runtime, makes one
 * video `v` that logs its events, and writes a short clip into the test's own folder. A load
 * finishes asynchronously, so tests wait on the main run loop for the item's status before they
 * look at events. From then on playback time moves only when play() advances the manual clock.
 * Native checks go through video(), which unwraps `v`, so that what scripts see can be compared
 * with the player and window behind it.
 */
#include "engine/media/NativeVideo.h"

#include "engine/media/OstrelAVPlayerViewController.h"
#include "engine/media/VideoViewHolder.h"
#include "engine/runtime/NativeContextTestFixture.h"
#include "engine/runtime/NativeVideoBinding.h"
#include "engine/script/ScriptBinding.h"
#include "os/foundation/Clock.h"
#include "os/media/Player.h"
#include "os/ui/Application.h"
#include "os/ui/Button.h"
#include "os/ui/Screen.h"
#include "os/ui/Window.h"
#include "support/TestVideo.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

namespace ostrel::testing {
namespace {

using namespace std::chrono_literals;

// The times the tests pass to play() are chosen around this length: 300 ms and 500 ms stop short
// of the end, 1200 ms passes it. Change them together.
constexpr double kVideoSeconds = 1.0;

// Scripts drive "NativeVideo" in a running runtime on a manual clock; every
// event a listener hears is logged in `events`.
class NativeVideoTest : public NativeContextTest {
protected:
    // The manual clock goes in before the context starts, so the runtime starts on test time. Mode
    // 0 makes startContext() leave the "runtime.mode" option unset.
    void SetUp() override
    {
        NativeContextTest::SetUp();
        foundation::setClock(&clock);
        startContext(0);
        eval(R"(
            var events = [];
            var v = new ostrel_native.NativeVideo();
            ['canplay', 'ended', 'error', 'waiting'].forEach(function (type) {
                v.addEventListener(type, function () { events.push(type); });
            });
            function take() { var e = events.join(' '); events = []; return e; }
        )");
        videoPath = (home.path() / "clip.mkv").string();
        testsupport::TestVideoOptions options;
        options.framesPerSecond = 10;
        // 1.0 s at 10 frames per second gives 10 frames.
        options.frameCount = static_cast<int>(kVideoSeconds * options.framesPerSecond);
        // A fatal failure in SetUp makes gtest skip the test body but still run TearDown, so
        // without an encoder each test fails here with this message.
        ASSERT_TRUE(testsupport::writeTestVideo(videoPath, options)) << "no video encoder here";
    }

    // The context goes first, while the manual clock is still installed, and the queue is drained
    // so that work left by the teardown runs on that clock too. The clock must be uninstalled
    // before the fixture is destroyed, because the global setting points at its `clock` member.
    // The media volume is shared by the whole process, so it is put back for the tests that
    // follow.
    void TearDown() override
    {
        context.reset();
        drainMainQueue();
        foundation::setClock(nullptr);
        media::MediaVolume::shared().setVolume(1);
        NativeContextTest::TearDown();
    }

    // Looks up the script's `v` on each call. The reference belongs to the script object, so don't
    // keep it past context.reset().
    NativeVideo& video()
    {
        ScriptValue value = context->scriptEngine()->evaluate("v", "test.js");
        NativeVideo* native = kNativeVideoClass.nativeAs<NativeVideo>(context->scriptEngine()->globalContext(), value.raw());
        EXPECT_NE(native, nullptr);
        return *native;
    }

    // Reading empties the log, so each call gives just the events heard since the last one, joined
    // by spaces; "" means none.
    std::string events() { return eval("take()"); }

    // Runs the main run loop until the item has opened its file (on a
    // worker) and told its observers.
    void waitForStatus()
    {
        const std::shared_ptr<media::PlayerItem> item = video().holder().item();
        ASSERT_NE(item, nullptr);
        // A file that fails to open also leaves the Unknown status, so the error tests can use the
        // same wait.
        foundation::RunLoop::main().runUntil([&] { return item->status() != media::PlayerItemStatus::Unknown; }, 30s);
        drainMainQueue();
    }

    // Moves the clock on in frame-sized steps, running what becomes due.
    void play(std::chrono::milliseconds time)
    {
        // The time is rounded up to whole steps: play(500ms) takes 32 steps and moves the clock
        // 512 ms.
        for (auto done = 0ms; done < time; done += 16ms) {
            clock.advance(16ms);
            drainMainQueue();
        }
    }

    // The path is pasted into a single-quoted script string, so it must hold no quote or
    // backslash.
    void loadAndWait(const std::string& path)
    {
        eval("v.src = '" + path + "'; v.load();");
        waitForStatus();
    }

    // The player screen's window while it is presented, else null.
    ui::Window* screenWindow()
    {
        const auto& controller = video().holder().controller();
        return controller->presentingViewController() ? controller->view()->window() : nullptr;
    }

    foundation::ManualClock clock;
    std::string videoPath;
};

TEST_F(NativeVideoTest, PlaysFullScreenOverTheGameAndEndsOnce)
{
    EXPECT_EQ(eval("String(v.src) + ' ' + v.duration"), "null 0") << "no source and no duration before a load";
    eval("v.src = '" + videoPath + "'; v.play();");
    EXPECT_EQ(video().holder().player(), nullptr) << "no player before the first load";

    // The load cannot finish inside this script, since its result arrives through the main run
    // loop; the play() right after it therefore comes before "canplay".
    eval("v.load(); v.play();");
    EXPECT_EQ(screenWindow(), nullptr) << "play before canplay does nothing";
    waitForStatus();
    EXPECT_EQ(events(), "canplay");
    // The tolerance is half of one frame, which lasts 0.1 s at 10 frames per second.
    EXPECT_NEAR(std::stod(eval("v.duration")), kVideoSeconds, 0.05);

    eval("v.width = 7; v.height = 3; v.play();");
    ui::Window* window = screenWindow();
    ASSERT_NE(window, nullptr) << "the player screen is presented";
    EXPECT_EQ(video().holder().controller()->modalPresentationStyle(), ui::ModalPresentationStyle::FullScreen);
    EXPECT_EQ(window->frame(), ui::Screen::mainScreen().bounds()) << "full screen whatever width and height say";
    EXPECT_FALSE(window->isHidden());
    // Hidden windows are passed over; each visible one must lie at a strictly lower level, as an
    // equal level would not prove the order.
    for (const std::shared_ptr<ui::Window>& other : ui::Application::shared().windows()) {
        if (other.get() != window && !other->isHidden()) {
            EXPECT_LT(other->windowLevel(), window->windowLevel()) << "the screen lies over every window";
        }
    }
    EXPECT_EQ(video().holder().player()->rate(), 1.0f);

    // This moves the clock 512 ms, about halfway through the clip. The next call adds 1008 ms and
    // passes the end at one second.
    play(500ms);
    EXPECT_EQ(events(), "");
    EXPECT_GT(std::stod(eval("v.currentTime")), 0.4);
    play(1000ms);
    EXPECT_EQ(events(), "ended");
    play(500ms);
    EXPECT_EQ(events(), "") << "the end is reported once; \"waiting\" is never called";

    video().holder().controller()->dismissViewController(false);
    EXPECT_EQ(screenWindow(), nullptr);
    EXPECT_EQ(events(), "") << "closing the screen after the end reports nothing more";
}

TEST_F(NativeVideoTest, ClosingTheScreenBeforeTheEndEndsTheVideoOnce)
{
    loadAndWait(videoPath);
    ASSERT_EQ(events(), "canplay");
    eval("v.play();");
    play(300ms);
    ASSERT_NE(screenWindow(), nullptr);

    auto done = std::dynamic_pointer_cast<ui::Button>(video().holder().controller()->doneButton());
    ASSERT_NE(done, nullptr);
    done->sendTouchUpInside();
    EXPECT_EQ(screenWindow(), nullptr) << "the Done button closes the screen";
    EXPECT_EQ(events(), "ended");
    // About 0.7 s of the clip was left, so a player still running behind the closed screen would
    // reach its end within this time and log a second "ended".
    play(1500ms);
    EXPECT_EQ(events(), "") << "the closed video does not end a second time";

    // A later play starts again from the beginning and can end again.
    eval("v.play();");
    EXPECT_NE(screenWindow(), nullptr);
    EXPECT_LT(std::stod(eval("v.currentTime")), 0.05);
    // Exactly 75 steps, 1200 ms, which passes the one-second end only because playback restarted
    // near zero.
    play(1200ms);
    EXPECT_EQ(events(), "ended");
}

TEST_F(NativeVideoTest, AFileThatDoesNotPlayFiresError)
{
    const std::filesystem::path folder = home.path() / "folder.mp4";
    std::filesystem::create_directories(folder);
    const std::filesystem::path text = home.path() / "notes.mp4";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // load opens it.
    std::ofstream(text) << "not a video";
    const std::string rows[] = { (home.path() / "missing.mp4").string(), folder.string(), text.string() };
    for (const std::string& path : rows) {
        loadAndWait(path);
        EXPECT_EQ(events(), "error") << path;
        eval("v.play();");
        EXPECT_EQ(screenWindow(), nullptr) << path;
    }
}

TEST_F(NativeVideoTest, ListenersAreKeptPerKnownTypeAndOnce)
{
    // A second object is used because `v` already has listeners from SetUp. "play" is not a known
    // type and 'no function' is not callable; neither is kept.
    eval("var w = new ostrel_native.NativeVideo(); var heard = 0; function f() { heard++; }"
         "w.addEventListener('canplay', f); w.addEventListener('canplay', f);"
         "w.addEventListener('waiting', f); w.addEventListener('play', f); w.addEventListener('ended', 'no function');");
    ScriptValue value = context->scriptEngine()->evaluate("w", "test.js");
    NativeVideo* w = kNativeVideoClass.nativeAs<NativeVideo>(context->scriptEngine()->globalContext(), value.raw());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->listenerCount(NativeVideo::kEventCanplay), 1u) << "the same listener twice is kept once";
    EXPECT_EQ(w->listenerCount(NativeVideo::kEventWaiting), 1u);
    EXPECT_EQ(w->listenerCount(NativeVideo::kEventEnded), 0u);
    EXPECT_EQ(w->listenerCount(NativeVideo::kEventError), 0u);
    // Fires the event directly, without a file. `f` also listens for "waiting", so a count of 1
    // shows both that the duplicate was dropped and that the other type stayed silent.
    w->onCanPlay();
    EXPECT_EQ(eval("heard"), "1");
    eval("w.removeEventListener('canplay', f);");
    EXPECT_EQ(w->listenerCount(NativeVideo::kEventCanplay), 0u);
}

TEST_F(NativeVideoTest, PropertiesConvertWhatScriptsWrite)
{
    struct Row {
        const char* write;
        const char* read;
        const char* expected;
    };
    // Numbers for width and height become 32-bit integers: 3.9 is cut to 3, text that is no number
    // gives 0, and 4294967297, which is 2^32 + 1, wraps to 1. Writing `undefined` to src stores
    // the text "undefined", and a write to duration has no effect.
    const Row rows[] = {
        { "v.volume = 0.25", "v.volume", "0.25" },
        { "v.volume = NaN", "v.volume", "0" },
        { "v.width = 3.9", "v.width", "3" },
        { "v.height = 'tall'", "v.height", "0" },
        { "v.width = 4294967297", "v.width", "1" },
        { "v.currentTime = NaN", "v.currentTime", "0" },
        { "v.src = 'a.mp4'", "v.src", "a.mp4" },
        { "v.src = undefined", "typeof v.src + ' ' + v.src", "string undefined" },
        { "v.duration = 9", "v.duration", "0" },
    };
    for (const Row& row : rows) {
        eval(row.write);
        EXPECT_EQ(eval(row.read), row.expected) << row.write;
    }
    eval("v.volume = 0.5");
    EXPECT_EQ(media::MediaVolume::shared().volume(), 0.5f) << "the volume is the device's media volume";
}

TEST_F(NativeVideoTest, StoppingTheRuntimeClosesTheScreen)
{
    loadAndWait(videoPath);
    eval("v.play();");
    ASSERT_NE(screenWindow(), nullptr);
    // A weak pointer, so that the test itself does not keep the controller alive and expired() can
    // show that its last owner let go.
    std::weak_ptr<OstrelAVPlayerViewController> controller = video().holder().controller();
    context.reset();
    drainMainQueue();
    for (const std::shared_ptr<ui::Window>& window : ui::Application::shared().windows())
        EXPECT_TRUE(window->isHidden()) << "no player screen is left over the game";
    EXPECT_TRUE(controller.expired());
}

} // namespace
} // namespace ostrel::testing
