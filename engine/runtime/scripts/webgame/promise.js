'use strict';
// The engine's own Promise. Reactions run from one queue that a timer
// flushes, and a promise rejected with no handler is remembered until the
// runtime's per-frame "tickPendingReject" reports it, once.

const native = require('./native');
const timers = require('./timers');

const kPending = 0;
const kFulfilled = 1;
const kRejected = 2;

// promise -> {state, value, reactions, handled}
const records = new WeakMap();

// Reactions waiting to run, as callback and argument pairs. The first pair
// put into an empty queue schedules one flush, which runs every pair queued
// by then, also those queued while it runs.
let jobs = [];

function flushJobs() {
  const running = jobs;
  try {
    for (let i = 0; i < running.length; i += 2)
      running[i](running[i + 1]);
  } finally {
    jobs = [];
  }
}

function enqueue(callback, argument) {
  jobs.push(callback, argument);
  if (jobs.length === 2)
    timers.setTimeout(flushJobs, 1);
}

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

function settle(promise, state, value) {
  const record = records.get(promise);
  if (record.state !== kPending)
    return;
  record.state = state;
  record.value = value;
  if (state === kRejected && !record.handled)
    unhandled.set(promise, { reason: value, error: value instanceof Error ? value : new Error(textOf(value)) });
  const reactions = record.reactions;
  record.reactions = null;
  for (const reaction of reactions)
    enqueue(reaction, record);
}

// Resolves a promise with a value, following thenables.
function resolve(promise, value) {
  if (value === promise) {
    settle(promise, kRejected, new TypeError('You cannot resolve a promise with itself'));
    return;
  }
  if (value === null || (typeof value !== 'object' && typeof value !== 'function')) {
    settle(promise, kFulfilled, value);
    return;
  }
  let then;
  try {
    then = value.then;
  } catch (error) {
    settle(promise, kRejected, error);
    return;
  }
  if (typeof then !== 'function') {
    settle(promise, kFulfilled, value);
    return;
  }
  const [resolveOnce, rejectOnce] = resolvers(promise);
  try {
    then.call(value, resolveOnce, rejectOnce);
  } catch (error) {
    rejectOnce(error);
  }
}

// The resolve and reject functions of a promise; only the first call of
// either counts.
function resolvers(promise) {
  let done = false;
  return [
    (value) => {
      if (!done) {
        done = true;
        resolve(promise, value);
      }
    },
    (reason) => {
      if (!done) {
        done = true;
        settle(promise, kRejected, reason);
      }
    },
  ];
}

function recordOf(promise) {
  const record = records.get(promise);
  if (!record)
    throw new TypeError('Not a promise');
  return record;
}

class Promise {
  constructor(executor) {
    if (typeof executor !== 'function')
      throw new TypeError('You must pass a resolver function as the first argument to the promise constructor');
    records.set(this, { state: kPending, value: undefined, reactions: [], handled: false });
    const [resolveOnce, rejectOnce] = resolvers(this);
    try {
      executor(resolveOnce, rejectOnce);
    } catch (error) {
      rejectOnce(error);
    }
  }

  then(onFulfilled, onRejected) {
    const record = recordOf(this);
    // Any reaction takes care of a rejection: it passes on to the derived
    // promise, which is reported instead when nobody handles it.
    record.handled = true;
    unhandled.delete(this);
    const derived = new Promise(() => {});
    const reaction = (settled) => {
      const handler = settled.state === kFulfilled ? onFulfilled : onRejected;
      if (typeof handler !== 'function') {
        if (settled.state === kFulfilled)
          resolve(derived, settled.value);
        else
          settle(derived, kRejected, settled.value);
        return;
      }
      let result;
      try {
        result = handler(settled.value);
      } catch (error) {
        settle(derived, kRejected, error);
        return;
      }
      resolve(derived, result);
    };
    if (record.state === kPending)
      record.reactions.push(reaction);
    else
      enqueue(reaction, record);
    return derived;
  }

  catch(onRejected) {
    return this.then(undefined, onRejected);
  }

  finally(onFinally) {
    if (typeof onFinally !== 'function')
      return this.then(onFinally, onFinally);
    return this.then(
      (value) => Promise.resolve(onFinally()).then(() => value),
      (reason) => Promise.resolve(onFinally()).then(() => {
        throw reason;
      }));
  }

  static resolve(value) {
    if (value instanceof Promise && records.has(value))
      return value;
    return new Promise((resolveOnce) => resolveOnce(value));
  }

  static reject(reason) {
    return new Promise((resolveOnce, rejectOnce) => rejectOnce(reason));
  }

  static all(values) {
    if (!Array.isArray(values))
      return Promise.reject(new Error('Array Methods must be provided an Array'));
    return new Promise((resolveAll, rejectAll) => {
      const results = new Array(values.length);
      let remaining = values.length;
      if (remaining === 0) {
        resolveAll(results);
        return;
      }
      values.forEach((value, index) => {
        Promise.resolve(value).then((result) => {
          results[index] = result;
          if (--remaining === 0)
            resolveAll(results);
        }, rejectAll);
      });
    });
  }

  static race(values) {
    if (!Array.isArray(values))
      return Promise.reject(new TypeError('You must pass an array to race.'));
    return new Promise((resolveFirst, rejectFirst) => {
      for (const value of values)
        Promise.resolve(value).then(resolveFirst, rejectFirst);
    });
  }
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
  global.Promise = Promise;
  native.tickPendingReject = tickPendingReject;
}

module.exports = { Promise, installPromise };
