'use strict';
// Timers and animation frames. Timers are the engine's (they run once per
// frame after the tick); animation-frame callbacks run in the "onTick" hook
// at the start of each frame.

const native = require('./native');
const { callReporting, installSteppedHook } = require('./events');
const { flushStream } = require('./glbatch');

// A timer handler: a function gets the extra arguments; a text is evaluated
// in the global scope when the timer fires. Anything else goes to the engine
// as it is, which refuses it.
function timerCallback(handler, args) {
  if (typeof handler === 'function')
    return args.length ? () => handler.apply(undefined, args) : handler;
  if (typeof handler === 'string')
    return () => (0, eval)(handler);
  return handler;
}

function setTimeout(handler, delay, ...args) {
  return native.addTimer(timerCallback(handler, args), delay, false);
}

function setInterval(handler, delay, ...args) {
  return native.addTimer(timerCallback(handler, args), delay, true);
}

function clearTimer(id) {
  native.removeTimer(id);
}

// Queued animation frames as {id, callback}; the callback is null once
// cancelled.
let frameQueue = [];
let runningFrames = null;
let lastFrameId = 0;

function requestAnimationFrame(callback) {
  const id = ++lastFrameId;
  frameQueue.push({ id, callback });
  return id;
}

function cancelFrameIn(list, id) {
  if (!list)
    return;
  const entry = list.find((candidate) => candidate.id === id);
  if (entry)
    entry.callback = null;
}

function cancelAnimationFrame(id) {
  cancelFrameIn(frameQueue, id);
  cancelFrameIn(runningFrames, id);
}

// The batch stream runs what the frame's callbacks wrote (nothing when the
// writer is off or wrote nothing).
function flushBatchStream() {
  flushStream();
}

// The steps of one tick: runs the callbacks queued before this tick with the
// frame time, one step each; callbacks that they queue wait for the next
// tick. Gives true when any ran. The engine runs the steps one native call
// at a time, so the promise reactions a callback queues run before the next
// callback, as in a browser.
function* tickSteps(time) {
  let ran = false;
  if (frameQueue.length) {
    runningFrames = frameQueue;
    frameQueue = [];
    try {
      for (const entry of runningFrames) {
        const callback = entry.callback;
        if (!callback)
          continue;
        entry.callback = null;
        ran = true;
        // A callback that throws is reported and the others still run: losing
        // them would stop every other animation loop of the game for good.
        callReporting(callback, undefined, time);
        yield;
      }
    } finally {
      runningFrames = null;
    }
  }
  flushBatchStream();
  return ran;
}

function installTimers(global) {
  global.setTimeout = setTimeout;
  global.setInterval = setInterval;
  global.clearTimeout = clearTimer;
  global.clearInterval = clearTimer;
  global.requestAnimationFrame = requestAnimationFrame;
  global.cancelAnimationFrame = cancelAnimationFrame;
  installSteppedHook('onTick', tickSteps);
}

module.exports = { installTimers, setTimeout };
