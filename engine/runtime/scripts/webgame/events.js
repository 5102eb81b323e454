'use strict';
// Event targets. `window`, `document`, DOM nodes and the adapters' objects
// share these operations. Listeners live in a side table keyed by the target,
// so native wrappers carry no script fields for them; each target keeps, per
// event type, the DOM's listener list: a callback is there once per capture
// flag, with its "once" and "passive" flags.
//
// A page's `dispatchEvent` and the engine's touches and clicks go along the
// DOM's event path: capture from the window down to the target, the target
// itself, and, for an event that bubbles, back up through the target's
// ancestors, the document and the window. The engine's own notices to one
// object (a load, a socket message, a resize of the window) reach that
// object only, as before.
//
// Dispatching is written as steps (generators that stop after each handler
// or listener they call): the engine runs the steps of the touches and clicks
// it sends one native call at a time, so that the promise reactions a
// listener queues run before the next listener is called, as in a browser.
// A dispatch from a script runs all its steps at once.

const native = require('./native');

// The engine's report of an uncaught exception (the host's "@onJSError", the
// window's "error" event, the logs), kept as it was at start so that a game
// writing over the native object cannot take it away.
const reportError = native.reportError;

// Calls a game's function for an event source: a listener, an "on" handler,
// an animation frame. What it throws is reported as uncaught and goes no
// further, as in a browser: the other listeners still run and the code that
// sent the event (a request's open, the page's load sequence) carries on. A
// throw from the window's "error" listeners while a report runs is dropped by
// the engine, so a listener that always throws cannot loop.
function callReporting(fn, thisArg, argument) {
  try {
    fn.call(thisArg, argument);
  } catch (error) {
    reportError(error);
  }
}

// Event phases, as the DOM numbers them.
const NONE = 0;
const CAPTURING_PHASE = 1;
const AT_TARGET = 2;
const BUBBLING_PHASE = 3;

// target -> Map(type -> [entry]); an entry is {callback, capture, once,
// passive, removed}.
const listenerTables = new WeakMap();
// Targets that ever had a listener: an "error" event nobody listens to on
// them is worth a log line.
const listenedTargets = new WeakSet();

// Types whose listeners on the window, the document, its root element and
// its body are passive unless the page says otherwise (the DOM's default
// passive value): they cannot cancel the event.
const kDefaultPassiveTypes = new Set(['touchstart', 'touchmove', 'wheel', 'mousewheel']);

function listenersOf(target, type) {
  const table = listenerTables.get(target);
  return (table && table.get(type)) || null;
}

// The target of a listener call: the window's functions called bare (as
// `addEventListener(...)` in a page script) have no receiver and mean the
// window itself.
function targetOf(receiver) {
  return receiver === undefined || receiver === null ? native.global : receiver;
}

function isObject(value) {
  return value !== null && (typeof value === 'object' || typeof value === 'function');
}

// The page's document, null before it exists.
function documentOf(global) {
  const document = global.document;
  return isObject(document) ? document : null;
}

function defaultPassive(target, type) {
  if (!kDefaultPassiveTypes.has(type))
    return false;
  const global = native.global;
  if (target === global)
    return true;
  const document = documentOf(global);
  return document !== null && (target === document || target === document.documentElement || target === document.body);
}

// The options argument of addEventListener and removeEventListener: a
// boolean is the capture flag; an object may also carry once, passive (null
// when it does not say) and an abort signal.
function flattenOptions(options) {
  if (!isObject(options))
    return { capture: !!options, once: false, passive: null, signal: null };
  return {
    capture: !!options.capture,
    once: !!options.once,
    passive: options.passive === undefined ? null : !!options.passive,
    signal: isObject(options.signal) ? options.signal : null,
  };
}

function removeEntry(target, type, entry) {
  entry.removed = true;
  const list = listenersOf(target, type);
  const index = list ? list.indexOf(entry) : -1;
  if (index >= 0)
    list.splice(index, 1);
}

function addEventListener(type, listener, options) {
  if (listener === null)
    return;
  if (typeof listener !== 'function' && typeof listener !== 'object')
    throw new TypeError('Type error');
  const target = targetOf(this);
  const flat = flattenOptions(options);
  if (flat.signal && flat.signal.aborted)
    return;
  const key = String(type);
  let table = listenerTables.get(target);
  if (!table) {
    table = new Map();
    listenerTables.set(target, table);
  }
  let list = table.get(key);
  if (!list) {
    list = [];
    table.set(key, list);
  }
  listenedTargets.add(target);
  // The same callback with the same capture flag is listed once.
  if (list.some((entry) => entry.callback === listener && entry.capture === flat.capture))
    return;
  const entry = {
    callback: listener,
    capture: flat.capture,
    once: flat.once,
    passive: flat.passive === null ? defaultPassive(target, key) : flat.passive,
    removed: false,
  };
  list.push(entry);
  if (flat.signal && typeof flat.signal.addEventListener === 'function')
    flat.signal.addEventListener('abort', () => removeEntry(target, key, entry));
}

