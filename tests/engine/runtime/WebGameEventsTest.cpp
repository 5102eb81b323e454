/*
 * Checks how the web game runtime delivers events, by running script in the test engine and
 * comparing the strings it returns. The scripts make nodes with makeElement, add listeners that
 * push what they hear onto a global array, and then fire events through dispatchEvent or through
 * the ostrel_native hooks, such as onTouch, that stand for input from the engine. Globals live on
 * from one eval to the next within a test, so later checks build on the listeners, touches and
 * flags that earlier ones left behind. One test goes in from the C++ side instead, to see when
 * promise reactions run between callbacks.
 */
#include "engine/runtime/WebGameTestSupport.h"

#include <gmock/gmock.h>

namespace ostrel::testing {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// A dispatch calls the listeners that were there when it began: `late` adds another one while it
// runs, and that one is first heard in the next dispatch.
TEST_F(WebGameTest, DispatchCallsTheOnHandlerThenListenersInOrder)
{
    // The function listener gets the node as `this`, while handleEvent is called with some other
    // `this`. The second add of `first` changes nothing: it is heard once, and keeps its place
    // ahead of the object listener.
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
                   // The DOM lists a callback once per capture flag.
                   "target.addEventListener('ping', first);"
                   "target.dispatchEvent(new Event('ping'));"
                   "seen.join('|')"),
        "on ping|first true true|object true|late");
    // One removal is enough to silence `first`, so the repeated add left no second entry. The
    // listener that `late` added in the first dispatch is heard now; `late` adds a new function
    // again, but that one has to wait as well, so the text appears once.
    EXPECT_EQ(eval("seen = []; target.removeEventListener('ping', first); target.dispatchEvent(new Event('ping'));"
                   "seen.join('|')"),
        "on ping|object true|late|added while dispatching");
}

// What Chromium gives for the same script: a callback is listed once per
// type and capture flag, "once" listeners go after their first call,
// removeEventListener matches the capture flag, a listener removed during a
// dispatch is not called, and capture listeners at the target run before
// the others.
TEST_F(WebGameTest, TheListenerListIsTheDomOne)
{
    // The third add of `a` asks for "once", but the callback is already listed for that capture
    // flag, so it is ignored and `a` still runs in the second dispatch. `a` is listed twice in
    // all, as a capture and as a plain listener, and both calls report phase 2 because the node is
    // the target. `b` removes `c` before its turn, so `c` is never heard. Removing `a` with the
    // capture flag leaves the plain entry, which takes a removal of its own.
    EXPECT_EQ(eval("var seen = [];"
                   "var node = makeElement(FakeElement, 'div');"
                   "var a = function (e) { seen.push('a' + e.eventPhase); };"
                   "var b = function () { seen.push('b'); node.removeEventListener('x', c); };"
                   "var c = function () { seen.push('c'); };"
                   "node.addEventListener('x', a);"
                   "node.addEventListener('x', a, false);"
                   "node.addEventListener('x', a, { capture: false, once: true });"
                   "node.addEventListener('x', b);"
                   "node.addEventListener('x', c);"
                   "node.addEventListener('x', a, true);"
                   "node.addEventListener('x', function () { seen.push('once'); }, { once: true });"
                   "node.dispatchEvent(new Event('x'));"
                   "seen.push('|');"
                   "node.dispatchEvent(new Event('x'));"
                   "seen.push('|');"
                   "node.removeEventListener('x', a, { capture: true });"
                   "node.dispatchEvent(new Event('x'));"
                   "seen.push('|');"
                   "node.removeEventListener('x', a);"
                   "node.dispatchEvent(new Event('x'));"
                   "seen.join(' ')"),
        "a2 a2 b once | a2 a2 b | a2 b | b");
    // An aborted signal adds nothing; an abort later takes the listener out.
    EXPECT_EQ(eval("seen = [];"
                   "var signal = { aborted: false, handlers: [], addEventListener: function (t, f) { this.handlers.push(f); } };"
                   "node.addEventListener('y', function () { seen.push('kept'); }, { signal: signal });"
                   "node.addEventListener('y', function () { seen.push('never'); }, { signal: { aborted: true } });"
                   "node.dispatchEvent(new Event('y'));"
                   "signal.handlers.forEach(function (f) { f(); });"
                   "node.dispatchEvent(new Event('y'));"
                   "seen.join(' ')"),
        "kept");
}

