'use strict';
// The 2D canvas as games see it: `getContext` on canvases and the browser's
// 2D API over the native `CanvasRenderingContext2D`. The context keeps a
// shadow of its state here, so getters answer without native calls and
// setters pass on only values the native side needs (changed ones, parsed
// colours, gradient blocks, composite codes).

const native = require('./native');
const events = require('./events');
const { parseColor } = require('./css-color');
const { installFpsDisplayHook } = require('./fps-display');
const { contextBatchId } = require('./glbatch');
const { setBoxChangeListener } = require('./style');
const { cssTransformMatrix, quarterTurns, boundingBox, multiply, translation } = require('./css-transform');

const kCompositeCodes = {
  'source-over': 1, 'source-in': 2, 'source-out': 3, 'source-atop': 4,
  'destination-over': 5, 'destination-in': 6, 'destination-out': 7,
  'destination-atop': 8, 'lighter': 9, 'copy': 10, 'xor': 11,
};

function lineCapCode(name) {
  if (name === 'round')
    return 1;
  return name === 'square' ? 2 : 0;
}

class CanvasGradient {
  constructor(kind, coordinates) {
    this.kind = kind;
    this.coordinates = coordinates;
    this.stops = [];
  }

  addColorStop(offset, color) {
    this.stops.push([Number(offset), parseColor(color)]);
  }

  // The description block: coordinates as floats, then per stop its offset
  // (float) and colour (unsigned word).
  data() {
    const count = this.coordinates.length;
    const buffer = new ArrayBuffer((count + this.stops.length * 2) * 4);
    const floats = new Float32Array(buffer);
    const words = new Uint32Array(buffer);
    this.coordinates.forEach((value, i) => { floats[i] = value; });
    this.stops.forEach(([offset, color], i) => {
      floats[count + i * 2] = offset;
      words[count + i * 2 + 1] = color;
    });
    return buffer;
  }
}

function defaultState() {
  return {
    fillStyle: '#fff',
    strokeStyle: '#000',
    font: '10px sans-serif',
    fontFamily: '',
    globalAlpha: 1,
    globalCompositeOperation: 'source-over',
    lineCap: 'butt',
    lineWidth: 1,
    textAlign: 'left',
    textBaseline: 'alphabetic',
  };
}

// A plain copy of a shadow state, for save().
function copyState(state) {
  return {
    fillStyle: state.fillStyle,
    strokeStyle: state.strokeStyle,
    font: state.font,
    fontFamily: state.fontFamily,
    globalAlpha: state.globalAlpha,
    globalCompositeOperation: state.globalCompositeOperation,
    lineCap: state.lineCap,
    lineWidth: state.lineWidth,
    textAlign: state.textAlign,
    textBaseline: state.textBaseline,
  };
}

// The shadow of each context: its state and the states that save() kept,
// for restore() to bring back together with the native side's.
// OPTIMIZATION: a context is a native object, whose property reads and
// writes the script engine cannot cache, and save() and restore() made
// several each. The shadows live in a weak map of this file instead, and the
// shadow of the context last used is kept at hand; that keeps the context
// alive until another one is used.
const shadows = new WeakMap();
let shadowContext = null;
let shadowRecord = null;

function shadowOf(context) {
  if (context === shadowContext)
    return shadowRecord;
  let record = shadows.get(context);
  if (record === undefined) {
    record = { state: defaultState(), saved: [] };
    shadows.set(context, record);
  }
  shadowContext = context;
  shadowRecord = record;
  return record;
}

function stateOf(context) {
  return shadowOf(context).state;
}

// The native context took its defaults again (its canvas's size was set):
// so does its shadow, with nothing saved, and so does the smoothing flag,
// which lives on the context alone.
function resetShadow(context) {
  const record = shadowOf(context);
  record.state = defaultState();
  record.saved = [];
  context.imageSmoothingEnabled = true;
}

