/*
 * Runs real script callbacks from a Timers object on a clock stepped by hand, and checks when they
 * fire, in what order and when they are let go. A test adds a script function, moves the clock on,
 * calls update() and reads the script's list `fired` back as one string. A callback that has to
 * change the timers in the middle of an update calls the script function fixture(), which finds
 * the running test through a static pointer. Clock, engine and script globals are set up anew for
 * each test, and the timers are cleared before the engine's fixture is torn down.
 */
#include "engine/runtime/ScriptEngineTestSupport.h"

#include "engine/runtime/Timers.h"
#include "engine/script/ScriptArguments.h"
#include "engine/script/ScriptHolder.h"
#include "os/foundation/Clock.h"

#include <chrono>
#include <string>

namespace ostrel::testing {
namespace {

using namespace std::chrono_literals;

// The timers read time from the process clock, which the tests step by hand.
class TimersTest : public ScriptEngineTest {
protected:
    void SetUp() override
    {
        ScriptEngineTest::SetUp();
        foundation::setClock(&clock);
        engine.init();
        eval("var fired = [];");
        // callFixture is a plain function handed to JavaScriptCore without any data of its own, so
        // it can reach this test only through the static.
        s_current = this;
        JSContextRef context = engine.globalContext();
        ScriptString name("fixture");
        setScriptProperty(context, JSContextGetGlobalObject(context), "fixture",
            JSObjectMakeFunctionWithCallback(context, name.get(), callFixture));
    }

    void TearDown() override
    {
        // Pending timers keep their script functions protected, and the member `timers` lives on
        // past TearDown(), so they are let go here, ahead of the base teardown.
        timers.clear();
        ScriptEngineTest::TearDown();
        // The clock is a member of this test; left installed, the process would point at a
        // destroyed object.
        foundation::setClock(nullptr);
    }

    // A script function made from its source; the caller gets a reference.
    ObjectRef<ScriptFunction> function(const std::string& source)
    {
        // The parentheses make the source an expression; a nameless function standing as a
        // statement would be a syntax error.
        ScriptValue value = engine.evaluate("(" + source + ")", "timer.js");
        EXPECT_EQ(value.tag(), ScriptValueType::Raw) << source;
        return ObjectRef<ScriptFunction>::adopt(ScriptFunction::getOrCreate(engine.globalContext(), value.raw()));
    }

    // A timer whose callback records `name` in the script's list `fired`.
    uint32_t addRecording(const std::string& name, int32_t intervalMs, bool repeat)
    {
        // The reference from function() ends with this statement, so from here on the timer's own
        // reference keeps the callback alive.
        return timers.add(function("function() { fired.push('" + name + "'); }").get(), intervalMs, repeat);
    }

    std::string firedNames() { return eval("fired.join(',')"); }

    // One frame: time moves on by `step`, then the timers update.
    void frame(std::chrono::nanoseconds step = 16ms)
    {
        clock.advance(step);
        timers.update();
    }

    // The script's fixture(action): lets a callback act on the timers while
    // they update.
    static JSValueRef callFixture(JSContextRef context, JSObjectRef, JSObjectRef, size_t count, const JSValueRef arguments[], JSValueRef*)
    {
        const std::string action = ScriptArguments(context, count, arguments).string(0);
        if (action == "remove")
            s_current->timers.remove(s_current->target);
        else if (action == "add")
            s_current->addRecording("inner", 0, false);
        return JSValueMakeUndefined(context);
    }

