'use strict';
// Element style objects. Every element that passes through `document` gets
// one: sizes and positions are kept as integers and read back as text, and
// changes of size, position and transform are told to the element, so the
// main canvas can pass them on to the engine.

const native = require('./native');
const { parseColor } = require('./css-color');

const kNumericProperties = ['width', 'height', 'left', 'right', 'top', 'bottom', 'paddingLeft', 'paddingBottom',
  'marginLeft', 'marginTop'];
const kChangeHooks = {
  width: 'onWidthChanged',
  height: 'onHeightChanged',
  left: 'onLeftChanged',
  top: 'onTopChanged',
  marginLeft: 'onMarginLeftChanged',
  marginTop: 'onMarginTopChanged',
};
const kSizeReaders = { width: 'getStyleWidth', height: 'getStyleHeight' };
const kVerticalAligns = { middle: 2, bottom: 1 };

function callHook(element, name, value) {
  if (element && typeof element[name] === 'function')
    element[name](value);
}

// Told of every change of an element's size, place or transform, after the
// element's own hook: what an element holds moves with it.
let boxChangeListener = null;

function setBoxChangeListener(listener) {
  boxChangeListener = listener;
}

function boxChanged(element) {
  if (boxChangeListener)
    boxChangeListener(element);
}

// The scale and offset a transform text gives: "matrix(a, b, c, d, e, f)"
// keeps a and d as scales and e, f as offsets; "scale(x, y)" keeps the two
// scales.
function parseTransform(text) {
  const numbers = (String(text).match(/-?\d*\.?\d+(?:e[-+]?\d+)?/gi) || []).map(Number);
  if (text.startsWith('matrix') && numbers.length >= 6)
    return { scaleX: numbers[0], scaleY: numbers[3], x: numbers[4], y: numbers[5] };
  if (text.startsWith('scale') && numbers.length >= 2)
    return { scaleX: numbers[0], scaleY: numbers[1], x: 0, y: 0 };
  return { scaleX: 1, scaleY: 1, x: 0, y: 0 };
}

// Lengths along the window's height; the others (margins included, which
// CSS takes from the width) are along its width.
const kVerticalProperties = new Set(['height', 'top', 'bottom', 'paddingBottom']);

// A length in CSS pixels. Nothing is laid out around an element, so a
// percentage, like "vw" and "vh", is of the window. A length that is not a
// number ("auto", an empty text) is 0.
function parseExactLength(value, name) {
  const text = String(value).trim();
  const number = parseFloat(text);
  if (Number.isNaN(number))
    return 0;
  const global = native.global || {};
  const along = kVerticalProperties.has(name) ? global.innerHeight : global.innerWidth;
  let length = number;
  if (text.endsWith('%'))
    length = number * (Number(along) || 0) / 100;
  else if (/vw$/i.test(text))
    length = number * (Number(global.innerWidth) || 0) / 100;
  else if (/vh$/i.test(text))
    length = number * (Number(global.innerHeight) || 0) / 100;
  return length;
}

function defineNumeric(style, element, values, exacts, name) {
  Object.defineProperty(style, name, {
    enumerable: true,
    // Read back as a browser gives a length: in pixels with the unit, and
    // empty where the page never set one (the main canvas always has its
    // size on the stage).
    get() {
      const reader = kSizeReaders[name];
      if (reader && element && typeof element[reader] === 'function')
        return element[reader]() + 'px';
      return values[name] === undefined ? '' : values[name] + 'px';
    },
    set(value) {
      // Kept in whole pixels; the exact length also places a transformed
      // element, whose half pixels show.
      const exact = parseExactLength(value, name);
      const parsed = Math.trunc(exact);
      const changed = values[name] !== parsed || exacts[name] !== exact;
      values[name] = parsed;
      exacts[name] = exact;
      if (changed && kChangeHooks[name]) {
        callHook(element, kChangeHooks[name], parsed);
        boxChanged(element);
      }
    },
  });
}

function createElementStyle(element) {
  const values = {};
  const exacts = {};
  let transform = '';
  let transformOrigin = '';
  let color = '';
  let verticalAlign = 'top';
  let position = '';
  const style = {
    transformInfo: parseTransform(''),
    colorValue: 0,
    getVerticalAlignType: () => kVerticalAligns[verticalAlign] || 0,
    isSet: (name) => values[name] !== undefined,
    numberOf: (name) => values[name] || 0,
    exactNumberOf: (name) => exacts[name] || 0,
  };
  for (const name of kNumericProperties)
    defineNumeric(style, element, values, exacts, name);
  // Both spellings name one value.
  const origin = {
    enumerable: true,
    get: () => transformOrigin,
    set(value) {
      const text = String(value);
      const changed = text !== transformOrigin;
      transformOrigin = text;
      if (changed) {
        callHook(element, 'onTransformOriginChanged', text);
        boxChanged(element);
      }
    },
  };
  Object.defineProperty(style, 'transformOrigin', origin);
  Object.defineProperty(style, 'transform-origin', origin);
  Object.defineProperties(style, {
    transform: {
      enumerable: true,
      get: () => transform,
      set(value) {
        transform = String(value);
        callHook(element, 'onTransformChanged', transform);
        style.transformInfo = parseTransform(transform);
        boxChanged(element);
      },
    },
    color: {
      enumerable: true,
      get: () => color,
      set(value) {
        color = String(value);
        style.colorValue = parseColor(color);
      },
    },
    verticalAlign: {
      enumerable: true,
      get: () => verticalAlign,
      set(value) { verticalAlign = String(value); },
    },
    // Whether the element's left and top move it, and so what it holds.
    position: {
      enumerable: true,
      get: () => position,
      set(value) {
        const text = String(value);
        const changed = text !== position;
        position = text;
        if (changed)
          boxChanged(element);
      },
    },
  });
  return style;
}

// Where an element shows on the screen: its offset and scale, from the
// element outwards through its parents' styles.
function screenPosition(element) {
  const position = { x: 0, y: 0, scaleX: 1, scaleY: 1 };
  for (let node = element; node && node.style; node = node.parentNode) {
    const style = node.style;
    const info = style.transformInfo || parseTransform('');
    position.x *= info.scaleX;
    position.scaleX *= info.scaleX;
    position.y *= info.scaleY;
    position.scaleY *= info.scaleY;
    const parentStyle = node.parentNode && node.parentNode.style;
    const parentWidth = parentStyle ? parseFloat(parentStyle.width) || 0 : 0;
    const parentHeight = parentStyle ? parseFloat(parentStyle.height) || 0 : 0;
    if (style.isSet('left'))
      position.x += style.numberOf('left');
    else if (style.isSet('right'))
      position.x += parentWidth - style.numberOf('width') * info.scaleX - style.numberOf('right');
    position.x += info.x;
    if (style.isSet('top'))
      position.y += style.numberOf('top');
    else if (style.isSet('bottom'))
      position.y += parentHeight - style.numberOf('height') * info.scaleY - style.numberOf('bottom');
    position.y += info.y;
  }
  return position;
}

// Gives an element a style object unless it already has one.
function ensureStyle(element) {
  if (element !== null && typeof element === 'object' && !element.style)
    element.style = createElementStyle(element);
  return element;
}

module.exports = { createElementStyle, ensureStyle, screenPosition, parseTransform, setBoxChangeListener };
