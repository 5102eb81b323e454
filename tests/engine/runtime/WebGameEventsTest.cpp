#include "engine/runtime/WebGameTestSupport.h"

#include <gmock/gmock.h>

namespace ostrel::testing {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

TEST_F(WebGameTest, DispatchCallsTheOnHandlerThenListenersInOrder)
{
    EXPECT_EQ(eval("var seen = [];"
                   "var target = makeElement(FakeElement, 'div');"
                   "var first = function (e) { seen.push('first ' + (this === target) + ' ' + (e.target === target)); };"
                   "target.onping = function (e) { seen.push('on ' + e.type); };"
                   "target.addEventListener('ping', first);"
                   "target.addEventListener('ping', { handleEvent: function () { seen.push('object ' + (this !== target)); } });"
                   "target.addEventListener('ping', function late() {"
                   "  seen.push('late');"
                   "  target.addEventListener('ping', function () { seen.push('added while dispatching'); });"
                   "});"
                   "target.addEventListener('ping', first);"
                   "target.dispatchEvent(new Event('ping'));"
                   "seen.join('|')"),
        "on ping|first true true|object true|late|first true true");
    // removeEventListener takes out the first equal entry only.
    EXPECT_EQ(eval("seen = []; target.removeEventListener('ping', first); target.dispatchEvent(new Event('ping'));"
                   "seen.join('|')"),
        "on ping|object true|late|first true true|added while dispatching");
}

TEST_F(WebGameTest, ListenersThatAreNoFunctionOrObjectAreRefused)
{
    EXPECT_EQ(eval("var errors = [];"
                   "[undefined, 5, 'text', true].forEach(function (listener) {"
                   "  try { window.addEventListener('x', listener); } catch (e) { errors.push(String(e)); }"
                   "});"
                   "window.addEventListener('x', null);"
                   "errors.join('|')"),
        "TypeError: Type error|TypeError: Type error|TypeError: Type error|TypeError: Type error");
}

TEST_F(WebGameTest, InlineAttributeHandlersRunOnElementsWithoutOnProperty)
{
    EXPECT_EQ(eval("var element = makeElement(FakeElement, 'div', { onclick: 'this.clicked = event.type + \"!\";' });"
                   "element.dispatchEvent(new Event('click'));"
                   "element.clicked"),
        "click!");
}

TEST_F(WebGameTest, AnErrorEventNobodyListensToIsLoggedOnTargetsThatHadListeners)
{
    eval("var quiet = makeElement(FakeElement, 'img');"
         "quiet.dispatchEvent(new Event('error'));");
    EXPECT_THAT(logLines(), IsEmpty());
    eval("var loud = makeElement(FakeElement, 'img');"
         "loud.addEventListener('load', function () {});"
         "loud.dispatchEvent(new Event('error'));");
    EXPECT_THAT(logLines(), Contains(HasSubstr("JS:ERROR:unhandled error event")));
}

TEST_F(WebGameTest, EventsCarryTheirInitialFields)
{
    EXPECT_EQ(eval("var e = new Event('tap', { x: 3, bubbles: true });"
                   "[e.type, e.x, e.bubbles, e.cancelBubble, e.cancelable, e.target, e.timeStamp].join()"),
        "tap,3,true,false,false,,");
    // initEvent's second argument lands on cancelBubble; bubbles keeps its
    // value either way.
    EXPECT_EQ(eval("e.initEvent('other', false, true); e.preventDefault(); e.stopPropagation();"
                   "[e.type, e.bubbles, e.cancelable, e.cancelBubble].join()"),
        "other,true,true,false");
    EXPECT_EQ(eval("var f = new Event('tap'); f.initEvent('other', true, false);"
                   "[f.type, f.bubbles, f.cancelable, f.cancelBubble].join()"),
        "other,false,false,true");
    EXPECT_EQ(eval("var c = new CustomEvent('a', { detail: 1 }); c.initCustomEvent('b', true, true, 2);"
                   "[c.type, c.detail, c instanceof Event].join()"),
        "b,1,true");
}

TEST_F(WebGameTest, RuntimeHooksReachWindow)
{
    eval("var heard = [];"
         "['resize', 'blur', 'focus', 'error', 'unhandledrejection'].forEach(function (type) {"
         "  window.addEventListener(type, function (e) {"
         "    heard.push(type + (e.message ? ' ' + e.message + ' ' + e.filename + ':' + e.lineno : '')"
         "      + (e.reason ? ' ' + e.reason : ''));"
         "  });"
         "});"
         "window.onerror = function (message, source, line, column, error) {"
         "  heard.push('onerror ' + message + ' ' + source + ':' + line + ' ' + (error instanceof Error));"
         "};");
    eval("ostrel_native.onResize(640, 360);"
         "ostrel_native.onPause(); ostrel_native.onResume();"
         "var thrown = { message: 'bad', sourceURL: 'game.js', line: 7, column: 2 };"
         "Object.setPrototypeOf(thrown, Error.prototype);"
         "ostrel_native.onError(thrown);"
         "ostrel_native.onUncaughtReject(null, 'why');");
    EXPECT_EQ(eval("[innerWidth, innerHeight].join() + '\\n' + heard.join('\\n')"),
        "640,360\n"
        "resize\n"
        "blur\n"
        "focus\n"
        "onerror bad game.js:7 true\n"
        "error bad game.js:7\n"
        "unhandledrejection why");
}

TEST_F(WebGameTest, TouchesReachCanvasListeners)
{
    eval("var seen = [];"
         "var canvas = makeElement(FakeCanvas, 'canvas');"
         "var describe = function (e) {"
         "  var ids = function (list) { return list.map(function (t) { return t.identifier; }).join('+'); };"
         "  return e.type + ' changed=' + ids(e.changedTouches) + ' touches=' + ids(e.touches)"
         "    + ' targets=' + ids(e.targetTouches) + ' page=' + e.pageX + ',' + e.pageY;"
         "};"
         "canvas.addEventListener('touchstart', function (e) { seen.push(describe(e)); });"
         "canvas.addEventListener('touchmove', { handleEvent: function (e) { seen.push(describe(e)); } });"
         "canvas.addEventListener('touchend', function (e) { seen.push(describe(e)); });"
         "canvas.addEventListener('click', function (e) { seen.push('click ' + e.x + ',' + e.clientY); });"
         // The events bubble from the canvas to the window.
         "window.addEventListener('touchstart', function (e) { seen.push('window ' + (e.target === canvas)); });");
    EXPECT_EQ(eval("[ostrel_native.onTouch(0, [1], [10], [20]),"
                   " ostrel_native.onTouch(0, [2], [30], [40]),"
                   " ostrel_native.onTouch(2, [1, 2], [11, 31], [21, 41]),"
                   " ostrel_native.onTouch(1, [1], [11], [21]),"
                   " ostrel_native.onTouch(3, [2], [31], [41]),"
                   " ostrel_native.onTouch(4, [5], [50], [60])].join()"),
        "2,2,1,1,0,1");
    EXPECT_EQ(eval("seen.join('\\n')"),
        "touchstart changed=1 touches=1 targets=1 page=10,20\n"
        "window true\n"
        "touchstart changed=2 touches=1+2 targets=1+2 page=30,40\n"
        "window true\n"
        "touchmove changed=1+2 touches=1+2 targets=1+2 page=11,21\n"
        "touchend changed=1 touches=2 targets=2 page=11,21\n"
        "click 50,60");
    EXPECT_EQ(eval("var touch = null;"
                   "canvas.addEventListener('touchcancel', function (e) { touch = e.changedTouches[0]; });"
                   "ostrel_native.onTouch(3, [9], [1], [2]);"
                   "[touch.screenX, touch.clientY, touch.radiusX, touch.radiusY, touch.rotationAngle, touch.force].join()"),
        "1,2,2,2,0,1");
}

TEST_F(WebGameTest, TouchEventsBubbleFromTheCanvasUntilAListenerStopsThem)
{
    eval("var seen = [];"
         "var canvas = makeElement(FakeCanvas, 'canvas');"
         "var stop = '';"
         "canvas.ontouchstart = function (e) { seen.push('on ' + (this === canvas) + ' ' + e.timeStamp); };"
         "canvas.addEventListener('touchstart', function (e) {"
         "  seen.push('canvas ' + (e.currentTarget === canvas) + ' ' + (e.changedTouches[0].target === canvas));"
         "  e.preventDefault();"
         "  if (stop) e[stop]();"
         "});"
         "canvas.addEventListener('touchstart', function () { seen.push('canvas again'); });"
         "window.addEventListener('touchstart', function (e) {"
         "  seen.push('window ' + (e.currentTarget === window) + ' ' + e.defaultPrevented + ' ' + e.bubbles);"
         "});");
    const struct {
        const char* stop;
        const char* heard;
    } rows[] = {
        { "", "on true 1234.5,canvas true true,canvas again,window true true true" },
        { "stopPropagation", "on true 1234.5,canvas true true,canvas again" },
        { "stopImmediatePropagation", "on true 1234.5,canvas true true" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.stop);
        EXPECT_EQ(eval(std::string("seen = []; stop = '") + row.stop + "'; ostrel_native.onTouch(0, [1], [5], [6]);"
                       "ostrel_native.onTouch(1, [1], [5], [6]); seen.join()"),
            row.heard);
    }
}

TEST_F(WebGameTest, AnEndForAnUnknownTouchStillLowersTheCount)
{
    eval("var last = null;"
         "var canvas = makeElement(FakeCanvas, 'canvas');"
         "var keep = function (e) { last = e.touches.map(function (t) { return t.identifier; }).join('+'); };"
         "['touchstart', 'touchend'].forEach(function (type) { canvas.addEventListener(type, keep); });");
    EXPECT_EQ(eval("ostrel_native.onTouch(0, [1], [0], [0]);"
                   "ostrel_native.onTouch(1, [7], [0], [0]); last"),
        "");
    // The count never goes below zero, so a new touch shows at once.
    EXPECT_EQ(eval("ostrel_native.onTouch(1, [8], [0], [0]);"
                   "ostrel_native.onTouch(0, [3], [0], [0]); last"),
        "3");
    EXPECT_EQ(eval("canvas.removeEventListener('touchstart', keep); ostrel_native.onTouch(0, [4], [0], [0])"), "0");
}

} // namespace
} // namespace ostrel::testing