// Takes out the entry of the callback with the same capture flag.
function removeEventListener(type, listener, options) {
  const target = targetOf(this);
  const key = String(type);
  const list = listenersOf(target, key);
  if (!list)
    return;
  const capture = flattenOptions(options).capture;
  const entry = list.find((candidate) => candidate.callback === listener && candidate.capture === capture);
  if (entry)
    removeEntry(target, key, entry);
}

// Flags of an event that the page does not see as fields.
function setHidden(event, name, value) {
  Object.defineProperty(event, name, { value, writable: true, configurable: true, enumerable: false });
}

function hidden(event, name) {
  return isObject(event) ? event[name] : undefined;
}

// Calls the target's "on" handler for the event: its property when that is a
// function, else, on an element, the attribute of that name compiled as the
// body of a function of `event`. True when one was called.
function callOnHandler(target, event) {
  const name = 'on' + event.type;
  const handler = target[name];
  if (typeof handler === 'function') {
    callReporting(handler, target, event);
    return true;
  }
  // The engine's classes are objects, not functions, to typeof; instanceof
  // still works through their prototype.
  const HTMLElement = native.global.HTMLElement;
  if (handler != null || HTMLElement == null || HTMLElement.prototype == null || !(target instanceof HTMLElement) ||
      typeof target.getAttribute !== 'function')
    return false;
  const code = target.getAttribute(name);
  // Compiled inside the call, so an attribute that does not compile is
  // reported like one that throws.
  if (typeof code !== 'string')
    return false;
  callReporting(function () { new Function('event', code).call(this, event); }, target);
  return true;
}

// Calls a listener entry's callback (a function, or an object's
// handleEvent); a passive one cannot cancel the event. False when the
// entry has nothing to call.
function callListener(entry, node, event) {
  const listener = entry.callback;
  const isFunction = typeof listener === 'function';
  const fn = isFunction ? listener : listener && listener.handleEvent;
  if (typeof fn !== 'function')
    return false;
  if (entry.passive)
    setHidden(event, '$inPassive', true);
  callReporting(fn, isFunction ? node : listener, event);
  if (entry.passive)
    setHidden(event, '$inPassive', false);
  return true;
}

// One node's part of a dispatch in one pass ("capturing" or "bubbling"):
// in the bubbling pass its "on" handler first, then its listeners of that
// pass, on a copy of the list (listeners added meanwhile wait for the next
// event; ones removed meanwhile are not called). Stops after each call;
// `state.called` counts them.
function* invokeSteps(node, event, pass, state) {
  if (hidden(event, '$stop'))
    return;
  event.currentTarget = node;
  if (pass === 'bubbling' && !state.skipOnHandler) {
    if (callOnHandler(node, event)) {
      ++state.called;
      yield;
      if (hidden(event, '$immediateStop'))
        return;
    }
  }
  const list = listenersOf(node, String(event.type));
  if (!list)
    return;
  for (const entry of list.slice()) {
    if (entry.removed || entry.capture !== (pass === 'capturing'))
      continue;
    if (entry.once)
      removeEntry(node, String(event.type), entry);
    if (!callListener(entry, node, event))
      continue;
    ++state.called;
    yield;
    if (hidden(event, '$immediateStop'))
      return;
  }
}

// The steps of one dispatch along `path` (the target first, then its
// ancestors outwards). Gives how many handlers and listeners were called.
function* pathSteps(path, event, options) {
  const state = { called: 0, skipOnHandler: !!(options && options.skipOnHandler) };
  const target = path[0];
  event.target = target;
  setHidden(event, '$path', path);
  for (let i = path.length - 1; i >= 0; --i) {
    event.eventPhase = i === 0 ? AT_TARGET : CAPTURING_PHASE;
    yield* invokeSteps(path[i], event, 'capturing', state);
  }
  for (let i = 0; i < path.length; ++i) {
    if (i > 0 && !event.bubbles)
      break;
    event.eventPhase = i === 0 ? AT_TARGET : BUBBLING_PHASE;
    yield* invokeSteps(path[i], event, 'bubbling', state);
  }
  event.eventPhase = NONE;
  event.currentTarget = null;
  setHidden(event, '$path', null);
  setHidden(event, '$stop', false);
  setHidden(event, '$immediateStop', false);
  return state.called;
}

