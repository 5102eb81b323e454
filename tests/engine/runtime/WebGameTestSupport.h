/*
 * Builds the page that the WebGame tests run in: a script replaces the global `ostrel_native` with
 * a recording fake, and the real environment script is then evaluated on top of it. Tests act on
 * the page through eval() and read the native side back as text with takeCalls(). Timers and
 * resource requests do not finish by themselves; a test fires them with runTimers() or through the
 * stored callback. A group of tests changes the fake by overriding adjustments(), which takes
 * effect before the environment script runs.
 */
#pragma once

// The browser environment script in a real script context over a fake
// `ostrel_native`: every native function records its call in `calls`, timers
// wait in `timers` until `runTimers()`, and the DOM parser and DOM classes are
// small script stand-ins.

#include "engine/runtime/ScriptEngineTestSupport.h"

#include "engine/runtime/BuiltinScripts.h"

#include <string>

namespace ostrel::testing {

// The engine's own object is kept in `engineCore`, and its reportError is read before the
// assignment replaces the global. A call is recorded as its name and arguments, with strings in
// JSON quotes: record('f', ['a', 5]) gives `f("a", 5)`. FakeNode throws when called, so elements
// are made with Object.create and never run a constructor. removeTimer both filters `timers` and
// marks the entry, because runTimers() has already moved the due entries to another array. A
// repeating timer is put back before its function runs, so the function can remove it.
inline constexpr const char* kFakeNative = R"JS(
var engineCore = ostrel_native;
var calls = [];
var timers = [];
var nextTimerId = 1;
function record(name, args) {
  calls.push(name + '(' + Array.prototype.map.call(args, function (a) {
    return typeof a === 'string' ? JSON.stringify(a) : String(a);
  }).join(', ') + ')');
}
function recorder(name, result) {
  return function () { record(name, arguments); return result; };
}
// Runs the timers that are due now, the way the engine's frame does: a
// repeating timer stays, the others go.
function runTimers() {
  var due = timers;
  timers = [];
  due.forEach(function (timer) {
    if (timer.removed) return;
    if (timer.repeat) timers.push(timer);
    timer.fn();
  });
}
function FakeNode() { throw new TypeError('function is not a constructor'); }
function FakeText() {}
FakeText.prototype = Object.create(FakeNode.prototype);
function FakeElement() {}
FakeElement.prototype = Object.create(FakeNode.prototype);
FakeElement.prototype.getAttribute = function (name) {
  return Object.prototype.hasOwnProperty.call(this.attributes, name) ? this.attributes[name] : null;
};
function FakeCanvas() {}
FakeCanvas.prototype = Object.create(FakeElement.prototype);
function makeElement(Class, tag, attributes) {
  var element = Object.create(Class.prototype);
  element.tagName = tag;
  element.attributes = attributes || {};
  return element;
}
var page = {
  html: makeElement(FakeElement, 'html'),
  body: makeElement(FakeElement, 'body'),
  styled: makeElement(FakeElement, 'div', { id: 'styled' }),
  canvas: makeElement(FakeCanvas, 'canvas', { id: 'game' }),
};
page.styled.style = { kept: true };
page.canvas.nativeDomInit = function () { record('canvas.nativeDomInit', arguments); };
var fakeParser = {
  getElementsByTagName: function (tag) {
    record('DomParser.getElementsByTagName', arguments);
    return tag === 'body' ? [page.body] : tag === 'div' ? [page.styled, page.body] : [];
  },
  getElementsByName: function () { return []; },
  getElementsByClassName: function () { return [page.styled]; },
  querySelectorAll: function () { return []; },
  querySelector: function (id) { return id === 'game' ? page.canvas : id === 'styled' ? page.styled : undefined; },
  getElementById: function (id) { return id === 'styled' ? page.styled : undefined; },
  getDocumentElement: function () { record('DomParser.getDocumentElement', arguments); return page.html; },
  write: recorder('DomParser.write'),
  createElement: function (tag) {
    record('DomParser.createElement', arguments);
    var element = makeElement(tag === 'canvas' ? FakeCanvas : FakeElement, tag);
    element.nativeDomInit = function () { record(tag + '.nativeDomInit', arguments); };
    return element;
  },
};
ostrel_native = {
  global: this,
  mode: 0,
  jsengine: 'jsc',
  nativeConsole: true,
  jsinspector: false,
  Node: FakeNode,
  Text: FakeText,
  HTMLElement: FakeElement,
  HTMLCanvasElement: FakeCanvas,
  DomParser: fakeParser,
  getWindowInnerWidth: function () { return 320; },
  getWindowInnerHeight: function () { return 480; },
  getDevicePixelRatio: function () { return 2; },
  getUserAgent: function () { return 'Mozilla/5.0 (Linux) AppleWebKit/537.36 OstrelNative'; },
  getPlatform: function () { return 'Linux'; },
  getSystemInfo: function () { return '{"brand":"Apple","platform":"ios"}'; },
  performanceNow: function () { return 1234.5; },
  btoa_atob: function (text, encode) { return (encode ? 'enc:' : 'dec:') + text; },
  alert: recorder('alert'),
  reload: recorder('reload'),
  log: recorder('log'),
  sendInfoToPlugin: recorder('sendInfoToPlugin'),
  // The engine's own report, so a caught exception reaches the recording
  // host as it would reach the real one.
  reportError: ostrel_native.reportError,
  uncaughtPromise: function (promise, error) {
    record('uncaughtPromise', [error instanceof Error ? 'Error: ' + error.message : error]);
  },
  loadArchive: function (path) { record('loadArchive', arguments); return path !== 'bad.zip'; },
  loadResource: function (url, callback) { record('loadResource', [url]); this.lastRequest = callback; },
  addTimer: function (fn, delay, repeat) {
    if (typeof fn !== 'function') return 0;
    var id = nextTimerId++;
    timers.push({ id: id, fn: fn, delay: delay, repeat: repeat });
    return id;
  },
  removeTimer: function (id) {
    record('removeTimer', arguments);
    timers.forEach(function (timer) { if (timer.id === id) timer.removed = true; });
    timers = timers.filter(function (timer) { return timer.id !== id; });
  },
};
)JS";

