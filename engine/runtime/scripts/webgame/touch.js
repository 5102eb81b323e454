'use strict';
// Touch events. The engine's touch system calls "onTouch" with a type and the
// ids and positions of the touch points (in CSS pixels of the window); the
// events start at the canvas the page shows and bubble, as in a browser, to
// the document and the window.

const native = require('./native');
const events = require('./events');

const kTouchTypes = ['touchstart', 'touchend', 'touchmove', 'touchcancel'];
const kClickType = 4;
const kListenedTypes = new Set(kTouchTypes.concat(['click']));

// Canvases that listen for touches or clicks, in the order they began to.
// Every one of them hears each touch; the one the screen shows (else the
// first) is the target that the event bubbles from.
const listeningCanvases = new Set();

// Touches that are down, by identifier, and how many there are. The count
// also falls on an end for a touch that was never seen starting, so touches
// lost on the way cannot keep `touches` filled for ever.
const activeTouches = new Map();
let activeCount = 0;

// A touch or click event: it bubbles, and a listener may cancel its default
// action or stop it on its way.
class TouchEvent extends events.Event {
  constructor(type, init) {
    super(type, init);
    this.bubbles = true;
    this.cancelable = true;
    this.defaultPrevented = false;
    this.currentTarget = null;
    this.timeStamp = native.performanceNow();
  }

  preventDefault() {
    this.defaultPrevented = true;
  }

  stopPropagation() {
    Object.defineProperty(this, '$stopped', { value: true, configurable: true });
  }

  stopImmediatePropagation() {
    this.stopPropagation();
    Object.defineProperty(this, '$immediateStop', { value: true, configurable: true });
  }
}

// The element a touch lands on: the canvas on the screen, else the first
// canvas that listens, else the page's body.
function touchTarget() {
  const screen = typeof native.getMainCanvas === 'function' ? native.getMainCanvas() : null;
  if (screen)
    return screen;
  const first = listeningCanvases.values().next();
  if (!first.done)
    return first.value;
  const document = native.global.document;
  return (document && (document.body || document.documentElement)) || null;
}

// Sends the event from the target through the document to the window; the
// other listening canvases each get an event of their own. Gives how many
// handlers and listeners were called.
function deliver(target, makeEvent) {
  const global = native.global;
  const path = [target, global.document, global].filter((node) => node !== null && node !== undefined);
  let called = events.dispatchAlong(path, makeEvent(target));
  for (const canvas of listeningCanvases) {
    if (canvas !== target)
      called += events.dispatchAlong([canvas], makeEvent(canvas));
  }
  return called;
}

function makeTouch(identifier, x, y, target) {
  return {
    identifier,
    target,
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

function onClick(count, xs, ys) {
  const x = count ? xs[0] : 0;
  const y = count ? ys[0] : 0;
  const init = { x, clientX: x, pageX: x, screenX: x, y, clientY: y, pageY: y, screenY: y, button: 0, detail: 1 };
  return deliver(touchTarget(), () => new TouchEvent('click', init));
}

// Dispatches one touch report; returns how many handlers and listeners were
// called.
function onTouch(type, ids, xs, ys) {
  const count = ids && typeof ids.length === 'number' ? ids.length : 0;
  if (type === kClickType)
    return onClick(count, xs, ys);
  const name = kTouchTypes[type];
  if (!name)
    return 0;
  const target = touchTarget();
  const changedTouches = [];
  for (let i = 0; i < count; ++i) {
    const touch = makeTouch(ids[i], xs[i], ys[i], target);
    changedTouches.push(touch);
    noteTouch(type, touch);
  }
  if (activeCount === 0)
    activeTouches.clear();
  const touches = Array.from(activeTouches.values());
  return deliver(target, () => new TouchEvent(name, {
    changedTouches,
    touches,
    targetTouches: touches.slice(),
    pageX: count ? xs[0] : 0,
    pageY: count ? ys[0] : 0,
  }));
}

function installTouch(global) {
  const Canvas = global.HTMLCanvasElement;
  if (Canvas && Canvas.prototype) {
    events.defineMethods(Canvas.prototype, {
      addEventListener(type, listener) {
        events.addEventListener.call(this, type, listener);
        if (kListenedTypes.has(String(type)) && listener != null)
          listeningCanvases.add(this);
      },
    });
  }
  global.TouchEvent = TouchEvent;
  native.onTouch = onTouch;
}

module.exports = { installTouch };