// A page's own events go along the path from the window down to the target
// and, when they bubble, back up through the target's ancestors, the
// document and the window; stopping propagation ends the walk, and
// dispatchEvent tells whether a listener cancelled the event.
TEST_F(WebGameTest, APagesEventsGoAlongTheNodesPath)
{
    // Each node gets a capture and a plain listener, so the order of the entries shows the whole
    // walk. The path comes from the parentNode links set here: leaf, div, body, html. The
    // listeners read `stopAt` when they run, so a later eval can choose the node that stops the
    // event, and null stops nothing.
    eval("var seen = [];"
         "var html = document.documentElement, body = document.body;"
         "body.parentNode = html;"
         "var div = makeElement(FakeElement, 'div'); div.parentNode = body;"
         "var leaf = makeElement(FakeElement, 'span'); leaf.parentNode = div;"
         "var name = function (node) {"
         "  return node === window ? 'window' : node === document ? 'document' : node.tagName.toLowerCase(); };"
         "[window, document, html, body, div, leaf].forEach(function (node) {"
         "  node.addEventListener('poke', function (e) {"
         "    seen.push('capture ' + name(e.currentTarget) + ' ' + e.eventPhase); }, true);"
         "  node.addEventListener('poke', function (e) {"
         "    seen.push(name(e.currentTarget) + ' ' + e.eventPhase);"
         "    if (e.currentTarget === stopAt) e.stopPropagation();"
         "    if (e.currentTarget === leaf) e.preventDefault(); });"
         "});"
         "var stopAt = null;");
    // The phase is 1 on the way down, 2 at the span for both of its listeners, and 3 on the way
    // up. The span's listener cancels the event, which is cancelable, so dispatchEvent returns
    // false; the walk still goes on to the window, because cancelling does not stop propagation.
    EXPECT_EQ(eval("seen = []; var result = leaf.dispatchEvent(new Event('poke', { bubbles: true, cancelable: true }));"
                   "seen.join(', ') + ' | ' + result"),
        "capture window 1, capture document 1, capture html 1, capture body 1, capture div 1, capture span 2, "
        "span 2, div 3, body 3, html 3, document 3, window 3 | false");
    // Without bubbling only the capture listeners above the target hear it.
    EXPECT_EQ(eval("seen = []; var event = new Event('poke');"
                   "leaf.dispatchEvent(event);"
                   "seen.join(', ') + ' | ' + event.eventPhase + ' ' + (event.currentTarget === null) + ' ' + event.composedPath().length"),
        "capture window 1, capture document 1, capture html 1, capture body 1, capture div 1, capture span 2, span 2 | 0 true 0");
    // The body's plain listener is itself heard before it stops the event, so the list ends with
    // "body 3" and html, document and window are missing from the way up. The capture entries are
    // all there, since they ran earlier.
    EXPECT_EQ(eval("seen = []; stopAt = body; leaf.dispatchEvent(new Event('poke', { bubbles: true })); seen.join(', ')"),
        "capture window 1, capture document 1, capture html 1, capture body 1, capture div 1, capture span 2, "
        "span 2, div 3, body 3");
    // A node outside the page has only its own ancestors on its path; a
    // "load" event stops at the document.
    EXPECT_EQ(eval("seen = []; var loose = makeElement(FakeElement, 'p'); var child = makeElement(FakeElement, 'b');"
                   "child.parentNode = loose; [loose, child].forEach(function (node) {"
                   "  node.addEventListener('poke', function (e) { seen.push(name(e.currentTarget)); }); });"
                   "child.dispatchEvent(new Event('poke', { bubbles: true }));"
                   "seen.push('|');"
                   "[window, document, body].forEach(function (node) {"
                   "  node.addEventListener('load', function (e) { seen.push('load ' + name(e.currentTarget)); }); });"
                   "body.dispatchEvent(new Event('load', { bubbles: true }));"
                   "seen.join(', ')"),
        "b, p, |, load body, load document");
}

TEST_F(WebGameTest, ListenersThatAreNoFunctionOrObjectAreRefused)
{
    // Each of the four values must throw, which gives four entries. null is accepted without an
    // error: a throw there would be outside the try block and the join would not be reached.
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
    // The handler is source text in the element's attributes. It runs with the element as `this`
    // and the event under the name `event`, so the "click" event leaves "click!" in
    // element.clicked.
    EXPECT_EQ(eval("var element = makeElement(FakeElement, 'div', { onclick: 'this.clicked = event.type + \"!\";' });"
                   "element.dispatchEvent(new Event('click'));"
                   "element.clicked"),
        "click!");
}

