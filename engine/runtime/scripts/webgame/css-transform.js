'use strict';
// CSS transforms of an element's box as one 2D matrix {a, b, c, d, e, f}
// (x' = a x + c y + e, y' = b x + d y + f, in CSS pixels from the box's top
// left), with its transform origin applied.

const kIdentity = { a: 1, b: 0, c: 0, d: 1, e: 0, f: 0 };

function multiply(m, n) {
  return {
    a: m.a * n.a + m.c * n.b,
    b: m.b * n.a + m.d * n.b,
    c: m.a * n.c + m.c * n.d,
    d: m.b * n.c + m.d * n.d,
    e: m.a * n.e + m.c * n.f + m.e,
    f: m.b * n.e + m.d * n.f + m.f,
  };
}

function translation(x, y) {
  return { a: 1, b: 0, c: 0, d: 1, e: x, f: y };
}

// A length along a side of `extent` pixels: pixels, a percentage of the
// side, or a plain 0. NaN for anything else.
function length(text, extent) {
  const match = /^(-?(?:\d+\.?\d*|\.\d+)(?:e[-+]?\d+)?)(px|%)?$/i.exec(text.trim());
  if (!match)
    return NaN;
  const number = Number(match[1]);
  if (match[2] === '%')
    return number * extent / 100;
  return match[2] || number === 0 ? number : NaN;
}

const kAngleUnits = { deg: Math.PI / 180, rad: 1, turn: 2 * Math.PI, grad: Math.PI / 200 };

// An angle in radians; NaN for anything else.
function angle(text) {
  const match = /^(-?(?:\d+\.?\d*|\.\d+)(?:e[-+]?\d+)?)(deg|rad|turn|grad)?$/i.exec(text.trim());
  if (!match)
    return NaN;
  const number = Number(match[1]);
  if (!match[2])
    return number === 0 ? 0 : NaN;
  return number * kAngleUnits[match[2].toLowerCase()];
}

// The matrix of one transform function, or null for one this does not
// apply (skews, 3D functions other than a translation, bad arguments).
function functionMatrix(name, args, width, height) {
  const numbers = args.map(Number);
  switch (name) {
  case 'matrix':
    return args.length === 6 && numbers.every(Number.isFinite)
      ? { a: numbers[0], b: numbers[1], c: numbers[2], d: numbers[3], e: numbers[4], f: numbers[5] } : null;
  case 'translate3d': {
    // Nothing here has a perspective, so the depth moves nothing on the
    // screen; it still has to be a length.
    const [x, y, z] = [length(args[0], width), length(args[1] || '', height), length(args[2] || '', NaN)];
    return args.length === 3 && [x, y, z].every(Number.isFinite) ? translation(x, y) : null;
  }
  case 'translate':
  case 'translatex':
  case 'translatey': {
    const x = name === 'translatey' ? 0 : length(args[0], width);
    const y = name === 'translatex' ? 0 : name === 'translatey' ? length(args[0], height)
      : args.length > 1 ? length(args[1], height) : 0;
    return args.length >= 1 && args.length <= (name === 'translate' ? 2 : 1) && Number.isFinite(x) && Number.isFinite(y)
      ? translation(x, y) : null;
  }
  case 'scale':
  case 'scalex':
  case 'scaley': {
    const x = name === 'scaley' ? 1 : numbers[0];
    const y = name === 'scalex' ? 1 : name === 'scaley' ? numbers[0] : args.length > 1 ? numbers[1] : numbers[0];
    return args.length >= 1 && Number.isFinite(x) && Number.isFinite(y) ? { a: x, b: 0, c: 0, d: y, e: 0, f: 0 } : null;
  }
  case 'rotate': {
    const turn = args.length === 1 ? angle(args[0]) : NaN;
    if (!Number.isFinite(turn))
      return null;
    const cos = Math.cos(turn);
    const sin = Math.sin(turn);
    return { a: cos, b: sin, c: -sin, d: cos, e: 0, f: 0 };
  }
  default:
    return null;
  }
}

// The transform list's matrix on a box of `width` x `height` pixels, before
// the origin is applied; null where a function is not applied.
function listMatrix(text, width, height) {
  const source = String(text).trim();
  if (source === '' || source === 'none')
    return kIdentity;
  const pattern = /([a-z0-9]+)\(([^)]*)\)\s*/giy;
  let matrix = kIdentity;
  let consumed = 0;
  for (let match = pattern.exec(source); match; match = pattern.exec(source)) {
    const args = match[2].split(',').map((arg) => arg.trim());
    const step = functionMatrix(match[1].toLowerCase(), args, width, height);
    if (!step)
      return null;
    matrix = multiply(matrix, step);
    consumed = pattern.lastIndex;
  }
  return consumed === source.length ? matrix : null;
}

const kHorizontalKeywords = { left: '0%', center: '50%', right: '100%' };
const kVerticalKeywords = { top: '0%', center: '50%', bottom: '100%' };

// The transform origin in pixels from the box's top left: keywords,
// lengths or percentages, the box's centre by default.
function origin(text, width, height) {
  const parts = String(text || '').trim().toLowerCase().split(/\s+/).filter((part) => part !== '');
  let [x, y] = parts;
  if (parts.length === 1 && (x === 'top' || x === 'bottom'))
    [x, y] = ['center', x];
  else if (parts.length >= 2 && (kVerticalKeywords[x] && x !== 'center' || kHorizontalKeywords[y] && y !== 'center'))
    [x, y] = [y, x];
  const ox = length(kHorizontalKeywords[x] || x || '50%', width);
  const oy = length(kVerticalKeywords[y] || y || '50%', height);
  return { x: Number.isFinite(ox) ? ox : width / 2, y: Number.isFinite(oy) ? oy : height / 2 };
}

// The whole transform of a box of `width` x `height` CSS pixels: the list
// `text` about the origin `originText`. Null where the list has a function
// this does not apply.
function cssTransformMatrix(text, originText, width, height) {
  const matrix = listMatrix(text, width, height);
  if (!matrix)
    return null;
  const at = origin(originText, width, height);
  return multiply(multiply(translation(at.x, at.y), matrix), translation(-at.x, -at.y));
}

// The clockwise quarter turns (0 to 3) that the matrix's linear part is,
// after a scaling by positive factors along the box's sides; -1 when it is
// none (a skew, a mirror, another angle).
function quarterTurns(matrix) {
  const sign = (value) => (Math.abs(value) < 1e-6 ? 0 : Math.sign(value));
  const signs = [matrix.a, matrix.b, matrix.c, matrix.d].map(sign).join();
  return ['1,0,0,1', '0,1,-1,0', '-1,0,0,-1', '0,-1,1,0'].indexOf(signs);
}

// The screen box of a `width` x `height` box at (left, top) under the matrix.
function boundingBox(matrix, left, top, width, height) {
  const xs = [];
  const ys = [];
  for (const [x, y] of [[0, 0], [width, 0], [0, height], [width, height]]) {
    xs.push(left + matrix.a * x + matrix.c * y + matrix.e);
    ys.push(top + matrix.b * x + matrix.d * y + matrix.f);
  }
  const minX = Math.min(...xs);
  const minY = Math.min(...ys);
  return { x: minX, y: minY, width: Math.max(...xs) - minX, height: Math.max(...ys) - minY };
}

module.exports = { cssTransformMatrix, quarterTurns, boundingBox, multiply, translation };
