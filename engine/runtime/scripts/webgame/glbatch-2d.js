'use strict';
// The batch stream writers of the 2D context's drawing functions. The
// functions without a command (composite, canvas drawing, reads, text
// measuring, image data) flush and call the native function.

const { stream, nidOf, kBufferWords, begin, fixedWriter, textCommandWords, appendText, flushStream, replaceFunctions } =
  require('./glbatch');

const kFixed = {
  rotate: [3001, 'f'],
  scale: [3002, 'ff'],
  translate: [3003, 'ff'],
  transform: [3004, 'ffffff'],
  setTransform: [3005, 'ffffff'],
  save: [3006, ''],
  restore: [3007, ''],
  beginPath: [3011, ''],
  closePath: [3012, ''],
  moveTo: [3013, 'ff'],
  lineTo: [3014, 'ff'],
  fill: [3015, ''],
  stroke: [3017, ''],
  bezierCurveTo: [3018, 'ffffff'],
  quadraticCurveTo: [3019, 'ffff'],
  nativeArc: [3020, 'fffffb'],
  nativeSetGlobalAlpha: [3028, 'f'],
  nativeSetLineCap: [3031, 'u'],
  nativeSetFontInfo: [3033, 'fbb'],
  clearRect: [3034, 'uuuu'],
  clip: [3035, ''],
  rect: [3037, 'ffff'],
};

// fillRect is the commonest call of 2D games: written without the generic
// argument loop.
function fillRectWriter(direct) {
  return function (x, y, w, h) {
    if (nidOf(this) === undefined)
      return direct.call(this, x, y, w, h);
    begin(this, 5);
    const at = stream.position;
    stream.u32[at] = 3036;
    const f32 = stream.f32;
    f32[at + 1] = x;
    f32[at + 2] = y;
    f32[at + 3] = w;
    f32[at + 4] = h;
    stream.position = at + 5;
    return undefined;
  };
}

// A colour has a command; a gradient or pattern (two arguments) goes to the
// native function after a flush.
function styleWriter(opcode) {
  return (direct) => function (value, data) {
    if (nidOf(this) === undefined || arguments.length !== 1) {
      flushStream();
      return direct.apply(this, arguments);
    }
    begin(this, 2);
    stream.u32[stream.position] = opcode;
    stream.u32[stream.position + 1] = value;
    stream.position += 2;
    return undefined;
  };
}

// The width travels as an unsigned integer, so only whole widths are
// written; any other width flushes and goes to the native function, which
// keeps its fraction.
function lineWidthWriter(direct) {
  return function (width) {
    if (nidOf(this) === undefined || !Number.isInteger(width) || width < 0 || width > 0xFFFFFFFF) {
      flushStream();
      return direct.call(this, width);
    }
    begin(this, 2);
    stream.u32[stream.position] = 3030;
    stream.u32[stream.position + 1] = width;
    stream.position += 2;
    return undefined;
  };
}

// A command of `floats` float words after the opcode, then a text; the text
// is the first argument, the floats follow it.
function textWriter(opcode, floats) {
  return (direct) => function () {
    const text = String(arguments[0]);
    const words = nidOf(this) === undefined ? 0 : textCommandWords(1 + floats, text);
    if (words === 0) {
      flushStream();
      return direct.apply(this, arguments);
    }
    begin(this, words);
    const at = stream.position;
    stream.u32[at] = opcode;
    for (let i = 0; i < floats; ++i)
      stream.f32[at + 1 + i] = arguments[1 + i];
    appendText(text, 1 + floats, words);
    return undefined;
  };
}

// nativeDrawImage (image, numbers...): K = the count of numbers + 1, the
// image id, then the numbers. An image the engine does not list goes to the
// native function.
function drawImageWriter(direct) {
  return function (image) {
    const id = image != null ? (image.nativeId !== undefined ? image.nativeId : image.imageId) : undefined;
    const k = arguments.length;
    if (nidOf(this) === undefined || typeof id !== 'number' || k + 4 > kBufferWords) {
      flushStream();
      return direct.apply(this, arguments);
    }
    begin(this, k + 2);
    const at = stream.position;
    stream.u32[at] = 3027;
    stream.u32[at + 1] = k;
    stream.u32[at + 2] = id;
    for (let i = 1; i < k; ++i)
      stream.f32[at + 2 + i] = arguments[i];
    stream.position = at + 2 + k;
    return undefined;
  };
}

// Replaces the native 2D functions by the writers. Runs before canvas2d.js
// wraps save and restore and installs the state setters, which then call
// the writers.
function install2dWriters(Context) {
  if (!Context || !Context.prototype)
    return;
  const writers = {
    fillRect: fillRectWriter,
    nativeSetFillStyle: styleWriter(3029),
    nativeSetStrokeStyle: styleWriter(3032),
    nativeSetLineWidth: lineWidthWriter,
    nativeSetFontPath: textWriter(3022, 0),
    nativeSetTextBaseline: textWriter(3024, 0),
    nativeSetTextAlign: textWriter(3025, 0),
    strokeText: textWriter(3038, 2),
    fillText: textWriter(3039, 2),
    nativeDrawImage: drawImageWriter,
  };
  for (const name of Object.keys(kFixed)) {
    const [opcode, kinds] = kFixed[name];
    writers[name] = (direct) => fixedWriter(opcode, kinds, direct);
  }
  replaceFunctions(Context.prototype, writers, ['nativeSetComposite', 'nativeDrawCanvas', 'nativeGetTextWidth',
    'nativeGetImageData', 'nativePutImageData', 'toTempFilePathSync', 'toDataURL']);
}

module.exports = { install2dWriters };