function installSaveStack(proto) {
  const nativeSave = proto.save;
  const nativeRestore = proto.restore;
  if (typeof nativeSave !== 'function' || typeof nativeRestore !== 'function')
    return;
  Object.defineProperty(proto, 'save', {
    configurable: true,
    writable: true,
    value() {
      const shadow = shadowOf(this);
      shadow.saved.push(copyState(shadow.state));
      nativeSave.call(this);
    },
  });
  Object.defineProperty(proto, 'restore', {
    configurable: true,
    writable: true,
    value() {
      const shadow = shadowOf(this);
      if (shadow.saved.length > 0)
        shadow.state = shadow.saved.pop();
      nativeRestore.call(this);
    },
  });
}

function applyStyle(context, value, setColor) {
  if (value instanceof CanvasGradient) {
    if (value.kind !== 0 && value.kind !== 1) {
      console.warn('unsupport gradient type');
      return false;
    }
    setColor.call(context, value.kind, value.data());
    return true;
  }
  setColor.call(context, parseColor(value));
  return true;
}

function lineWidthValue(value) {
  if (typeof value === 'string')
    return Number(value);
  if (Array.isArray(value))
    return Number(value[0]);
  return typeof value === 'number' ? value : NaN;
}

// The size (the number before "px" in the first comma-separated part) and
// the family (the text after the size token and one more character).
function parseFont(text) {
  const first = text.split(',')[0];
  const match = /(\d+(?:\.\d+)?)px/.exec(first);
  const size = match ? Number(match[1]) : 10;
  const family = match ? text.slice(text.indexOf(match[0]) + match[0].length + 1).trim() : '';
  return { size, family };
}

function mappedFont(family) {
  const mapping = native.fontMapping;
  return mapping && Object.prototype.hasOwnProperty.call(mapping, family) ? mapping[family] : family;
}

const stateProperties = {
  fillStyle: {
    get() { return stateOf(this).fillStyle; },
    set(value) {
      if (applyStyle(this, value, this.nativeSetFillStyle))
        stateOf(this).fillStyle = value;
    },
  },
  strokeStyle: {
    get() { return stateOf(this).strokeStyle; },
    set(value) {
      if (applyStyle(this, value, this.nativeSetStrokeStyle))
        stateOf(this).strokeStyle = value;
    },
  },
  lineWidth: {
    get() { return stateOf(this).lineWidth; },
    set(value) {
      const width = lineWidthValue(value);
      if (!(width > 0))
        return;
      stateOf(this).lineWidth = width;
      this.nativeSetLineWidth(width);
    },
  },
  lineCap: {
    get() { return stateOf(this).lineCap; },
    set(value) {
      stateOf(this).lineCap = value;
      this.nativeSetLineCap(lineCapCode(value));
    },
  },
  textBaseline: {
    get() { return stateOf(this).textBaseline; },
    set(value) {
      const state = stateOf(this);
      if (value === state.textBaseline)
        return;
      state.textBaseline = value;
      this.nativeSetTextBaseline(String(value));
    },
  },
  textAlign: {
    get() { return stateOf(this).textAlign; },
    set(value) {
      const state = stateOf(this);
      if (value === state.textAlign)
        return;
      state.textAlign = value;
      this.nativeSetTextAlign(String(value));
    },
  },
  globalAlpha: {
    get() { return stateOf(this).globalAlpha; },
    set(value) {
      const state = stateOf(this);
      if (value === state.globalAlpha)
        return;
      state.globalAlpha = value;
      this.nativeSetGlobalAlpha(value);
    },
  },
  globalCompositeOperation: {
    get() { return stateOf(this).globalCompositeOperation; },
    set(value) {
      const state = stateOf(this);
      const code = kCompositeCodes[value];
      if (code === undefined || value === state.globalCompositeOperation)
        return;
      state.globalCompositeOperation = value;
      this.nativeSetComposite(code);
    },
  },
  font: {
    get() { return stateOf(this).font; },
    set(value) {
      const state = stateOf(this);
      const text = String(value);
      state.font = text;
      const { size, family } = parseFont(text);
      if (!family)
        return;
      if (family !== state.fontFamily) {
        state.fontFamily = family;
        this.nativeSetFontPath(mappedFont(family));
      }
      this.nativeSetFontInfo(size, text.includes('bold'), text.includes('italic'));
    },
  },
};

