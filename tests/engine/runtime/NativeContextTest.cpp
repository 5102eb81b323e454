/*
 * Follows the runtime context through its life: start, state reports to the host, launch of the
 * built-in scripts, stop, restart and destruction. Tests start a context through the fixture,
 * drive it with tick(), and read its state, its services, the recorded host events and the log.
 * Taking the host events also empties them, so a check sees what came since the last one. The
 * current context, the external interface's runtime and the options are global, so tests that loop
 * over cases clear the options and destroy the context before the next case starts.
 */
#include "engine/runtime/NativeContextTestFixture.h"

#include "engine/base/AsyncTaskSystem.h"
#include "engine/base/StageMetrics.h"
#include "engine/input/Sensors.h"
#include "os/media/MotionSource.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <functional>

namespace ostrel::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// One tick in which a picture reaches the screen context.
bool tickWithNewFrame(NativeContext& context)
{
    // The flag has to be set before the tick, which looks at it to tell whether a picture was
    // shown.
    context.screenContext()->setNewFrame(true);
    return context.tick(0.016f);
}

// One runtime mode, the state expected right after start, and whether the start creates the user
// and subpacks folders.
struct ModeCase {
    int mode;
    int stateAfterStart;
    bool rootsCreated;
};

TEST_F(NativeContextTest, StateReportsStartingThenRunningOnceInEveryMode)
{
    // Mode 0 is still in state 0 after the start because the page has yet to report itself; modes
    // 1 and 2 are in state 2 at once.
    for (const ModeCase& row : { ModeCase { 0, 0, false }, ModeCase { 1, 2, true }, ModeCase { 2, 2, true } }) {
        SCOPED_TRACE("mode " + std::to_string(row.mode));
        clearOptions();
        // Removed so that folders found below were made by this row's start and not by an earlier
        // one.
        std::filesystem::remove_all(home.path() / "work");
        hostEvents.clear();
        startContext(row.mode);
        EXPECT_EQ(context->getRuntimeMode(), row.mode);
        EXPECT_EQ(context->getState(), row.stateAfterStart);
        EXPECT_EQ(NativeContext::current(), context.get());
        EXPECT_EQ(ExternalInterface::runtime(), context.get());
        EXPECT_EQ(std::filesystem::is_directory(home.path() / "work" / "user"), row.rootsCreated);
        EXPECT_EQ(std::filesystem::is_directory(home.path() / "work" / "subpacks"), row.rootsCreated);

        // Frames before any picture change nothing.
        EXPECT_TRUE(context->tick(0.016f));
        if (row.mode == 0) {
            EXPECT_THAT(takeHostEvents(), IsEmpty());
            // The DOM host reports the parsed entry page this way.
            context->setState(NativeContext::kStateStarting);
        }
        // One report in each of the three modes: modes 1 and 2 sent it during the start, mode 0
        // through the call above.
        EXPECT_THAT(takeHostEvents(), ElementsAre(kStarting));

        // The first picture moves the state from starting to running. The second must not report
        // it again, so a single running event is expected for both ticks.
        tickWithNewFrame(*context);
        EXPECT_EQ(context->getState(), NativeContext::kStateRunning);
        tickWithNewFrame(*context);
        EXPECT_THAT(takeHostEvents(), ElementsAre(kRunning));

        // Clearing the options and destroying the context keeps this row's mode and global pointer
        // from reaching the next row.
        context->stop(NativeContext::OptionsOnStop::kClear);
        context.reset();
        EXPECT_EQ(NativeContext::current(), nullptr);
    }
}

TEST_F(NativeContextTest, ModeZeroWithoutEntryPageKeepsTickingSilently)
{
    startContext(0);
    // Pictures alone do not lead to running: without the starting state before it, the state stays
    // created. The frames are counted all the same.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(tickWithNewFrame(*context));
    EXPECT_EQ(context->getState(), NativeContext::kStateCreated);
    EXPECT_EQ(context->frameNumber(), 3u);
    EXPECT_THAT(takeHostEvents(), IsEmpty());
}

