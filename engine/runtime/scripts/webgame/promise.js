'use strict';
// Promises are the script engine's own: the type that async functions
// return, so every promise a game meets is `instanceof Promise` and its
// reactions run as soon as the current script call ends. The engine tells
// the runtime, through the hook "trackRejection", of each promise that was
// rejected and still had no handler once those reactions ran; such a promise
// is remembered until the runtime's per-frame "tickPendingReject" reports
// it, once, unless a handler is attached first.

const native = require('./native');

// Rejected promises without a handler: promise -> {reason, error}, where
// the error carries the stack of the rejection.
const unhandled = new Map();

function textOf(value) {
  try {
    return String(value);
  } catch (error) {
    return Object.prototype.toString.call(value);
  }
}

function trackRejection(promise, reason) {
  unhandled.set(promise, { reason, error: reason instanceof Error ? reason : new Error(textOf(reason)) });
}

// A handler attached before the report takes the rejection over: `catch`
// and `finally` attach theirs through `then` too.
function watchHandlers(Promise) {
  const nativeThen = Promise.prototype.then;
  const { then } = {
    then(onFulfilled, onRejected) {
      if (unhandled.size !== 0)
        unhandled.delete(this);
      return nativeThen.call(this, onFulfilled, onRejected);
    },
  };
  Object.defineProperty(Promise.prototype, 'then', { value: then, writable: true, configurable: true });
}

// Reports every rejection that is still without a handler, once.
function tickPendingReject() {
  if (unhandled.size === 0)
    return;
  const reports = Array.from(unhandled);
  unhandled.clear();
  for (const [promise, { reason, error }] of reports) {
    native.uncaughtPromise(promise, error);
    if (typeof native.onUncaughtReject === 'function')
      native.onUncaughtReject(promise, reason);
  }
}

function installPromise(global) {
  watchHandlers(global.Promise);
  native.trackRejection = trackRejection;
  native.tickPendingReject = tickPendingReject;
}

module.exports = { installPromise };
