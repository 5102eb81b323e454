/*
 * Checks the page's timers, animation frames and promises against the fake engine, where time
 * moves only when a test says so. Timers fire in runTimers(), animation callbacks in
 * `ostrel_native.onTick()`, and rejection reports come from `tickPendingReject()`. Promise
 * reactions need none of these and have run by the time eval() returns. Each test starts in a
 * fresh context, so timer and frame ids begin at 1.
 */
#include "engine/runtime/WebGameTestSupport.h"

#include <gmock/gmock.h>

namespace ostrel::testing {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;

TEST_F(WebGameTest, TimersGoToTheEngine)
{
    // A timer entry in the fake holds only a function, delay and repeat flag, so the extra
    // arguments 'x' and 'y' must already be bound to the function that is passed down. A text
    // handler must run with the global object as `this`.
    EXPECT_EQ(eval("var fired = [];"
                   "var once = setTimeout(function (a, b) { fired.push('once ' + a + b); }, 50, 'x', 'y');"
                   "var every = setInterval(function () { fired.push('every'); }, 20);"
                   "var text = setTimeout('fired.push(\"text \" + (this === ostrel_native.global))', 0);"
                   "[once, every, text].join() + ' ' + timers.map(function (t) { return t.delay + ':' + t.repeat; }).join()"),
        "1,2,3 50:false,20:true,0:false");
    // The first run fires all three timers; the second finds only the repeating one.
    EXPECT_EQ(eval("runTimers(); runTimers(); fired.join('|')"), "once xy|every|text true|every");
    takeCalls();
    // Both clear functions end in the same native call, and an unknown id such as 42 is passed on
    // as well.
    eval("clearInterval(every); clearTimeout(42);");
    EXPECT_EQ(takeCalls(), "removeTimer(2); removeTimer(42)");
    // The fake returns 0 for something that is not a function, so 0 shows that undefined was
    // handed down without being wrapped.
    EXPECT_EQ(eval("setTimeout(undefined, 5)"), "0");
}

TEST_F(WebGameTest, AnimationFramesRunOnTheTickAfterTheyWereRequested)
{
    EXPECT_EQ(eval("var frames = [];"
                   "var first = requestAnimationFrame(function loop(time) {"
                   "  frames.push('loop ' + time);"
                   "  requestAnimationFrame(loop);"
                   "});"
                   "var second = requestAnimationFrame(function (time) { frames.push('once ' + time); });"
                   "var cancelled = requestAnimationFrame(function () { frames.push('cancelled'); });"
                   "cancelAnimationFrame(cancelled);"
                   "[first, second, cancelled].join()"),
        "1,2,3");
    // `loop` requests itself again while the first tick runs, and that request waits for the
    // second tick. So 16 appears for both callbacks and 33 for `loop` alone.
    EXPECT_EQ(eval("[ostrel_native.onTick(16), ostrel_native.onTick(33)].join() + ' ' + frames.join('|')"),
        "true,true loop 16|once 16|loop 33");
    // The two runs of `loop` took the ids 4 and 5. Id 5 is the one still waiting, and with it
    // cancelled the tick has nothing to run and returns false.
    EXPECT_EQ(eval("frames = []; cancelAnimationFrame(4 + 1); ostrel_native.onTick(50) + ' ' + frames.length"),
        "false 0");
}

TEST_F(WebGameTest, AFailingAnimationFrameLeavesTheOthersRunningAndIsReported)
{
    // The four requests get the ids 1 to 4, so the third callback cancels the fourth while the
    // tick is already under way. Its own new request must wait for the next tick.
    eval("var frames = [];"
         "requestAnimationFrame(function () { throw new Error('frame broke'); });"
         "requestAnimationFrame(function () { frames.push('still runs'); });"
         "requestAnimationFrame(function () {"
         "  cancelAnimationFrame(4);"
         "  requestAnimationFrame(function () { frames.push('next tick'); });"
         "});"
         "requestAnimationFrame(function () { frames.push('cancelled in this tick'); });");
    EXPECT_EQ(eval("ostrel_native.onTick(16) + ' ' + frames.join('|')"), "true still runs");
    // The engine reported it as the callback threw, with no timer between.
    EXPECT_EQ(eval("timers.length"), "0");
    ASSERT_EQ(host.jsErrors.size(), 1u);
    EXPECT_THAT(host.jsErrors[0], HasSubstr("frame broke"));
    EXPECT_EQ(eval("ostrel_native.onTick(32) + ' ' + frames.join('|')"), "true still runs|next tick");
}

TEST_F(WebGameTest, PromisesAreTheTypeAsyncFunctionsReturnAndSettleWhenTheCallEnds)
{
    // Async functions return the engine's built-in promise type, so a `Promise` put in its place
    // by a script would fail these comparisons.
    EXPECT_EQ(eval("async function make() { return 1; }"
                   "var made = make();"
                   "[made instanceof Promise, Object.getPrototypeOf(made) === Promise.prototype,"
                   " Promise === ostrel_native.global.Promise].join()"),
        "true,true,true");
    // The value goes 1, then 2, then the error "at 2", which the catch turns into "recovered".
    // "awaited 1" comes first because `made` is already settled and needs fewer turns of the
    // reaction queue than the chain.
    eval("var results = [];"
         "Promise.resolve(1)"
         "  .then(function (v) { return new Promise(function (r) { r(v + 1); }); })"
         "  .then(function (v) { throw new Error('at ' + v); })"
         "  .catch(function (e) { results.push(e.message); return 'recovered'; })"
         "  .then(function (v) { results.push(v); });"
         "(async function () { results.push('awaited ' + await made); })();");
    // The reactions ran before the call returned to the engine, with no timer.
    EXPECT_EQ(eval("timers.length + ' ' + results.join('|')"), "0 awaited 1|at 2|recovered");
}

TEST_F(WebGameTest, AnUnhandledRejectionIsReportedOnce)
{
    // The engine hands rejections to the hook of its own `ostrel_native`,
    // which the fake stands in for.
    eval("engineCore.trackRejection = ostrel_native.trackRejection;"
         "var reports = [];"
         "window.addEventListener('unhandledrejection', function (e) {"
         "  reports.push('event ' + (e.reason instanceof Error ? e.reason.message : e.reason) + ' ' +"
         "    (e.promise instanceof Promise));"
         "});"
         "var lost = Promise.reject(new Error('lost'));"
         "var chained = Promise.reject('plain').then(function () {});"
         "async function broken() { await null; throw new Error('async broke'); }"
         "broken();"
         "var handledAtOnce = Promise.reject('at once');"
         "handledAtOnce.catch(function () {});"
         "var handledLater = Promise.reject(new Error('later'));");
    // A handler attached in a later call, before the frame's report, takes it.
    eval("handledLater.catch(function () {});");
    takeCalls();
    // The second call would repeat any report that the first one had not taken off the list.
    eval("ostrel_native.tickPendingReject(); ostrel_native.tickPendingReject();");
    // The rejection passes down the chain and is reported at its end, once.
    EXPECT_EQ(takeCalls(), R"(uncaughtPromise("Error: lost"); uncaughtPromise("Error: plain"); )"
                           R"(uncaughtPromise("Error: async broke"))");
    // The event hands over the original reason, while the native call above has "Error: plain":
    // the fake adds that prefix only to Error objects, so the bare text 'plain' is not what
    // reached it.
    EXPECT_EQ(eval("reports.join('|')"), "event lost true|event plain true|event async broke true");
    // A handler attached after the report changes nothing.
    eval("lost.catch(function () {}); ostrel_native.tickPendingReject();");
    EXPECT_EQ(takeCalls(), "");
}

} // namespace
} // namespace ostrel::testing