function numbersFrom(args, first) {
  return Array.prototype.slice.call(args, first).map(Number);
}

// Native class constructors are objects, not functions, to `typeof`.
function isCanvas(value) {
  const Canvas = native.HTMLCanvasElement;
  return Canvas != null && Canvas.prototype != null && value instanceof Canvas;
}

// A side of image data: a positive number without its fraction, at most
// 2^31 - 1; else 1.
function imageDataSide(side) {
  return typeof side === 'number' && side >= 1 ? Math.min(Math.floor(side), 2147483647) : 1;
}

function makeImageData(width, height) {
  const w = imageDataSide(width);
  const h = imageDataSide(height);
  return { width: w, height: h, data: new Uint8ClampedArray(w * h * 4) };
}

const contextMethods = {
  createLinearGradient(x0, y0, x1, y1) {
    return new CanvasGradient(0, [x0, y0, x1, y1].map(Number));
  },
  createRadialGradient(x0, y0, r0, x1, y1, r1) {
    return new CanvasGradient(1, [x0, y0, r0, x1, y1, r1].map(Number));
  },
  arc(x, y, radius, startAngle, endAngle, anticlockwise) {
    this.nativeArc(x, y, radius, startAngle, endAngle, Boolean(anticlockwise));
  },
  // Lines are always solid.
  setLineDash() {},
  measureText(text) {
    return { width: this.nativeGetTextWidth(String(text)) };
  },
  createImageData(widthOrData, height) {
    if (widthOrData !== null && typeof widthOrData === 'object')
      return makeImageData(widthOrData.width, widthOrData.height);
    return makeImageData(widthOrData, height);
  },
  getImageData(x, y, width, height) {
    const w = imageDataSide(width);
    const h = imageDataSide(height);
    // Refused before the array is made, so a huge rectangle costs nothing.
    const limit = this.nativeMaxImageDataBytes();
    if (w * h * 4 > limit) {
      throw new RangeError('getImageData of ' + w + ' x ' + h + ' pixels needs more bytes than ' +
        'canvas.maxImageDataBytes allows (' + limit + ')');
    }
    const imageData = makeImageData(w, h);
    this.nativeGetImageData(x, y, imageData.width, imageData.height, imageData.data);
    return imageData;
  },
  putImageData(imageData, dx, dy, dirtyX, dirtyY, dirtyWidth, dirtyHeight) {
    const width = imageData.width;
    const height = imageData.height;
    this.nativePutImageData(imageData.data, width, height, dx | 0, dy | 0, dirtyX | 0, dirtyY | 0,
      dirtyWidth === undefined ? width : dirtyWidth | 0, dirtyHeight === undefined ? height : dirtyHeight | 0);
  },
  // OPTIMIZATION: games call this thousands of times a frame. The common
  // (image, x, y) form converts its two numbers and calls the native side
  // directly: copying `arguments` into arrays and spreading them cost about
  // as much as the native draw. The order of the conversions and checks is
  // that of the general path.
  // Any number that is not finite (NaN, an infinity) draws nothing. The
  // native functions read NaN as 0, so the check is made here.
  drawImage(image, x, y) {
    if (!image)
      throw new Error('INVALID_STATE_ERR');
    if (arguments.length === 3) {
      const left = Number(x);
      const top = Number(y);
      // x - x is 0 for every finite number and NaN for the others.
      if (left - left !== 0 || top - top !== 0)
        return;
      if (isCanvas(image))
        this.nativeDrawCanvas(image, left, top);
      else
        this.nativeDrawImage(image.nativeImage !== undefined ? image.nativeImage : image, left, top);
      return;
    }
    const count = arguments.length - 1;
    const numbers = numbersFrom(arguments, 1);
    if (isCanvas(image)) {
      if ((count === 2 || count === 4 || count === 8) && numbers.every(Number.isFinite))
        this.nativeDrawCanvas(image, ...numbers);
      return;
    }
    if (count !== 2 && count !== 4 && count !== 8)
      throw new Error('ARGUMENTS_NUMBER_ERR');
    if (!numbers.every(Number.isFinite))
      return;
    const source = image.nativeImage !== undefined ? image.nativeImage : image;
    this.nativeDrawImage(source, ...numbers);
  },
  getContextAttributes() {
    return { alpha: true };
  },
};

