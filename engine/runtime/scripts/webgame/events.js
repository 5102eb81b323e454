'use strict';
// Event targets. `window`, `document`, DOM nodes and the adapters' objects
// share these operations. Listeners live in a side table keyed by the target,
// so native wrappers carry no script fields for them. Events never bubble:
// dispatching reaches only the target itself.

const native = require('./native');

// target -> Map(type -> [listener])
const listenerTables = new WeakMap();
// Targets that ever had a listener: an "error" event nobody listens to on
// them is worth a log line.
const listenedTargets = new WeakSet();

function listenersOf(target, type) {
  const table = listenerTables.get(target);
  return (table && table.get(type)) || null;
}

function addEventListener(type, listener) {
  if (listener === null)
    return;
  if (typeof listener !== 'function' && typeof listener !== 'object')
    throw new TypeError('Type error');
  let table = listenerTables.get(this);
  if (!table) {
    table = new Map();
    listenerTables.set(this, table);
  }
  const key = String(type);
  const list = table.get(key);
  if (list)
    list.push(listener);
  else
    table.set(key, [listener]);
  listenedTargets.add(this);
}

function removeEventListener(type, listener) {
  const list = listenersOf(this, String(type));
  if (!list)
    return;
  const index = list.indexOf(listener);
  if (index >= 0)
    list.splice(index, 1);
}

function dispatchEvent(event) {
  return dispatch(this, event);
}

// Calls the target's "on" handler for the event: its property when that is a
// function, else, on an element, the attribute of that name compiled as the
// body of a function of `event`.
function callOnHandler(target, event) {
  const name = 'on' + event.type;
  const handler = target[name];
  if (typeof handler === 'function') {
    handler.call(target, event);
    return;
  }
  const HTMLElement = native.global.HTMLElement;
  if (handler != null || typeof HTMLElement !== 'function' || !(target instanceof HTMLElement))
    return;
  const code = target.getAttribute(name);
  if (typeof code === 'string')
    new Function('event', code).call(target, event);
}

function callListener(target, listener, event) {
  if (typeof listener === 'function')
    listener.call(target, event);
  else if (listener && typeof listener.handleEvent === 'function')
    listener.handleEvent(event);
}

// Sends an event to a target: its "on" handler (unless `skipOnHandler`), then
// every listener of the event's type, on a copy of the list so that listeners
// may add or remove listeners.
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
  defineMethods,
  makeEventTarget,
};
