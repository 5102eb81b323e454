'use strict';
// Event targets. `window`, `document`, DOM nodes and the adapters' objects
// share these operations. Listeners live in a side table keyed by the target,
// so native wrappers carry no script fields for them. Events never bubble:
// dispatching reaches only the target itself.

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

// target -> Map(type -> [listener])
const listenerTables = new WeakMap();
// Targets that ever had a listener: an "error" event nobody listens to on
// them is worth a log line.
const listenedTargets = new WeakSet();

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

function addEventListener(type, listener) {
  if (listener === null)
    return;
  if (typeof listener !== 'function' && typeof listener !== 'object')
    throw new TypeError('Type error');
  const target = targetOf(this);
  let table = listenerTables.get(target);
  if (!table) {
    table = new Map();
    listenerTables.set(target, table);
  }
  const key = String(type);
  const list = table.get(key);
  if (list)
    list.push(listener);
  else
    table.set(key, [listener]);
  listenedTargets.add(target);
}

function removeEventListener(type, listener) {
  const list = listenersOf(targetOf(this), String(type));
  if (!list)
    return;
  const index = list.indexOf(listener);
  if (index >= 0)
    list.splice(index, 1);
}

function dispatchEvent(event) {
  return dispatch(targetOf(this), event);
}

// Calls the target's "on" handler for the event: its property when that is a
// function, else, on an element, the attribute of that name compiled as the
// body of a function of `event`.
function callOnHandler(target, event) {
  const name = 'on' + event.type;
  const handler = target[name];
  if (typeof handler === 'function') {
    callReporting(handler, target, event);
    return;
  }
  // The engine's classes are objects, not functions, to typeof; instanceof
  // still works through their prototype.
  const HTMLElement = native.global.HTMLElement;
  if (handler != null || HTMLElement == null || HTMLElement.prototype == null || !(target instanceof HTMLElement))
    return;
  const code = target.getAttribute(name);
  // Compiled inside the call, so an attribute that does not compile is
  // reported like one that throws.
  if (typeof code === 'string')
    callReporting(function () { new Function('event', code).call(this, event); }, target);
}

function callListener(target, listener, event) {
  if (typeof listener === 'function')
    callReporting(listener, target, event);
  else if (listener && typeof listener.handleEvent === 'function')
    callReporting(listener.handleEvent, listener, event);
}

// Sends an event along a path, from its target (the first node) outwards,
// as a bubbling event goes: at each node its "on" handler, then its
// listeners, with `currentTarget` the node. A listener that stops
// propagation ends the walk after its node (at once, for an immediate
// stop). Gives how many handlers and listeners were called.
function dispatchAlong(path, event) {
  let called = 0;
  const call = (node, fn, thisArg) => {
    if (event.$immediateStop)
      return;
    callReporting(fn, thisArg, event);
    ++called;
  };
  event.target = path[0];
  for (const node of path) {
    event.currentTarget = node;
    const handler = node['on' + event.type];
    if (typeof handler === 'function')
      call(node, handler, node);
    const list = listenersOf(node, String(event.type));
    for (const listener of list ? list.slice() : []) {
      if (typeof listener === 'function')
        call(node, listener, node);
      else if (listener && typeof listener.handleEvent === 'function')
        call(node, listener.handleEvent, listener);
    }
    if (event.$stopped)
      break;
  }
  event.currentTarget = null;
  return called;
}

// Sends an event to a target: its "on" handler (unless `skipOnHandler`), then
// every listener of the event's type, on a copy of the list so that listeners
// may add or remove listeners. One that throws is reported, and the rest
// still run.
function dispatch(target, event, skipOnHandler) {
  event.target = target;
  if (!skipOnHandler)
    callOnHandler(target, event);
  const list = listenersOf(target, String(event.type));
  if (event.type === 'error' && (!list || list.length === 0) && listenedTargets.has(target))
    console.error('unhandled error event', event);
  if (list) {
    for (const listener of list.slice())
      callListener(target, listener, event);
  }
  return true;
}

class Event {
  constructor(type, init) {
    this.bubbles = false;
    this.cancelBubble = false;
    this.cancelable = false;
    this.target = null;
    this.timeStamp = null;
    this.type = type;
    if (init)
      Object.assign(this, init);
  }

  // Events never bubble here, so the flag that asks for bubbling is kept as
  // whether propagation is cancelled; `bubbles` stays as it was made.
  initEvent(type, bubbles, cancelable) {
    this.type = type;
    this.cancelBubble = !!bubbles;
    this.cancelable = !!cancelable;
  }

  // Events reach their target only and have no default action to prevent.
  preventDefault() {}
  stopPropagation() {}
  stopImmediatePropagation() {}
  initMouseEvent() {}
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
  dispatch,
  dispatchAlong,
  callReporting,
  defineMethods,
  makeEventTarget,
};