function installContext2d(Context) {
  if (!Context || !Context.prototype)
    return;
  const proto = Context.prototype;
  for (const name of Object.keys(stateProperties))
    Object.defineProperty(proto, name, Object.assign({ configurable: true, enumerable: true }, stateProperties[name]));
  for (const name of Object.keys(contextMethods))
    Object.defineProperty(proto, name, { value: contextMethods[name], configurable: true, writable: true });
  Object.defineProperty(proto, 'imageSmoothingEnabled', { value: true, configurable: true, writable: true });
  installSaveStack(proto);
}

// The attribute word of a WebGL context: 1 alpha, 2 antialias, 4 depth,
// 8 stencil.
function contextAttributeBits(attributes) {
  if (attributes === null || typeof attributes !== 'object')
    return 7;
  let bits = 0;
  if (attributes.alpha !== false) bits |= 1;
  if (attributes.antialias !== false) bits |= 2;
  if (attributes.depth !== false) bits |= 4;
  if (attributes.stencil === true) bits |= 8;
  return bits;
}

function contextKind(name) {
  if (name === '2d')
    return 0;
  return name === 'webgl' || name === 'experimental-webgl' ? 1 : -1;
}

// OPTIMIZATION: with the batch stream on, a 2D context's drawing calls are
// written to the stream in script, and the largest part left of a call's
// cost was the script engine's lookup of the method on the context: a native
// object, whose lookups it never caches. Scripts then get a plain object that
// stands in for the context, whose prototype holds the context prototype's
// functions and accessors; native functions called on it reach the context
// through its "$standInFor" property. `CanvasRenderingContext2D` is then a
// function over that prototype, so `instanceof` and functions games add to
// its prototype work as before.
let standInPrototype = null;

function installStandInClass2d(Context) {
  const proto = Context.prototype;
  const standIn = Object.create(proto);
  for (const name of Object.getOwnPropertyNames(proto)) {
    if (name !== 'constructor')
      Object.defineProperty(standIn, name, Object.getOwnPropertyDescriptor(proto, name));
  }
  function CanvasRenderingContext2D() {
    throw new TypeError('Illegal constructor');
  }
  CanvasRenderingContext2D.prototype = standIn;
  Object.defineProperty(standIn, 'constructor', { value: CanvasRenderingContext2D, configurable: true, writable: true });
  // What Object.prototype.toString names a native context by.
  Object.defineProperty(standIn, Symbol.toStringTag, { value: 'CanvasRenderingContext2D', configurable: true });
  standInPrototype = standIn;
  return CanvasRenderingContext2D;
}

function standInFor(context) {
  const standIn = Object.create(standInPrototype);
  Object.defineProperty(standIn, '$standInFor', { value: context });
  standIn.nid = context.nid;
  return standIn;
}