TEST_F(WebGameTest, AnErrorEventNobodyListensToIsLoggedOnTargetsThatHadListeners)
{
    // An element that never had a listener can fail quietly. The log has to be completely empty
    // here, so nothing before this point may write to it either.
    eval("var quiet = makeElement(FakeElement, 'img');"
         "quiet.dispatchEvent(new Event('error'));");
    EXPECT_THAT(logLines(), IsEmpty());
    // A listener for another type is enough to make the target count: `loud` listens to "load"
    // only, and its unheard "error" event is logged.
    eval("var loud = makeElement(FakeElement, 'img');"
         "loud.addEventListener('load', function () {});"
         "loud.dispatchEvent(new Event('error'));");
    EXPECT_THAT(logLines(), Contains(HasSubstr("JS:ERROR:unhandled error event")));
}

TEST_F(WebGameTest, EventsCarryTheirInitialFields)
{
    // Extra members of the second argument, here x, end up on the event. join() writes null and
    // undefined as empty text, so the two trailing commas show that target and timeStamp have no
    // value before a dispatch, without telling which of the two it is.
    EXPECT_EQ(eval("var e = new Event('tap', { x: 3, bubbles: true });"
                   "[e.type, e.x, e.bubbles, e.cancelBubble, e.cancelable, e.target, e.timeStamp].join()"),
        "tap,3,true,false,false,,");
    // initEvent sets the type and the two flags, as in a browser; a
    // cancelable event can be cancelled, and stopping it shows on
    // cancelBubble.
    EXPECT_EQ(eval("e.initEvent('other', false, true); e.preventDefault(); e.stopPropagation();"
                   "[e.type, e.bubbles, e.cancelable, e.cancelBubble, e.defaultPrevented, e.returnValue].join()"),
        "other,false,true,true,true,false");
    // The event is made non-cancelable by the last argument of initEvent, so preventDefault has no
    // effect and defaultPrevented stays false.
    EXPECT_EQ(eval("var f = new Event('tap'); f.initEvent('other', true, false); f.preventDefault();"
                   "[f.type, f.bubbles, f.cancelable, f.cancelBubble, f.defaultPrevented].join()"),
        "other,true,false,false,false");
    EXPECT_EQ(eval("var c = new CustomEvent('a', { detail: 1 }); c.initCustomEvent('b', true, true, 2);"
                   "[c.type, c.detail, c instanceof Event].join()"),
        "b,1,true");
}

TEST_F(WebGameTest, RuntimeHooksReachWindow)
{
    // The listener adds the message or the reason only when the event has one, so resize, blur and
    // focus show up as bare names. window.onerror is not given an event but five separate
    // arguments, and has an entry of its own to show its place in the order.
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
    // The thrown value is a plain object with Error.prototype set on it: it passes instanceof
    // Error, while its source and line are fixed by the test and do not depend on where the script
    // engine says the error arose. For the rejection the second argument is the reason.
    eval("ostrel_native.onResize(640, 360);"
         "ostrel_native.onPause(); ostrel_native.onResume();"
         "var thrown = { message: 'bad', sourceURL: 'game.js', line: 7, column: 2 };"
         "Object.setPrototypeOf(thrown, Error.prototype);"
         "ostrel_native.onError(thrown);"
         "ostrel_native.onUncaughtReject(null, 'why');");
    // onPause arrives as "blur" and onResume as "focus". One onError call is heard twice, first by
    // window.onerror and then by the "error" listener, which finds the same place in filename and
    // lineno.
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
    // `describe` writes the three touch lists as identifiers joined with "+", so "1+2" means two
    // fingers. The page position it adds is that of the event, not of each touch.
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
    // The first argument picks the event: 0 is touchstart, 1 touchend, 2 touchmove, 3 touchcancel
    // and 4 click. The hook returns how many listeners heard it: 2 for touchstart (canvas and
    // window), 1 each for move, end and click, and 0 for touchcancel, which has no listener yet.
    EXPECT_EQ(eval("[ostrel_native.onTouch(0, [1], [10], [20]),"
                   " ostrel_native.onTouch(0, [2], [30], [40]),"
                   " ostrel_native.onTouch(2, [1, 2], [11, 31], [21, 41]),"
                   " ostrel_native.onTouch(1, [1], [11], [21]),"
                   " ostrel_native.onTouch(3, [2], [31], [41]),"
                   " ostrel_native.onTouch(4, [5], [50], [60])].join()"),
        "2,2,1,1,0,1");
    // A lifted finger is still in changedTouches but has left the other two lists: the end of
    // touch 1 shows changed=1 and touches=2. With two fingers moving, the event's own position is
    // that of the first, 11,21. The click has identifier 5, for which no touch was started, and is
    // delivered all the same.
    EXPECT_EQ(eval("seen.join('\\n')"),
        "touchstart changed=1 touches=1 targets=1 page=10,20\n"
        "window true\n"
        "touchstart changed=2 touches=1+2 targets=1+2 page=30,40\n"
        "window true\n"
        "touchmove changed=1+2 touches=1+2 targets=1+2 page=11,21\n"
        "touchend changed=1 touches=2 targets=2 page=11,21\n"
        "click 50,60");
    // The hook takes only an identifier and a position for each touch, so the runtime fills in the
    // rest: a radius of 2 both ways, no rotation and a force of 1. A cancel for identifier 9,
    // which never went down, still gives an event with that touch in changedTouches.
    EXPECT_EQ(eval("var touch = null;"
                   "canvas.addEventListener('touchcancel', function (e) { touch = e.changedTouches[0]; });"
                   "ostrel_native.onTouch(3, [9], [1], [2]);"
                   "[touch.screenX, touch.clientY, touch.radiusX, touch.radiusY, touch.rotationAngle, touch.force].join()"),
        "1,2,2,2,0,1");
}