TEST_F(NativeContextTest, LoadErrorIsReportedToTheHost)
{
    startContext(0);
    // The details are passed on with the kind of error put in front, and the numeric code 404
    // reaches the host as the text "404".
    context->setState(NativeContext::kStateLoadError, R"({"url":"http://h/index.html","code":404})");
    EXPECT_EQ(context->getState(), NativeContext::kStateLoadError);
    EXPECT_THAT(takeHostEvents(), ElementsAre(R"(error {"error":"load","url":"http://h/index.html","code":"404"})"));
}

TEST_F(NativeContextTest, StartFailsCleanlyWithoutScreenContext)
{
    // Built by hand, because this test needs a factory that yields no GL context.
    context = std::make_unique<iOSNativeContext>([] { return std::unique_ptr<GLContext>(); });
    EXPECT_FALSE(context->start());
    EXPECT_EQ(context->getState(), NativeContext::kStateCreated);
    EXPECT_FALSE(context->isStarted());
    // A failed start leaves no half-made services behind, and the context is not published to the
    // external interface.
    EXPECT_EQ(context->scriptEngine(), nullptr);
    EXPECT_EQ(context->taskSystem(), nullptr);
    EXPECT_EQ(context->network(), nullptr);
    EXPECT_EQ(context->scriptThreadQueue(), nullptr);
    EXPECT_EQ(ExternalInterface::runtime(), nullptr);
    EXPECT_TRUE(log.contains("the runtime cannot start"));
    // A tick of the unstarted context still presents and touches nothing.
    EXPECT_TRUE(context->tick(0.016f));
    context.reset();
    EXPECT_EQ(NativeContext::current(), nullptr);
}

TEST_F(NativeContextTest, StartMakesServicesAndScriptThreadQueue)
{
    startContext(0);
    EXPECT_TRUE(context->isStarted());
    // Asserted, not merely expected, since the next line dereferences the pointer.
    ASSERT_NE(context->scriptThreadQueue(), nullptr);
    EXPECT_EQ(context->scriptThreadQueue()->label(), "com.ostrel.jsthread");
    EXPECT_NE(context->taskSystem(), nullptr);
    EXPECT_NE(context->timers(), nullptr);
    EXPECT_NE(context->imageSystem(), nullptr);
    ASSERT_NE(context->mediaSystem(), nullptr);
    EXPECT_NE(context->mediaSystem()->getAudioEngine(), nullptr);
    EXPECT_NE(context->network(), nullptr);
    EXPECT_NE(context->getResourceCache(), nullptr);
    EXPECT_NE(context->coreObject(), nullptr);
    EXPECT_NE(context->splash(), nullptr);
    EXPECT_NE(context->imageCache(), nullptr);
    EXPECT_EQ(stageContext(), context.get());
    EXPECT_GE(context->performance().now(), 0.0);
    EXPECT_FALSE(context->logsExternalCalls());
}

TEST_F(NativeContextTest, DebugModeFollowsTheMarkerFolder)
{
    // Created before the start, which is when the folder is looked for. Finding it turns on call
    // logging and debug level and moves the work directory under the documents folder.
    std::filesystem::create_directories(std::filesystem::path(foundation::documentsDirectory()) / "ostrel_internal");
    startContext(0);
    EXPECT_TRUE(context->logsExternalCalls());
    EXPECT_EQ(logLevel(), kLogDebug);
    EXPECT_EQ(FileUtils::shared().getWorkDirectory(), foundation::documentsDirectory() + "/games/");
    EXPECT_TRUE(log.contains("debug mode : true"));
}

// A mode and the names its launch should record, joined by commas in the order they ran.
struct LaunchCase {
    int mode;
    std::string ran;
};

TEST_F(NativeContextTest, LaunchLogsVersionAndRunsTheScriptsOfTheMode)
{
    // Each script records its name; the mini-game script also installs the
    // "launch" hook, which only mode 1 calls.
    scripts.scripts["ostrel://native/OXMLParser.js"] = "var ran = (this.ran || []); ran.push('xml');";
    // Adds to the list without creating it, so it would throw if the XML script had not run first.
    scripts.scripts["ostrel://native/WebGame.js"] = "ran.push('web');";
    // Runs first in mode 1 and third in mode 2, so it creates the list when missing and otherwise
    // keeps the one there. The hook records its argument count, hence launch:0. In mode 2 the hook
    // is installed but not called, so the list ends with wa.
    scripts.scripts["ostrel://native/WAGame.js"] =
        "var ran = (this.ran || []); ran.push('wa'); ostrel_native.launch = function() { ran.push('launch:' + arguments.length); };";
    const LaunchCase rows[] = {
        { 0, "xml,web" },
        { 1, "wa,launch:0" },
        { 2, "xml,web,wa" },
    };
    for (const LaunchCase& row : rows) {
        SCOPED_TRACE("mode " + std::to_string(row.mode));
        clearOptions();
        log.clear();
        // The counters belong to the fixture's script source and would otherwise add up over the
        // rows.
        scripts.inflates = scripts.releases = 0;
        startContext(row.mode);
        context->launchGame();
        EXPECT_EQ(eval("ran.join()"), row.ran);
        // The scripts are inflated once and released once per launch, whether the mode runs one of
        // them or three.
        EXPECT_EQ(scripts.inflates, 1);
        EXPECT_EQ(scripts.releases, 1);
        EXPECT_TRUE(log.contains(":ALWAYS:OstrelRuntimeVersion:1.1.2(24082931) arm64")) << ::testing::PrintToString(log.lines());
        context->stop(NativeContext::OptionsOnStop::kClear);
        context.reset();
    }
}

TEST_F(NativeContextTest, LaunchWithoutBuiltinScriptsStillLogsTheVersion)
{
    NativeContext::setBuiltinScriptSource(nullptr);
    startContext(0);
    context->launchGame();
    EXPECT_TRUE(log.contains("OstrelRuntimeVersion:1.1.2(24082931) arm64"));
    // typeof does not throw for an undeclared name, so this shows that no script created the list.
    EXPECT_EQ(eval("typeof ran"), "undefined");
}

TEST_F(NativeContextTest, RequestReloadSetsEntryOnlyWhenGiven)
{
    startContext(0);
    setOption("Entry", "http://old/index.html");
    // An empty address still requests the reload but leaves the stored entry as it was.
    context->requestReload("");
    EXPECT_TRUE(context->isReloadRequested());
    EXPECT_EQ(getOptionString("Entry"), "http://old/index.html");
    context->requestReload("http://new/index.html");
    EXPECT_EQ(getOptionString("Entry"), "http://new/index.html");
}

// The choice passed to stop(), and whether the options should still be there afterwards.
struct StopCase {
    NativeContext::OptionsOnStop options;
    bool optionsKept;
};

TEST_F(NativeContextTest, StopTearsDownWithoutReporting)
{
    for (const StopCase& row : { StopCase { NativeContext::OptionsOnStop::kKeep, true }, StopCase { NativeContext::OptionsOnStop::kClear, false } }) {
        SCOPED_TRACE(row.optionsKept ? "keep" : "clear");
        clearOptions();
        startContext(1);
        setOption("Entry", "game.zip");
        // Discards the events of the start, so the empty list below speaks for stop() alone.
        takeHostEvents();
        context->stop(row.options);
        EXPECT_EQ(context->getState(), NativeContext::kStateStopped);
        EXPECT_FALSE(context->isStarted());
        EXPECT_THAT(takeHostEvents(), IsEmpty());
        EXPECT_EQ(ExternalInterface::runtime(), nullptr);
        EXPECT_EQ(context->scriptEngine(), nullptr);
        EXPECT_EQ(context->coreObject(), nullptr);
        EXPECT_EQ(context->taskSystem(), nullptr);
        EXPECT_EQ(context->timers(), nullptr);
        EXPECT_EQ(context->network(), nullptr);
        EXPECT_EQ(context->mediaSystem(), nullptr);
        EXPECT_EQ(context->imageSystem(), nullptr);
        EXPECT_EQ(context->imageCache(), nullptr);
        EXPECT_EQ(context->splash(), nullptr);
        // The screen GL context and the queue stay until destruction.
        EXPECT_NE(context->screenContext(), nullptr);
        EXPECT_NE(context->scriptThreadQueue(), nullptr);
        // Entry was set by the test and runtime.mode by the start; both follow the same choice.
        EXPECT_EQ(hasOption("Entry"), row.optionsKept);
        EXPECT_EQ(hasOption("runtime.mode"), row.optionsKept);
        // A stopped context ticks nothing and still presents.
        EXPECT_TRUE(context->tick(0.016f));
        context.reset();
    }
}

// A device with an accelerometer only.
class AccelerometerSource final : public media::MotionSource {
public:
    // Lets the accelerometer be started while the other sensors and the heading count as absent.
    [[nodiscard]] bool isAvailable(media::MotionSensor sensor) const override { return sensor == media::MotionSensor::kAccelerometer; }
    [[nodiscard]] bool isHeadingAvailable() const override { return false; }
    [[nodiscard]] media::MotionReading read(media::MotionSensor) override { return { true, {}, 0, 0, -1 }; }
    [[nodiscard]] media::HeadingReading readHeading() override { return {}; }
};

TEST_F(NativeContextTest, SensorsOutliveAStopAndARestartReusesThem)
{
    // The source outlives every context of the test.
    static AccelerometerSource source;
    // In place before the start, and withdrawn again after the context is gone, so the context
    // does not outlive its source.
    media::setMotionSource(&source);
    startContext(0);
    // Kept to compare addresses: the same object must come back after the stop and after the
    // restart.
    Sensors* sensors = context->sensors();
    ASSERT_NE(sensors, nullptr);
    eval("ostrel_native.startSensor(1, 1)");
    ASSERT_TRUE(sensors->isWanted(Sensors::kAccelerometer));

    context->stop(NativeContext::OptionsOnStop::kKeep);
    EXPECT_EQ(context->sensors(), sensors);
    EXPECT_TRUE(sensors->isWanted(Sensors::kAccelerometer));

    // Restarts the same context object. A fresh one from the fixture would not show that the
    // sensors were reused.
    ASSERT_TRUE(context->start());
    EXPECT_EQ(context->sensors(), sensors);
    EXPECT_TRUE(sensors->isWanted(Sensors::kAccelerometer));
    // The new scripts reach the same sensors.
    eval("ostrel_native.stopSensor(1)");
    EXPECT_FALSE(sensors->isWanted(Sensors::kAccelerometer));
    context.reset();
    media::setMotionSource(nullptr);
}

TEST_F(NativeContextTest, DestroyingAStartedContextStopsItFirst)
{
    startContext(0);
    bool ran = false;
    // No tick comes between the post and the destruction, so the completion is still queued when
    // the context goes. If the queue were shared, the next context's tick would run it and set the
    // flag.
    AsyncTaskSystem::postCompletion([&ran] { ran = true; });
    context.reset();
    EXPECT_EQ(NativeContext::current(), nullptr);
    EXPECT_EQ(ExternalInterface::runtime(), nullptr);
    // The completion still queued went with the old context's task pool.
    startContext(0);
    (void)context->tick(0.016f);
    EXPECT_FALSE(ran);
}

TEST_F(NativeContextTest, DestroyingAContextStartedAgainAfterAStopStopsItFirst)
{
    startContext(0);
    context->stop(NativeContext::OptionsOnStop::kKeep);
    ASSERT_TRUE(context->start());
    // Makes sure there are wrappers to lose, or the zero at the end would prove nothing.
    ASSERT_GT(ScriptObject::liveCount(), 0u);
    // The earlier stop must not count for the second start: destruction has to stop the context
    // again.
    context.reset();
    EXPECT_EQ(ExternalInterface::runtime(), nullptr);
    // The script engine was shut down: no native object keeps a wrapper.
    EXPECT_EQ(ScriptObject::liveCount(), 0u);
}

// A page that turns its screen canvas keeps its window's size, as in a
// browser; the refit reaches it as one resize to that size per change of the
// turn, in a later frame.
TEST_F(NativeContextTest, ATurnOfTheStageReachesThePageAsOneResizeToTheViewSizeInALaterFrame)
{
    startContext(0);
    setViewSize(812, 375, 2);
    ASSERT_EQ(eval("var heard = []; ostrel_native.onResize = (w, h) => heard.push(w + 'x' + h); 'ok'"), "ok");
    // Returns what the page heard before the tick and after it, divided by a slash. An empty left
    // side shows that the resize waits for a frame. splice(0) empties the list for the next step.
    const auto step = [&](const std::function<void()>& change) {
        change();
        const std::string before = eval("heard.join()");
        (void)context->tick(0.016f);
        return before + " / " + eval("heard.splice(0).join()");
    };
    EXPECT_EQ(step([] { setStyleQuarterTurns(1); }), " / 812x375");
    // Five quarter turns are one full turn and one quarter, the same as before, so the page hears
    // nothing.
    EXPECT_EQ(step([] { setStyleQuarterTurns(5); }), " / ");
    // The matrix with b = -1 and c = 1 turns by -90 degrees, which is stored as three quarter
    // turns.
    EXPECT_EQ(step([] { setStyleTransform(0, -1, 1, 0, 0, 0); }), " / 812x375");
    EXPECT_EQ(stageQuarterTurns(), 3);
    // Another rotation is not shown turned and stores nothing.
    EXPECT_EQ(step([] { setStyleTransform(0.5f, 0.5f, -0.5f, 0.5f, 0, 0); }), " / ");
    EXPECT_EQ(stageQuarterTurns(), 3);
    // Neither the 0.5 of the refused matrix nor the -1 of the turn before it is kept here; a
    // quarter turn is held as its count.
    EXPECT_EQ(stageMetrics().styleB, 0);
    // Turned and back within one frame: nothing changed for the page.
    EXPECT_EQ(step([] { setStyleQuarterTurns(0); setStyleQuarterTurns(3); }), " / ");
}

} // namespace
} // namespace ostrel::testing