function installCanvasElement(Canvas) {
  if (!Canvas || !Canvas.prototype)
    return;
  const proto = Canvas.prototype;
  Object.defineProperty(proto, 'getContext', {
    configurable: true,
    writable: true,
    value(name, attributes) {
      const kind = contextKind(name);
      if (kind < 0)
        return null;
      if (this.$context != null)
        return this.$contextKind === kind ? this.$context : null;
      let context = native.getContext(this, kind, contextAttributeBits(attributes));
      if (context === null || context === undefined)
        return null;
      if (native.nativeGLBatch === true) {
        context.nid = contextBatchId(context);
        if (kind === 0 && standInPrototype !== null)
          context = standInFor(context);
      }
      context.canvas = this;
      Object.defineProperty(this, '$context', { value: context, writable: true, configurable: true });
      Object.defineProperty(this, '$contextKind', { value: kind, writable: true, configurable: true });
      return context;
    },
  });
  // Called by the engine once a page set the width or height of a canvas
  // with a 2D context.
  Object.defineProperty(proto, 'onContextReset', {
    configurable: true,
    writable: true,
    value() {
      if (this.$context != null && this.$contextKind === 0)
        resetShadow(this.$context);
    },
  });
  // The CSS box in CSS pixels, which is where the picture shows (before a
  // transform turns it).
  Object.defineProperty(proto, 'clientWidth', { get() { return this.getLayoutBox().width; }, configurable: true });
  Object.defineProperty(proto, 'clientHeight', { get() { return this.getLayoutBox().height; }, configurable: true });
  Object.defineProperty(proto, 'toTempFilePathSync', {
    configurable: true,
    writable: true,
    value(options) {
      const o = options || {};
      const width = o.width === undefined ? this.width : o.width;
      const height = o.height === undefined ? this.height : o.height;
      const quality = typeof o.quality === 'number' && o.quality > 0 && o.quality <= 1 ? o.quality : 1;
      const context = this.$context || this.getContext('2d');
      if (!context || typeof context.toTempFilePathSync !== 'function')
        return '';
      return context.toTempFilePathSync(o.x || 0, o.y || 0, width, height,
        o.destWidth === undefined ? width : o.destWidth, o.destHeight === undefined ? height : o.destHeight,
        o.fileType === 'jpg', quality);
    },
  });
}

// Where the screen shows the main canvas's picture, in CSS pixels (the
// window's points), as the screen places it. A canvas that transforms turn
// by quarter turns or scale shows in its box on the screen. Otherwise: along
// an axis where the page gave the canvas a CSS size, that size from the
// canvas's offset (left, top, margins, translation); along any other axis
// the whole view less that offset on each side, so a canvas of any size
// shows whole. Offsets are taken in whole view pixels, as the screen takes
// them.
function pictureBox() {
  const global = native.global;
  const viewWidth = Number(global.innerWidth) || 0;
  const viewHeight = Number(global.innerHeight) || 0;
  const ratio = Number(native.getDevicePixelRatio()) || 1;
  const transform = mainCanvasTransform();
  const side = (offset) => Math.trunc(offset * ratio) / ratio;
  const left = side(native.getCanvasStyleLeft() + transform.x);
  const top = side(native.getCanvasStyleTop() + transform.y);
  if (placed.box)
    return makeRect(left, top, native.getCanvasStyleWidth(), native.getCanvasStyleHeight());
  const cssSize = (name) => {
    const style = mainCanvas && mainCanvas.style;
    const set = style && typeof style.isSet === 'function' && style.isSet(name) &&
      style.numberOf(name) > 0;
    return set ? Math.trunc(style.numberOf(name) * ratio) / ratio : null;
  };
  const width = cssSize('width');
  const height = cssSize('height');
  return makeRect(left, top, width === null ? viewWidth - 2 * left : width,
    height === null ? viewHeight - 2 * top : height);
}

// The main canvas's own box, before its transform: what a browser lays out
// (clientWidth, clientHeight, the style's size).
function layoutBox() {
  const rect = pictureBox();
  if (!placed.box)
    return rect;
  return makeRect(rect.left, rect.top, placed.box.width, placed.box.height);
}

function makeRect(left, top, width, height) {
  return { x: left, y: top, left, top, width, height, right: left + width, bottom: top + height };
}

let mainCanvas = null;