TEST_F(WebGameTest, TouchEventsBubbleFromTheCanvasUntilAListenerStopsThem)
{
    // `stop` holds the name of the event method that the first canvas listener calls, and an empty
    // one calls none. The same listener also cancels the event, so that the window listener can
    // check that defaultPrevented is still set when the event gets there. The `on` handler writes
    // down the time stamp, which the rows expect to be 1234.5 every time, so this test needs a
    // clock that stands still.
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
    // stopPropagation keeps the event from the window but lets the canvas finish its own
    // listeners, so "canvas again" is still heard; stopImmediatePropagation cuts that one off too.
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
        // The touch is lifted again at the end of each row, so that the next row starts with no
        // finger down. Nobody listens to "touchend" here, so this adds nothing to the text.
        EXPECT_EQ(eval(std::string("seen = []; stop = '") + row.stop + "'; ostrel_native.onTouch(0, [1], [5], [6]);"
                       "ostrel_native.onTouch(1, [1], [5], [6]); seen.join()"),
            row.heard);
    }
}

TEST_F(WebGameTest, AnEndForAnUnknownTouchStillLowersTheCount)
{
    // `keep` writes down the touches that are still on the screen according to the latest event,
    // for "touchstart" and "touchend" alike.
    eval("var last = null;"
         "var canvas = makeElement(FakeCanvas, 'canvas');"
         "var keep = function (e) { last = e.touches.map(function (t) { return t.identifier; }).join('+'); };"
         "['touchstart', 'touchend'].forEach(function (type) { canvas.addEventListener(type, keep); });");
    // Touch 1 is down and never lifted, yet the end of the unknown touch 7 takes the count from 1
    // to 0, so the list in that "touchend" is empty.
    EXPECT_EQ(eval("ostrel_native.onTouch(0, [1], [0], [0]);"
                   "ostrel_native.onTouch(1, [7], [0], [0]); last"),
        "");
    // The count never goes below zero, so a new touch shows at once.
    EXPECT_EQ(eval("ostrel_native.onTouch(1, [8], [0], [0]);"
                   "ostrel_native.onTouch(0, [3], [0], [0]); last"),
        "3");
    // "touchstart" has no listener left after the removal, and the hook reports that with 0 even
    // though a touch did start.
    EXPECT_EQ(eval("canvas.removeEventListener('touchstart', keep); ostrel_native.onTouch(0, [4], [0], [0])"), "0");
}

