'use strict';
// CSS colour texts as 32-bit 0xRRGGBBAA words, for styles, fill and stroke
// styles and gradient stops.

const kNamedColors = {
  aqua: 0x00ffffff, black: 0x000000ff, blue: 0x0000ffff, fuchsia: 0xff00ffff,
  gray: 0x808080ff, green: 0x008000ff, lime: 0x00ff00ff, maroon: 0x800000ff,
  navy: 0x000080ff, olive: 0x808000ff, orange: 0xffa500ff, purple: 0x800080ff,
  red: 0xff0000ff, silver: 0xc0c0c0ff, teal: 0x008080ff, white: 0xffffffff,
  yellow: 0xffff00ff, magenta: 0xff00ffff,
};

const kOpaqueWhite = 0xffffffff;

function clamp(value, low, high) {
  return Math.min(high, Math.max(low, value));
}

// An alpha of 0..1 as a byte, rounded to the nearest (0.5 is 128), as the
// renderer turns globalAlpha into one.
function alphaByte(alpha) {
  return Math.round(clamp(alpha, 0, 1) * 255);
}

function packColor(r, g, b, a) {
  return (((r & 255) << 24) | ((g & 255) << 16) | ((b & 255) << 8) | (a & 255)) >>> 0;
}

function parseHex(digits) {
  if (!/^[0-9a-fA-F]+$/.test(digits))
    throw new Error('wrong format');
  if (digits.length === 3 || digits.length === 4)
    digits = digits.split('').map((d) => d + d).join('');
  if (digits.length === 6)
    return ((parseInt(digits, 16) << 8) | 255) >>> 0;
  if (digits.length === 8)
    return parseInt(digits, 16) >>> 0;
  throw new Error('wrong format');
}

// The numbers inside "name(...)" with blanks removed and ")" dropped.
function functionArguments(text, count) {
  const inner = text.slice(text.indexOf('(') + 1).replace(/\s+/g, '').replace(')', '');
  const parts = inner.split(',');
  if (parts.length !== count)
    throw new Error('wrong format');
  return parts;
}

function parseRgb(text, withAlpha) {
  const parts = functionArguments(text, withAlpha ? 4 : 3).map(Number);
  if (parts.some((n) => Number.isNaN(n)))
    throw new Error('wrong format');
  const [r, g, b] = parts.slice(0, 3).map((n) => clamp(n, 0, 255) | 0);
  const a = withAlpha ? alphaByte(parts[3]) : 255;
  return packColor(r, g, b, a);
}

function percent(text) {
  if (!text.endsWith('%'))
    throw new Error('wrong format');
  const value = Number(text.slice(0, -1));
  if (Number.isNaN(value))
    throw new Error('wrong format');
  return clamp(value, 0, 100) / 100;
}

function hueToChannel(m1, m2, h) {
  if (h < 0) h += 1;
  if (h > 1) h -= 1;
  if (h * 6 < 1) return m1 + (m2 - m1) * h * 6;
  if (h * 2 < 1) return m2;
  if (h * 3 < 2) return m1 + (m2 - m1) * (2 / 3 - h) * 6;
  return m1;
}

function parseHsl(text, withAlpha) {
  const parts = functionArguments(text, withAlpha ? 4 : 3);
  const hue = Number(parts[0]);
  if (Number.isNaN(hue))
    throw new Error('wrong format');
  const h = clamp(hue, 0, 360) / 360;
  const s = percent(parts[1]);
  const l = percent(parts[2]);
  const m2 = l <= 0.5 ? l * (s + 1) : l + s - l * s;
  const m1 = l * 2 - m2;
  const channel = (offset) => (hueToChannel(m1, m2, h + offset) * 255) | 0;
  const a = withAlpha ? alphaByte(Number(parts[3]) || 0) : 255;
  return packColor(channel(1 / 3), channel(0), channel(-1 / 3), a);
}

function parseColorOrThrow(value) {
  const text = String(value).trim();
  const lower = text.toLowerCase();
  if (lower.startsWith('#'))
    return parseHex(lower.slice(1));
  if (lower.startsWith('rgba('))
    return parseRgb(lower, true);
  if (lower.startsWith('rgb('))
    return parseRgb(lower, false);
  if (lower.startsWith('hsla('))
    return parseHsl(lower, true);
  if (lower.startsWith('hsl('))
    return parseHsl(lower, false);
  if (Object.prototype.hasOwnProperty.call(kNamedColors, lower))
    return kNamedColors[lower];
  return undefined;
}

// A CSS colour as 0xRRGGBBAA; opaque white (with a warning) when it cannot
// be read.
function parseColor(value) {
  let color;
  try {
    color = parseColorOrThrow(value);
  } catch (error) {
    console.warn('parseColorString error: ' + value + ' ' + (error && error.message));
  }
  if (color === undefined) {
    console.warn('parseColorString failed: (' + value + ')');
    return kOpaqueWhite;
  }
  return color;
}

module.exports = { parseColor };