function transformNumbers(text) {
  return (text.match(/-?\d*\.?\d+(?:e[-+]?\d+)?/gi) || []).map(Number);
}

// A "matrix(...)" text that only scales (by positive factors) and
// translates: the engine sizes the stage from the canvas's own size by it.
function isScalingMatrix(text) {
  if (!text.startsWith('matrix'))
    return false;
  const values = transformNumbers(text);
  return values.length >= 6 && values[1] === 0 && values[2] === 0 && values[0] > 0 && values[3] > 0;
}

// The translation of a scaling matrix on the main canvas's style, which
// moves the picture as its left and top do; such a matrix also sizes the
// picture from the canvas's own size instead of its CSS size.
function mainCanvasTransform() {
  const style = mainCanvas && mainCanvas.style;
  const text = style && typeof style.transform === 'string' ? style.transform : '';
  const info = style && style.transformInfo;
  if (!isScalingMatrix(text) || !info)
    return { x: 0, y: 0 };
  return { x: info.x, y: info.y };
}

// The box of a canvas that is not on the screen: its CSS size, else its own
// size, at the page's origin.
function ownBox(canvas) {
  const style = canvas.style && typeof canvas.style.isSet === 'function' ? canvas.style : null;
  const width = style && style.isSet('width') ? style.numberOf('width') : Number(canvas.width) || 0;
  const height = style && style.isSet('height') ? style.numberOf('height') : Number(canvas.height) || 0;
  return makeRect(0, 0, width, height);
}

// What the engine was last told of the main canvas's place: offsets, sizes
// (null where none was given), quarter turns, the unturned and unscaled box
// of a canvas its transforms turn or scale, and the scaling matrix text.
let placed = { left: null, top: null, width: null, height: null, turns: 0, box: null, matrix: '' };

function styleOf(element) {
  const style = element && element.style;
  return style && typeof style.isSet === 'function' ? style : null;
}

// An element's box in exact CSS pixels: its CSS size, else `fallback`'s.
function cssBox(style, fallback) {
  return {
    width: style.isSet('width') ? style.exactNumberOf('width') : fallback.width,
    height: style.isSet('height') ? style.exactNumberOf('height') : fallback.height,
  };
}

// Whether a parent's left and top move it: only those of a positioned
// element do (any position but the default, static); its margins move it
// whatever its position.
function isPositioned(style) {
  const position = typeof style.position === 'string' ? style.position.trim().toLowerCase() : '';
  return position !== '' && position !== 'static';
}

// The matrix that puts an element's `box` on the screen: at the element and
// then at each parent outwards, its offset (left and top, those of a parent
// only where it is positioned, with the margins, as nothing is laid out
// around it) and its transform about its origin. A parent without a CSS size
// is taken to be the size of what it holds. Null where a transform on the
// way is not applied.
function screenMatrix(element, box) {
  let matrix = { a: 1, b: 0, c: 0, d: 1, e: 0, f: 0 };
  let inner = box;
  for (let node = element, style = styleOf(node); style; node = node.parentNode, style = styleOf(node)) {
    const own = node === element ? box : cssBox(style, inner);
    const text = typeof style.transform === 'string' ? style.transform : '';
    const transform = cssTransformMatrix(text, style.transformOrigin, own.width, own.height);
    if (!transform)
      return null;
    const moves = node === element || isPositioned(style);
    const offset = translation((moves ? style.exactNumberOf('left') : 0) + style.exactNumberOf('marginLeft'),
      (moves ? style.exactNumberOf('top') : 0) + style.exactNumberOf('marginTop'));
    matrix = multiply(multiply(offset, transform), matrix);
    inner = own;
  }
  return matrix;
}

