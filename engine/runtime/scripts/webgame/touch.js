'use strict';
// Touch events. The engine's touch system calls "onTouchSteps" (or, from a
// script, "onTouch") with a type and the ids and positions of the touch
// points (in CSS pixels of the window); the events go, as in a browser, from
// the window down to the canvas the page shows (capture) and back up through
// the canvas's ancestors to the document and the window (bubbling). A tap
// whose touch a listener cancelled makes no click.

const native = require('./native');
const events = require('./events');

const kTouchTypes = ['touchstart', 'touchend', 'touchmove', 'touchcancel'];
const kClickType = 4;
const kListenedTypes = new Set(kTouchTypes.concat(['click']));

// Canvases that listen for touches or clicks, in the order they began to;
// one goes once it has no such listener left. The one the screen shows (else
// the first) is the target that the event bubbles from; every other one in
// the page hears each touch at itself alone. One that a script took out of
// the page hears nothing until an event that starts once it is put back.
const listeningCanvases = new Set();

function stillListens(canvas) {
  if (events.listensFor(canvas, kListenedTypes))
    return true;
  listeningCanvases.delete(canvas);
  return false;
}

function hearsTouches(canvas) {
  return stillListens(canvas) && !events.hasLeftPage(canvas);
}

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
    this.isTrusted = true;
    this.timeStamp = native.performanceNow();
  }
}

// The element a touch lands on: the canvas on the screen, else the first
// canvas that listens, else the page's body.
function touchTarget() {
  const screen = typeof native.getMainCanvas === 'function' ? native.getMainCanvas() : null;
  if (screen)
    return screen;
  for (const canvas of listeningCanvases) {
    if (hearsTouches(canvas))
      return canvas;
  }
  const document = native.global.document;
  return (document && (document.body || document.documentElement || document)) || null;
}

// The steps of one input event: from the target along its path (its
// ancestors, the document, the window); the other listening canvases each
// get an event of their own, at the canvas alone. The canvases are those
// that heard touches when the event came, as a browser fixes an event's path
// when it starts: one that starts listening meanwhile (a game canvas that a
// start screen's click listener puts up) or that a listener puts back into
// the page (a start screen that the game's click listener returns to) waits
// for the next event. One that a listener takes out of the page before its
// turn hears nothing either. `made` receives every event made. Gives how
// many handlers and listeners were called.
function* deliverSteps(target, makeEvent, made) {
  const others = Array.from(listeningCanvases).filter((canvas) => canvas !== target && hearsTouches(canvas));
  let called = 0;
  if (target !== null && target !== undefined) {
    const event = makeEvent(target);
    made.push(event);
    called += yield* events.inputDispatchSteps(target, event);
  }
  for (const canvas of others) {
    if (!hearsTouches(canvas))
      continue;
    const event = makeEvent(canvas);
    made.push(event);
    called += yield* events.targetOnlySteps(canvas, event);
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

// A browser sends no click (nor mouse events) for a touch whose
// "touchstart" or "touchend" a listener cancelled: pages cancel a touch so
// that a tap they handled on "touchstart" does not act again on "click".
// Identifiers whose "touchstart" was cancelled, until their touch ends, and
// those whose tap therefore makes no click, until it comes.
const cancelledStarts = new Set();
const clicklessTaps = new Set();

function anyCancelled(list) {
  return list.some((event) => event.defaultPrevented);
}

// Notes, once a touch event has gone to every listener, what it means for
// the click of a tap.
function noteCancels(type, ids, made) {
  const cancelled = anyCancelled(made);
  for (const id of ids) {
    if (type === 0) {
      clicklessTaps.delete(id);
      if (cancelled)
        cancelledStarts.add(id);
      else
        cancelledStarts.delete(id);
    } else if (type === 1) {
      if (cancelled || cancelledStarts.has(id))
        clicklessTaps.add(id);
      else
        clicklessTaps.delete(id);
      cancelledStarts.delete(id);
    } else if (type === 3) {
      cancelledStarts.delete(id);
      clicklessTaps.delete(id);
    }
  }
}

function* clickSteps(ids, count, xs, ys) {
  const id = count ? ids[0] : undefined;
  if (clicklessTaps.delete(id))
    return 0;
  const x = count ? xs[0] : 0;
  const y = count ? ys[0] : 0;
  const init = { x, clientX: x, pageX: x, screenX: x, y, clientY: y, pageY: y, screenY: y, button: 0, detail: 1 };
  return yield* deliverSteps(touchTarget(), () => new TouchEvent('click', init), []);
}

// The steps of one touch report: each listener called is one step. Gives
// how many handlers and listeners were called.
function* touchSteps(type, ids, xs, ys) {
  const count = ids && typeof ids.length === 'number' ? ids.length : 0;
  if (type === kClickType)
    return yield* clickSteps(ids, count, xs, ys);
  const name = kTouchTypes[type];
  if (!name)
    return 0;
  const target = touchTarget();
  const changedTouches = [];
  const changedIds = [];
  for (let i = 0; i < count; ++i) {
    const touch = makeTouch(ids[i], xs[i], ys[i], target);
    changedTouches.push(touch);
    changedIds.push(ids[i]);
    noteTouch(type, touch);
  }
  if (activeCount === 0)
    activeTouches.clear();
  const touches = Array.from(activeTouches.values());
  const made = [];
  const called = yield* deliverSteps(target, () => new TouchEvent(name, {
    changedTouches,
    touches,
    targetTouches: touches.slice(),
    pageX: count ? xs[0] : 0,
    pageY: count ? ys[0] : 0,
  }), made);
  noteCancels(type, changedIds, made);
  return called;
}

function installTouch(global) {
  const Canvas = global.HTMLCanvasElement;
  if (Canvas && Canvas.prototype) {
    events.defineMethods(Canvas.prototype, {
      addEventListener(type, listener, options) {
        events.addEventListener.call(this, type, listener, options);
        if (kListenedTypes.has(String(type)) && listener != null && events.listensFor(this, kListenedTypes))
          listeningCanvases.add(this);
      },
      removeEventListener(type, listener, options) {
        events.removeEventListener.call(this, type, listener, options);
        if (listeningCanvases.has(this))
          stillListens(this);
      },
    });
  }
  global.TouchEvent = TouchEvent;
  // Scripts call "onTouch", which runs every step at once.
  events.installSteppedHook('onTouch', touchSteps);
}

module.exports = { installTouch };