    static inline TimersTest* s_current = nullptr;
    foundation::ManualClock clock;
    Timers timers;
    // The timer that fixture('remove') ends.
    uint32_t target = 0;
};

TEST_F(TimersTest, ZeroDelayRepeatingTimerFiresOnceInEveryFrame)
{
    addRecording("a", 0, true);
    frame();
    // No time passes here, yet the timer fires: a delay of 0 is due again at the very next update.
    frame(0ns);
    frame(1s);
    EXPECT_EQ(firedNames(), "a,a,a");
    EXPECT_EQ(timers.liveCount(), 1u);
}

TEST_F(TimersTest, OneShotFiresOnceItsDelayHasPassedSinceItWasSet)
{
    // Time before the timer was set does not count, however long the frame
    // it was set in had been running.
    clock.advance(500ms);
    addRecording("once", 100, false);
    timers.update();
    // Set at 500 ms, the timer is due at 600 ms. The frames reach 599 ms, then 599.999 ms, then
    // exactly 600 ms, so the due moment itself counts and fractions of a millisecond are not
    // rounded away.
    frame(99ms);
    frame(999us);
    EXPECT_EQ(firedNames(), "");
    frame(1us);
    EXPECT_EQ(firedNames(), "once");
    frame(1s);
    EXPECT_EQ(firedNames(), "once");
    EXPECT_EQ(timers.liveCount(), 0u);
}

TEST_F(TimersTest, RepeatingTimerIsNextDueAnIntervalAfterTheUpdateThatFiredIt)
{
    addRecording("r", 100, true);
    // Fired at 150 ms, the timer is next due at 250 ms, not 200 ms, so 249 ms is too early. The
    // update at 599 ms moves it to 699 ms, which the last frame just reaches.
    frame(150ms);
    EXPECT_EQ(firedNames(), "r");
    // A long frame fires it once, not once per interval that passed.
    frame(99ms);
    EXPECT_EQ(firedNames(), "r");
    frame(350ms);
    EXPECT_EQ(firedNames(), "r,r");
    frame(100ms);
    EXPECT_EQ(firedNames(), "r,r,r");
}

TEST_F(TimersTest, PausedTimeDoesNotCountTowardsADelay)
{
    addRecording("once", 100, false);
    frame(60ms);
    timers.pause();
    clock.advance(10s);
    // A second pause must not restart the first; otherwise the 10 s in between would count towards
    // the delay.
    timers.pause();
    // Set while paused: its delay starts when the timers resume.
    addRecording("late", 30, false);
    timers.resume();
    timers.resume();
    // "late" has waited 39 of its 30 ms, "once" 60 + 39 = 99 of its 100 ms.
    frame(39ms);
    EXPECT_EQ(firedNames(), "late");
    frame(1ms);
    EXPECT_EQ(firedNames(), "late,once");
}

TEST_F(TimersTest, IdsStartAtOneAndANullCallbackAddsNothing)
{
    // The refused timer uses up no id, as the next one still gets 1, and 0 stays free to mean "no
    // timer".
    EXPECT_EQ(timers.add(nullptr, 10, false), 0u);
    EXPECT_EQ(addRecording("a", 10, false), 1u);
    EXPECT_EQ(addRecording("b", 10, false), 2u);
    EXPECT_EQ(timers.liveCount(), 2u);
}

TEST_F(TimersTest, RemovingAnUnknownIdChangesNothing)
{
    const uint32_t id = addRecording("a", 0, true);
    EXPECT_FALSE(timers.remove(id + 7));
    EXPECT_FALSE(timers.remove(0));
    frame();
    EXPECT_EQ(firedNames(), "a");
    EXPECT_TRUE(timers.remove(id));
    EXPECT_FALSE(timers.remove(id));
    frame();
    EXPECT_EQ(firedNames(), "a");
}

TEST_F(TimersTest, RemovedPendingTimerNeverFires)
{
    const uint32_t id = addRecording("a", 0, false);
    EXPECT_TRUE(timers.remove(id));
    frame();
    EXPECT_EQ(firedNames(), "");
}

TEST_F(TimersTest, TimerThatRemovesItselfDoesNotFireAgain)
{
    // `target` is set in time because add() does not run the callback; only the frame does.
    target = timers.add(function("function() { fired.push('self'); fixture('remove'); }").get(), 0, true);
    frame();
    frame();
    EXPECT_EQ(firedNames(), "self");
    EXPECT_EQ(timers.liveCount(), 0u);
}

TEST_F(TimersTest, CallbacksAddedDuringAnUpdateWaitForTheNextOne)
{
    // "inner" has no delay and is due at once, so only the rule that an update leaves out timers
    // added during it holds it back.
    timers.add(function("function() { fired.push('outer'); fixture('add'); }").get(), 0, false);
    frame();
    EXPECT_EQ(firedNames(), "outer");
    frame();
    EXPECT_EQ(firedNames(), "outer,inner");
}

TEST_F(TimersTest, TimerRemovedByAnEarlierCallbackIsSkipped)
{
    // Both timers are due in the same update and fire in the order they were added, so the first
    // can still end the second.
    timers.add(function("function() { fired.push('first'); fixture('remove'); }").get(), 0, false);
    target = addRecording("second", 0, false);
    frame();
    EXPECT_EQ(firedNames(), "first");
    EXPECT_EQ(timers.liveCount(), 0u);
}

TEST_F(TimersTest, ThrowingCallbackIsReportedAndKeepsRepeating)
{
    timers.add(function("function() { fired.push('x'); throw new Error('boom'); }").get(), 0, true);
    frame();
    frame();
    EXPECT_EQ(firedNames(), "x,x");
    ASSERT_EQ(host.jsErrors.size(), 2u);
    EXPECT_NE(host.jsErrors[0].find("boom"), std::string::npos);
}

TEST_F(TimersTest, EndedAndClearedTimersLetTheirCallbacksGo)
{
    ObjectRef<ScriptFunction> once = function("function() {}");
    ObjectRef<ScriptFunction> repeating = function("function() { return 1; }");
    timers.add(once.get(), 0, false);
    timers.add(repeating.get(), 0, true);
    EXPECT_EQ(once->protectCount(), 2); // its holder's own and the timer's
    frame();
    // A one-shot gives up its callback once it has fired; a repeating timer holds on to it until
    // it is removed or cleared.
    EXPECT_EQ(once->protectCount(), 1);
    EXPECT_EQ(repeating->protectCount(), 2);
    timers.clear();
    EXPECT_EQ(repeating->protectCount(), 1);
    EXPECT_EQ(timers.liveCount(), 0u);
}

} // namespace
} // namespace ostrel::testing