// A page that toggles a switch on "touchstart" (cancelling the touch, as
// phone pages do) and on "click" (for desktops): as in Chromium, one tap
// flips it once, because a browser sends no click for a touch whose
// "touchstart" or "touchend" was cancelled. Listeners on the window are
// passive for "touchstart" unless they say otherwise, so theirs cannot
// cancel.
TEST_F(WebGameTest, ATapWhoseTouchWasCancelledMakesNoClick)
{
    // `tap` sends a start, an end and a click for one identifier, as the engine would, whether or
    // not the touch was cancelled; leaving out the click is up to the runtime. It returns the
    // switch and the number of clicks heard, and both carry over from one tap to the next.
    eval("var canvas = makeElement(FakeCanvas, 'canvas');"
         "var on = false, clicks = 0, cancelAt = 'touchstart';"
         "canvas.addEventListener('touchstart', function (e) {"
         "  if (cancelAt === 'touchstart') { on = !on; e.preventDefault(); } });"
         "canvas.addEventListener('touchend', function (e) {"
         "  if (cancelAt === 'touchend') { on = !on; e.preventDefault(); } });"
         "canvas.addEventListener('click', function () { on = !on; ++clicks; });"
         "var tap = function (id) {"
         "  ostrel_native.onTouch(0, [id], [5], [6]); ostrel_native.onTouch(1, [id], [5], [6]);"
         "  ostrel_native.onTouch(4, [id], [5], [6]); return on + ' ' + clicks; };");
    // "touchstart" flips the switch and cancels the touch. A click that got through would flip it
    // back and give "false 1".
    EXPECT_EQ(eval("tap(0)"), "true 0");
    // The same identifier is used again, and the second tap flips the switch back, still without a
    // click.
    EXPECT_EQ(eval("tap(0)"), "false 0");
    // Cancelling only at the end of the touch holds the click back just as well.
    EXPECT_EQ(eval("cancelAt = 'touchend'; tap(1)"), "true 0");
    // Nobody cancels: the click flips it.
    EXPECT_EQ(eval("cancelAt = ''; tap(1)"), "false 1");
    // The window's listener does call preventDefault, but as a passive one it has no effect, so
    // the click arrives: it flips the switch to true and is the second one counted.
    EXPECT_EQ(eval("window.addEventListener('touchstart', function (e) { e.preventDefault(); }); tap(0)"), "true 2");
    // With passive: false the document's listener may cancel, so no click comes and both values
    // stay as the tap before left them.
    EXPECT_EQ(eval("var cancel = function (e) { e.preventDefault(); };"
                   "document.addEventListener('touchstart', cancel, { passive: false }); tap(0)"),
        "true 2");
    // A touch that ends in a cancel has no tap; the next touch of that
    // identifier starts afresh.
    EXPECT_EQ(eval("document.removeEventListener('touchstart', cancel);"
                   "cancelAt = 'touchstart'; ostrel_native.onTouch(0, [3], [5], [6]); ostrel_native.onTouch(3, [3], [5], [6]);"
                   "cancelAt = ''; tap(3)"),
        "true 3");
}

// Touches and clicks start at the canvas and go along its path: capture
// from the window down, then back up through the canvas's parent, the body
// and the root element to the document and the window.
TEST_F(WebGameTest, TouchesAndClicksGoThroughTheCanvasAncestors)
{
    // The capture listener on the window is added last and must still be heard first. The position
    // in the expected text therefore comes from the path, not from the order in which listeners
    // were added.
    eval("var seen = [];"
         "var html = document.documentElement, body = document.body;"
         "body.parentNode = html;"
         "var div = makeElement(FakeElement, 'div'); div.parentNode = body;"
         "var canvas = makeElement(FakeCanvas, 'canvas'); canvas.parentNode = div;"
         "var name = function (node) {"
         "  return node === window ? 'window' : node === document ? 'document' : node.tagName.toLowerCase(); };"
         "['touchstart', 'click'].forEach(function (type) {"
         "  [window, document, html, body, div, canvas].forEach(function (node) {"
         "    node.addEventListener(type, function (e) { seen.push(type + ' ' + name(e.currentTarget)); });"
         "  });"
         "  window.addEventListener(type, function (e) { seen.push(type + ' window capture ' + (e.target === canvas)); }, true);"
         "});");
    // 7 is six plain listeners plus the window's capture one, for the touch and for the click. The
    // "touchend" between them has no listener and returns 0. The target is the canvas even when
    // the window hears the event.
    EXPECT_EQ(eval("[ostrel_native.onTouch(0, [1], [5], [6]), ostrel_native.onTouch(1, [1], [5], [6]),"
                   " ostrel_native.onTouch(4, [1], [5], [6])].join() + ' | ' + seen.join(', ')"),
        "7,0,7 | touchstart window capture true, touchstart canvas, touchstart div, touchstart body, touchstart html, "
        "touchstart document, touchstart window, click window capture true, click canvas, click div, click body, "
        "click html, click document, click window");
}