// A fresh context with the fake native object and the browser environment
// script evaluated from the compiled block.
class WebGameTest : public ScriptEngineTest {
protected:
    // The order is fixed: fake, adjustments, environment. A fatal assertion here keeps the test
    // body from running, so a test does not start on a half-built page.
    void SetUp() override
    {
        ScriptEngineTest::SetUp();
        engine.init();
        // eval() gives "<failed>" for a script that did not run, so any other value is accepted
        // here.
        ASSERT_NE(eval(kFakeNative), "<failed>");
        // The virtual call is made from SetUp and not from a constructor, where an override in a
        // derived fixture would not be reached yet.
        ASSERT_NE(eval(adjustments()), "<failed>");
        // The block is inflated before a script is looked up in it by its address.
        ASSERT_TRUE(m_scripts.inflate());
        const std::string_view source = m_scripts.script("ostrel://native/WebGame.js");
        // An empty view would evaluate without an error and leave the page without its
        // environment, so it is ruled out first.
        ASSERT_FALSE(source.empty());
        engine.runScript(source, "ostrel://native/WebGame.js", 0);
        // reportError in the fake is the engine's own, so an exception it reports while the
        // environment loads lands in this list. front() is evaluated only when the assertion
        // fails.
        ASSERT_TRUE(host.jsErrors.empty()) << host.jsErrors.front();
        // Tests that look for log lines then see only their own. `calls` is not emptied here, so
        // the first takeCalls() also returns whatever was recorded while the environment loaded.
        log.clear();
    }

    // Script run after the fake is made and before the environment is, to
    // change the fake for one group of tests.
    virtual std::string adjustments() const { return "undefined"; }

    // The recorded native calls since the last look, joined with "; ".
    std::string takeCalls() { return eval("var taken = calls.join('; '); calls = []; taken"); }

private:
    BuiltinScripts m_scripts;
};

} // namespace ostrel::testing
