#include "engine/runtime/WebGameTestSupport.h"

#include <gmock/gmock.h>

namespace ostrel::testing {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;

TEST_F(WebGameTest, TimersGoToTheEngine)
{
    EXPECT_EQ(eval("var fired = [];"
                   "var once = setTimeout(function (a, b) { fired.push('once ' + a + b); }, 50, 'x', 'y');"
                   "var every = setInterval(function () { fired.push('every'); }, 20);"
                   "var text = setTimeout('fired.push(\"text \" + (this === ostrel_native.global))', 0);"
                   "[once, every, text].join() + ' ' + timers.map(function (t) { return t.delay + ':' + t.repeat; }).join()"),
        "1,2,3 50:false,20:true,0:false");
    EXPECT_EQ(eval("runTimers(); runTimers(); fired.join('|')"), "once xy|every|text true|every");
    takeCalls();
    eval("clearInterval(every); clearTimeout(42);");
    EXPECT_EQ(takeCalls(), "removeTimer(2); removeTimer(42)");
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
    EXPECT_EQ(eval("[ostrel_native.onTick(16), ostrel_native.onTick(33)].join() + ' ' + frames.join('|')"),
        "true,true loop 16|once 16|loop 33");
    EXPECT_EQ(eval("frames = []; cancelAnimationFrame(4 + 1); ostrel_native.onTick(50) + ' ' + frames.length"),
        "false 0");
}

TEST_F(WebGameTest, AFailingAnimationFrameLeavesTheOthersRunningAndIsReported)
{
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

TEST_F(WebGameTest, PromisesSettleThroughOneTimerFlush)
{
    EXPECT_EQ(eval("Promise === ostrel_native.global.Promise && typeof Promise.prototype.then"), "function");
    EXPECT_EQ(eval("var results = [];"
                   "Promise.resolve(1)"
                   "  .then(function (v) { return new Promise(function (r) { r(v + 1); }); })"
                   "  .then(function (v) { throw new Error('at ' + v); })"
                   "  .catch(function (e) { results.push(e.message); return 'recovered'; })"
                   "  .then(function (v) { results.push(v); });"
                   "Promise.all([1, Promise.resolve(2)]).then(function (v) { results.push('all ' + v); });"
                   "Promise.race([new Promise(function () {}), Promise.reject('lost')])"
                   "  .catch(function (e) { results.push('race ' + e); });"
                   "Promise.all('nope').catch(function (e) { results.push(String(e)); });"
                   "Promise.race(5).catch(function (e) { results.push(String(e)); });"
                   "var self = new Promise(function (r) { setTimeout(function () { r(self); }, 0); });"
                   "self.catch(function (e) { results.push(String(e)); });"
                   // One flush is scheduled for the first reaction only.
                   "timers.length + ' ' + results.length"),
        "2 0");
    EXPECT_EQ(eval("runTimers(); runTimers(); results.join('\\n')"),
        "Error: Array Methods must be provided an Array\n"
        "TypeError: You must pass an array to race.\n"
        "all 1,2\n"
        "race lost\n"
        "at 2\n"
        "recovered\n"
        "TypeError: You cannot resolve a promise with itself");
}

TEST_F(WebGameTest, AnUnhandledRejectionIsReportedOnce)
{
    eval("var reports = [];"
         "window.addEventListener('unhandledrejection', function (e) {"
         "  reports.push('event ' + (e.reason instanceof Error ? e.reason.message : e.reason));"
         "});"
         "var lost = Promise.reject(new Error('lost'));"
         "var chained = Promise.reject('plain').then(function () {});"
         "var handledLater = Promise.reject('late');"
         "handledLater.catch(function () {});");
    takeCalls();
    eval("runTimers(); ostrel_native.tickPendingReject(); runTimers(); ostrel_native.tickPendingReject();");
    // The rejection passes down the chain and is reported at its end, once.
    EXPECT_EQ(takeCalls(), R"(uncaughtPromise("Error: lost"); uncaughtPromise("Error: plain"))");
    EXPECT_EQ(eval("reports.join('|')"), "event lost|event plain");
    // A handler attached after the report changes nothing.
    eval("lost.catch(function () {}); ostrel_native.tickPendingReject();");
    EXPECT_EQ(takeCalls(), "");
}

} // namespace
} // namespace ostrel::testing