// The engine runs the touches' listeners and the animation frames one at a
// time: the promise reactions that one queues run before the next is
// called, as in Chromium ("raf1 micro raf2"). A script calling the hooks
// runs them all at once.
TEST_F(WebGameTest, PromiseReactionsRunAfterEachListenerAndFrameCallback)
{
    const JSGlobalContextRef context = engine.globalContext();
    // The script's own ostrel_native object is taken as a native handle and set as the host's core
    // object, so that calls made by the engine from C++ end up in the hooks that the built-in
    // script installed.
    ObjectRef<ScriptObject> fake = ObjectRef<ScriptObject>::adopt(ScriptObject::fromScript(context,
        engine.evaluate("ostrel_native", "test.js").raw()));
    host.core.reset(fake.get());
    // `queue` makes a callback that records its name and then queues a promise reaction that
    // records the name with "micro". If the callbacks ran in one go, all the plain names would
    // come before the "micro" ones.
    eval("var seen = [];"
         "var canvas = makeElement(FakeCanvas, 'canvas');"
         "var queue = function (name) {"
         "  return function () { seen.push(name); Promise.resolve().then(function () { seen.push(name + ' micro'); }); }; };"
         "canvas.addEventListener('touchstart', queue('canvas'));"
         "document.addEventListener('touchstart', queue('document'));"
         "window.addEventListener('touchstart', queue('window'));"
         "requestAnimationFrame(queue('raf1')); requestAnimationFrame(queue('raf2'));");
    // One touch, with its identifier and position in parallel arrays whose length is the second
    // argument of dispatchTouch.
    const int64_t ids[] = { 1 };
    const float xs[] = { 5 }, ys[] = { 6 };
    engine.dispatchTouch(0, 1, ids, xs, ys);
    EXPECT_EQ(eval("seen.join(', ')"), "canvas, canvas micro, document, document micro, window, window micro");
    eval("seen = [];");
    const ScriptValue time = ScriptValue::fromNumber(16);
    // The result is true for a tick that had frame callbacks to run. Both were asked for once, so
    // the next tick finds none and gives false.
    EXPECT_TRUE(fake->callMethodInSteps(ScriptValueType::Boolean, "onTickSteps", "onTick", 1, &time).toBool());
    EXPECT_EQ(eval("seen.join(', ')"), "raf1, raf1 micro, raf2, raf2 micro");
    EXPECT_FALSE(fake->callMethodInSteps(ScriptValueType::Boolean, "onTickSteps", "onTick", 1, &time).toBool());
    // From a script, at once.
    EXPECT_EQ(eval("seen = []; requestAnimationFrame(queue('raf1')); requestAnimationFrame(queue('raf2'));"
                   "ostrel_native.onTick(32); seen.join(', ')"),
        "raf1, raf2");
    // A page that puts its own hook over the engine's is still called.
    EXPECT_EQ(eval("seen = []; ostrel_native.onTouch = function (type) { seen.push('own ' + type); return 1; }; ''"), "");
    // The page's function gets the event type, 1, as its first argument. The canvas, document and
    // window listeners are still in place but are not heard, since the replaced hook is what would
    // have called them.
    engine.dispatchTouch(1, 1, ids, xs, ys);
    EXPECT_EQ(eval("seen.join(', ')"), "own 1");
    // The host outlives this test body, so it has to let go of the script object here, before
    // `fake` goes out of scope.
    host.core.reset();
}

TEST_F(WebGameTest, NodesInThePageAndTheScreenCanvasAreConnected)
{
    // `loose` has no parent and is not connected. `screen` has none either, but marking it as the
    // main canvas is enough to make it count as part of the page.
    EXPECT_EQ(eval("var body = document.body; body.parentNode = document.documentElement;"
                   "var div = makeElement(FakeElement, 'div'); div.parentNode = body;"
                   "var loose = makeElement(FakeElement, 'div');"
                   "var screen = makeElement(FakeCanvas, 'canvas'); ostrel_native.markMainCanvas(screen);"
                   "[document.isConnected, document.documentElement.isConnected, body.isConnected, div.isConnected,"
                   " loose.isConnected, screen.isConnected].join()"),
        "true,true,true,true,false,true");
}

} // namespace
} // namespace ostrel::testing