// Runs steps to their end at once; gives their final value.
function runSteps(steps) {
  let step = steps.next();
  while (!step.done)
    step = steps.next();
  return step.value;
}

// Installs a hook that the engine calls on the native object, in two forms:
// `native[name]` runs the steps of `stepsOf` at once (for scripts), and
// `native[name + 'Steps']` gives them for the engine to run one at a time.
// A script that later puts a function of its own over `native[name]` is
// still heard: the steps form then calls that function at once.
function installSteppedHook(name, stepsOf) {
  const run = function (...args) {
    return runSteps(stepsOf.apply(this, args));
  };
  const steps = function* (...args) {
    const current = native[name];
    if (current !== run && typeof current === 'function')
      return current.apply(this, args);
    return yield* stepsOf.apply(this, args);
  };
  Object.defineProperty(steps, 'stepsOf', { value: stepsOf });
  native[name] = run;
  native[name + 'Steps'] = steps;
}

// The steps function of a hook installed by installSteppedHook, so that a
// module can put its own work around it; null when the hook has none.
function hookSteps(name) {
  const steps = native[name + 'Steps'];
  return typeof steps === 'function' && typeof steps.stepsOf === 'function' ? steps.stepsOf : null;
}

function parentOf(node) {
  let parent;
  try {
    parent = node.parentNode;
  } catch (error) {
    return null;
  }
  return isObject(parent) ? parent : null;
}

// The node and its ancestors, the node first, as far up as the tree goes
// (the root element has no parent here: the document has no node of its
// own).
function ancestry(node) {
  const chain = [node];
  for (let parent = parentOf(node); parent !== null && !chain.includes(parent); parent = parentOf(parent))
    chain.push(parent);
  return chain;
}

function isNode(target) {
  const Node = native.global.Node;
  return Node != null && Node.prototype != null && target instanceof Node;
}

// True for a node in the page's tree (and the document itself).
function isInPage(node) {
  const document = documentOf(native.global);
  if (document === null)
    return false;
  if (node === document)
    return true;
  const chain = ancestry(node);
  const html = document.documentElement;
  return isObject(html) && chain[chain.length - 1] === html;
}

// Nodes that a script took out of the page (removed, or moved under a node
// outside it), so that what is below them counts as gone from the page
// rather than as never put there.
const takenOut = new WeakSet();

// True for a node that was in the page and is no longer: a script took it,
// or a node above it, out of the page's tree and has not put it back.
function hasLeftPage(node) {
  return isObject(node) && !isInPage(node) && ancestry(node).some((each) => takenOut.has(each));
}

// Wraps the tree changes of `prototype` (appendChild, insertBefore,
// removeChild, which take the moved node first) so that a node they take out
// of the page is noted.
function noteNodesLeavingPage(prototype) {
  for (const name of ['appendChild', 'insertBefore', 'removeChild']) {
    const change = prototype[name];
    if (typeof change !== 'function')
      continue;
    defineMethods(prototype, {
      [name](node, ...rest) {
        if (!isObject(node) || !isInPage(node))
          return change.call(this, node, ...rest);
        const result = change.call(this, node, ...rest);
        if (!isInPage(node))
          takenOut.add(node);
        return result;
      },
    });
  }
}

// The DOM's event path from a target: a node and its ancestors, then, for a
// node in the page (or one the engine shows as if it were, `shownAsInPage`),
// the document and the window. The document's parent is the window except
// for "load" events. Other targets are alone on their path.
function eventPath(target, event, shownAsInPage) {
  const global = native.global;
  if (target === global)
    return [target];
  const document = documentOf(global);
  if (document !== null && target === document)
    return event.type === 'load' ? [target] : [target, global];
  if (!isNode(target) && !shownAsInPage)
    return [target];
  const path = ancestry(target);
  if (document !== null && (shownAsInPage || path[path.length - 1] === document.documentElement)) {
    path.push(document);
    if (event.type !== 'load')
      path.push(global);
  }
  return path;
}

// A page's dispatchEvent: along the event's path, all at once. Gives false
// when a listener cancelled the event.
function dispatchEvent(event) {
  const target = targetOf(this);
  if (!isObject(event))
    throw new TypeError('Type error');
  runSteps(pathSteps(eventPath(target, event, false), event));
  warnUnheardError(target, event);
  return !event.defaultPrevented;
}

