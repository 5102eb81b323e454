'use strict';
// Touch events. The engine's touch system calls "onTouch" with a type and the
// ids and positions of the touch points; the events go to the touch and click
// listeners that the game added to canvases.

const native = require('./native');
const events = require('./events');

const kTouchTypes = ['touchstart', 'touchend', 'touchmove', 'touchcancel'];
const kClickType = 4;

// Listeners of canvases by event type, for the types above and "click".
const listenersByType = { touchstart: [], touchend: [], touchmove: [], touchcancel: [], click: [] };

// Touches that are down, by identifier, and how many there are. The count
// also falls on an end for a touch that was never seen starting, so touches
// lost on the way cannot keep `touches` filled for ever.
const activeTouches = new Map();
let activeCount = 0;

function addTouchListener(type, listener) {
  const list = listenersByType[type];
  if (list && listener != null)
    list.push(listener);
}

function removeTouchListener(type, listener) {
  const list = listenersByType[type];
  const index = list ? list.indexOf(listener) : -1;
  if (index >= 0)
    list.splice(index, 1);
}

function deliver(type, event) {
  let called = 0;
  for (const listener of listenersByType[type].slice()) {
    // A listener that throws is reported, counts as called and stops none
    // of the others.
    if (typeof listener === 'function')
      events.callReporting(listener, undefined, event);
    else if (listener && typeof listener.handleEvent === 'function')
      events.callReporting(listener.handleEvent, listener, event);
    else
      continue;
    ++called;
  }
  return called;
}

function makeTouch(identifier, x, y) {
  return {
    identifier,
    screenX: x,
    screenY: y,
    clientX: x,
    clientY: y,
    pageX: x,
    pageY: y,
    radiusX: 2,
    radiusY: 2,
    rotationAngle: 0,
    force: 1,
  };
}

function noteTouch(type, touch) {
  if (type === 0) {
    ++activeCount;
    activeTouches.set(touch.identifier, touch);
  } else if (type === 2) {
    activeTouches.set(touch.identifier, touch);
  } else {
    activeCount = Math.max(0, activeCount - 1);
    activeTouches.delete(touch.identifier);
  }
}

// Dispatches one touch report; returns how many listeners were called.
function onTouch(type, ids, xs, ys) {
  const count = ids && typeof ids.length === 'number' ? ids.length : 0;
  if (type === kClickType) {
    const x = count ? xs[0] : 0;
    const y = count ? ys[0] : 0;
    return deliver('click', new events.Event('click', { x, clientX: x, pageX: x, y, clientY: y, pageY: y }));
  }
  const name = kTouchTypes[type];
  if (!name)
    return 0;
  const changedTouches = [];
  for (let i = 0; i < count; ++i) {
    const touch = makeTouch(ids[i], xs[i], ys[i]);
    changedTouches.push(touch);
    noteTouch(type, touch);
  }
  if (activeCount === 0)
    activeTouches.clear();
  const touches = Array.from(activeTouches.values());
  const event = new events.Event(name, {
    changedTouches,
    touches,
    targetTouches: touches.slice(),
    pageX: count ? xs[0] : 0,
    pageY: count ? ys[0] : 0,
  });
  return deliver(name, event);
}

function installTouch(global) {
  const Canvas = global.HTMLCanvasElement;
  if (Canvas && Canvas.prototype) {
    events.defineMethods(Canvas.prototype, {
      addEventListener(type, listener) {
        events.addEventListener.call(this, type, listener);
        addTouchListener(String(type), listener);
      },
      removeEventListener(type, listener) {
        events.removeEventListener.call(this, type, listener);
        removeTouchListener(String(type), listener);
      },
    });
  }
  native.onTouch = onTouch;
}

module.exports = { installTouch };