// Whether a parent of the canvas places it: gives it an offset or a
// transform.
function parentsPlace(canvas) {
  for (let node = canvas.parentNode, style = styleOf(node); style; node = node.parentNode, style = styleOf(node)) {
    const text = typeof style.transform === 'string' ? style.transform.trim() : '';
    const offsets = isPositioned(style) ? ['left', 'top', 'marginLeft', 'marginTop'] : ['marginLeft', 'marginTop'];
    if ((text !== '' && text !== 'none') || offsets.some((name) => style.exactNumberOf(name)))
      return true;
  }
  return false;
}

// Where the main canvas's style and its parents' put it. Nothing is laid
// out around the canvas, so its margins place it as left and top do (the
// two add up). Transforms that translate move it; ones that also scale it
// give the scaled box's place; ones that turn it by quarter turns give the
// turned box's place on the screen; a scaling matrix on the canvas itself
// is the engine's own to apply; any other transform is not shown.
function placementOf(canvas) {
  const style = styleOf(canvas);
  const whole = (side, margin) => (style ? style.numberOf(side) + style.numberOf(margin) : 0);
  const size = (name) => (style && style.isSet(name) ? style.numberOf(name) : null);
  const place = { left: whole('left', 'marginLeft'), top: whole('top', 'marginTop'), width: size('width'),
    height: size('height'), turns: 0, box: null, matrix: '' };
  const text = style && typeof style.transform === 'string' ? style.transform.trim() : '';
  if (!style || ((text === '' || text === 'none') && !parentsPlace(canvas)))
    return place;
  const box = cssBox(style, { width: Number(canvas.width) || 0, height: Number(canvas.height) || 0 });
  if (isScalingMatrix(text))
    return Object.assign(place, { matrix: text, box });
  const matrix = screenMatrix(canvas, box);
  const turns = matrix ? quarterTurns(matrix) : -1;
  if (turns < 0)
    return place;
  const screen = boundingBox(matrix, 0, 0, box.width, box.height);
  const moved = { left: Math.round(screen.x), top: Math.round(screen.y) };
  if (turns === 0 && matrix.a === 1 && matrix.d === 1)
    return Object.assign(place, moved);
  return Object.assign(place, moved, { width: Math.round(screen.width), height: Math.round(screen.height), turns, box });
}

// Tells the engine what changed of the main canvas's place.
function placeMainCanvas(canvas) {
  const next = placementOf(canvas);
  if (next.left !== placed.left)
    native.setCanvasStyleLeft(next.left);
  if (next.top !== placed.top)
    native.setCanvasStyleTop(next.top);
  // A size the engine was given and that is gone now is taken back (0: the
  // canvas's own size again).
  if (next.width !== placed.width && (next.width !== null || placed.width !== null))
    native.setCanvasStyleWidth(next.width === null ? 0 : next.width);
  if (next.height !== placed.height && (next.height !== null || placed.height !== null))
    native.setCanvasStyleHeight(next.height === null ? 0 : next.height);
  if (next.matrix !== placed.matrix && next.matrix !== '') {
    const values = transformNumbers(next.matrix);
    native.setCanvasStyleTransform(...values.slice(0, 6));
  }
  if (next.turns !== placed.turns)
    native.setCanvasStyleTurn(next.turns);
  placed = next;
}

// Whether `element` holds `canvas`, at any depth.
function holds(element, canvas) {
  for (let node = canvas.parentNode; node; node = node.parentNode) {
    if (node === element)
      return true;
  }
  return false;
}