// When an object that has ever had a listener is sent an "error" event and
// no "error" listener is present, that is logged.
function warnUnheardError(target, event) {
  if (event.type !== 'error' || !listenedTargets.has(target))
    return;
  const list = listenersOf(target, 'error');
  if (!list || list.length === 0)
    console.error('unhandled error event', event);
}

// The engine's notice to one object: its "on" handler (unless
// `skipOnHandler`), then its listeners (capturing ones first), with the
// object as target. One that throws is reported, and the rest still run.
function dispatch(target, event, skipOnHandler) {
  runSteps(pathSteps([target], event, { skipOnHandler }));
  warnUnheardError(target, event);
  return true;
}

// The steps of an event from the engine's input at its target alone, with
// no path around it. Gives how many handlers and listeners were called.
function targetOnlySteps(target, event) {
  return pathSteps([target], event);
}

// True when the target has a listener for one of `types` (a set of names).
function listensFor(target, types) {
  const table = listenerTables.get(target);
  if (!table)
    return false;
  for (const [type, list] of table) {
    if (types.has(type) && list.length > 0)
      return true;
  }
  return false;
}

// The steps of an event from the engine's input (a touch, a click) at a
// target: along its event path, with the document and the window after its
// ancestors even when the target is a canvas the screen shows outside the
// page's tree. Gives how many handlers and listeners were called.
function inputDispatchSteps(target, event) {
  return pathSteps(eventPath(target, event, true), event);
}

// An event: the DOM's fields and flags, and whatever else the init object
// gives (the engine's events carry their data that way).
class Event {
  constructor(type, init) {
    this.bubbles = false;
    this.cancelable = false;
    this.composed = false;
    this.defaultPrevented = false;
    this.eventPhase = NONE;
    this.target = null;
    this.currentTarget = null;
    this.timeStamp = null;
    this.isTrusted = false;
    this.type = type;
    if (init)
      Object.assign(this, init);
  }

  // True once propagation is stopped; setting it true stops it.
  get cancelBubble() {
    return !!this.$stop;
  }

  set cancelBubble(value) {
    if (value)
      setHidden(this, '$stop', true);
  }

  // False once the default action is cancelled; setting it false cancels.
  get returnValue() {
    return !this.defaultPrevented;
  }

  set returnValue(value) {
    if (!value)
      this.preventDefault();
  }

  initEvent(type, bubbles, cancelable) {
    if (this.$path)
      return;
    this.type = String(type);
    this.bubbles = !!bubbles;
    this.cancelable = !!cancelable;
    this.defaultPrevented = false;
    setHidden(this, '$stop', false);
    setHidden(this, '$immediateStop', false);
  }

  // Cancels the default action of a cancelable event, except from a
  // passive listener.
  preventDefault() {
    if (this.cancelable && !this.$inPassive)
      this.defaultPrevented = true;
  }

  stopPropagation() {
    setHidden(this, '$stop', true);
  }

  stopImmediatePropagation() {
    setHidden(this, '$stop', true);
    setHidden(this, '$immediateStop', true);
  }

  // The path of the event while it is being dispatched.
  composedPath() {
    return this.$path ? this.$path.slice() : [];
  }

  initMouseEvent() {}
}

for (const [name, value] of [['NONE', NONE], ['CAPTURING_PHASE', CAPTURING_PHASE], ['AT_TARGET', AT_TARGET],
  ['BUBBLING_PHASE', BUBBLING_PHASE]]) {
  Object.defineProperty(Event, name, { value, enumerable: true });
  Object.defineProperty(Event.prototype, name, { value, enumerable: true });
}

class CustomEvent extends Event {
  initCustomEvent(type) {
    this.type = type;
  }
}

// Puts functions on an object the way built-in methods are: writable,
// configurable and not enumerable.
function defineMethods(target, methods) {
  for (const name of Object.keys(methods)) {
    Object.defineProperty(target, name, {
      value: methods[name],
      writable: true,
      configurable: true,
      enumerable: false,
    });
  }
}

function makeEventTarget(target) {
  defineMethods(target, { addEventListener, removeEventListener, dispatchEvent });
}

module.exports = {
  Event,
  CustomEvent,
  addEventListener,
  removeEventListener,
  dispatchEvent,
  dispatch,
  inputDispatchSteps,
  targetOnlySteps,
  listensFor,
  runSteps,
  installSteppedHook,
  hookSteps,
  isInPage,
  hasLeftPage,
  noteNodesLeavingPage,
  callReporting,
  defineMethods,
  makeEventTarget,
};
