/*
 * Checks the script functions that reach into the running runtime: timers, reload, the console
 * switch and the clock. Each test calls them through eval on a context that the fixture starts and
 * stops. The effects are then read back from script variables, runtime options, the timer list or
 * the recorded host events.
 */
#include "engine/runtime/NativeContextTestFixture.h"

#include "engine/runtime/Timers.h"
#include "os/foundation/Clock.h"

#include <chrono>
#include <string>

namespace ostrel::testing {
namespace {

// The functions of `ostrel_native` that act on the running runtime.
class CoreObjectContextTest : public NativeContextTest {
protected:
    void SetUp() override
    {
        NativeContextTest::SetUp();
        startContext(0);
    }

    void TearDown() override
    {
        // Without a context there is nothing to stop, and the base TearDown still has to run.
        if (context)
            context->stop(NativeContext::OptionsOnStop::kClear);
        NativeContextTest::TearDown();
    }
};

TEST_F(CoreObjectContextTest, ScriptTimersRunWithTheFrames)
{
    // Timers measure the process clock, stepped here by one frame per tick.
    foundation::ManualClock clock;
    foundation::setClock(&clock);
    auto frame = [&] {
        clock.advance(std::chrono::milliseconds(16));
        (void)context->tick(0.016f);
    };
    // The repeating timer has interval 0 and fires once per frame. The 30 ms timer is not due
    // after one frame (16 ms) but is after two (32 ms). A callback that is not a function yields
    // handle 0 and no timer.
    eval("var ticks = 0; var once = 0;"
         "var every = ostrel_native.addTimer(function() { ++ticks; }, 0, true);"
         "ostrel_native.addTimer(function() { ++once; }, 30, false);"
         "var none = ostrel_native.addTimer('not a function', 0, true)");
    EXPECT_EQ(eval("every > 0 && none === 0"), "true");
    frame();
    EXPECT_EQ(eval("ticks + ',' + once"), "1,0");
    frame();
    EXPECT_EQ(eval("ticks + ',' + once"), "2,1");
    frame();
    EXPECT_EQ(eval("ticks + ',' + once"), "3,1");
    // Removing the unknown handle 12345 has no effect. The one-shot timer has already gone after
    // firing, so the live count drops to 0.
    eval("ostrel_native.removeTimer(every); ostrel_native.removeTimer(12345)");
    frame();
    EXPECT_EQ(eval("ticks + ',' + once"), "3,1");
    EXPECT_EQ(context->timers()->liveCount(), 0u);
    // The clock is a local variable, so the global pointer to it is cleared before it goes out of
    // scope.
    foundation::setClock(nullptr);
}

TEST_F(CoreObjectContextTest, ReloadAsksTheRuntimeAndKeepsTheEntryForAnEmptyUrl)
{
    setOption("Entry", "https://games.test/a/index.html");
    eval("ostrel_native.reload('')");
    EXPECT_TRUE(context->isReloadRequested());
    EXPECT_EQ(getOptionString("Entry"), "https://games.test/a/index.html");
    eval("ostrel_native.reload('https://games.test/b/index.html')");
    EXPECT_EQ(getOptionString("Entry"), "https://games.test/b/index.html");
}

TEST_F(CoreObjectContextTest, ConsoleSwitchAndClockReachTheRuntime)
{
    ExternalInterface::registerInterface("@enableConsole", [this](const std::string& value) { hostEvents.push_back("console " + value); });
    eval("ostrel_native.enableConsole(true); ostrel_native.enableConsole(false)");
    EXPECT_EQ(takeHostEvents(), (std::vector<std::string> { "console true", "console false" }));
    // Two readings in a row may be equal, so the second only has to be no smaller than the first.
    EXPECT_EQ(eval("var a = ostrel_native.performanceNow(); var b = ostrel_native.performanceNow(); a > 0 && b >= a"), "true");
}

} // namespace
} // namespace ostrel::testing