// The main canvas's style, and those of the elements that hold it, drive
// the engine's view of the stage (until another canvas takes its place).
function becomeMainCanvas(canvas, replacing) {
  const place = () => {
    if (canvas === mainCanvas)
      placeMainCanvas(canvas);
  };
  setBoxChangeListener((element) => {
    if (element !== canvas && holds(element, canvas))
      place();
  });
  Object.assign(canvas, {
    // Its style reads back its own box.
    getStyleWidth: () => layoutBox().width,
    getStyleHeight: () => layoutBox().height,
    onWidthChanged: place,
    onHeightChanged: place,
    onLeftChanged: place,
    onTopChanged: place,
    onMarginLeftChanged: place,
    onMarginTopChanged: place,
    onTransformChanged: place,
    onTransformOriginChanged: place,
  });
  // The size, place and transform the page gave the canvas's style before
  // it became the main canvas are the stage's from now on. A canvas that
  // replaces one changes what the engine was last told of that one.
  if (!replacing)
    placed = { left: 0, top: 0, width: null, height: null, turns: 0, box: null, matrix: '' };
  place();
  const context = canvas.$context;
  if (context && typeof context.drawToDrawingBuffer === 'function')
    context.drawToDrawingBuffer();
  const parent = canvas.parentNode;
  if (parent && typeof parent === 'object' && !canvas.parentElement) {
    const rect = canvas.getBoundingClientRect();
    // The node above it while it has one: a library that puts the canvas
    // back after taking it out (Phaser reuses its canvas for a game made
    // again) appends it only when it has no parent element.
    Object.defineProperty(canvas, 'parentElement', { get: () => canvas.parentNode || null, configurable: true });
    parent.clientWidth = rect.width;
    parent.clientHeight = rect.height;
  }
}

function installMainCanvas(Canvas) {
  const createCanvas = native.createCanvas;
  if (typeof createCanvas === 'function') {
    native.createCanvas = function (isMain) {
      const canvas = createCanvas.call(native, isMain);
      if (isMain && canvas)
        mainCanvas = canvas;
      return canvas;
    };
  }
  native.markMainCanvas = (canvas) => {
    if (mainCanvas !== null)
      return false;
    mainCanvas = canvas;
    return true;
  };
  // The canvas the screen shows; none once the page took it out (until the
  // engine shows the next one).
  native.getMainCanvas = () => (mainCanvas !== null && events.hasLeftPage(mainCanvas) ? null : mainCanvas);
  if (!Canvas || !Canvas.prototype)
    return;
  Object.assign(Canvas.prototype, {
    // The engine shows this canvas now: it is the first to join the page,
    // or it follows a main canvas that the page took out.
    onAddToDocument() {
      const replacing = mainCanvas !== null && mainCanvas !== this && events.hasLeftPage(mainCanvas);
      if (replacing)
        mainCanvas = null;
      if (mainCanvas === null && native.markMainCanvas(this))
        becomeMainCanvas(this, replacing);
    },
    // A canvas that is, or may yet become, the main canvas is where its
    // picture shows; another is at its own size.
    getBoundingClientRect() {
      return this === mainCanvas || mainCanvas === null ? pictureBox() : ownBox(this);
    },
    getLayoutBox() {
      return this === mainCanvas || mainCanvas === null ? layoutBox() : ownBox(this);
    },
    focus() {},
  });
}

// Games name font files for families through the framework object
// `ostrel`; the `font` property then loads the file for the family.
function installFontMapping(global) {
  if (!native.fontMapping || typeof native.fontMapping !== 'object')
    native.fontMapping = {};
  if (!global.ostrel || typeof global.ostrel !== 'object')
    global.ostrel = {};
  global.ostrel.registerFontMapping = (name, path) => {
    native.fontMapping[name] = path;
    if (native.nativeRenderActive && typeof native.nrSetCustomFont === 'function')
      native.nrSetCustomFont(name, path);
  };
}

function installCanvas2d(global) {
  installFontMapping(global);
  const Canvas = global.HTMLCanvasElement || native.HTMLCanvasElement;
  installContext2d(native.CanvasRenderingContext2D);
  installCanvasElement(Canvas);
  installMainCanvas(Canvas);
  installFpsDisplayHook(Canvas, global);
  const Context = native.CanvasRenderingContext2D;
  global.CanvasRenderingContext2D = native.nativeGLBatch === true && Context && Context.prototype
    ? installStandInClass2d(Context) : Context;
  global.CanvasGradient = CanvasGradient;
}

module.exports = { installCanvas2d, contextAttributeBits, CanvasGradient };
