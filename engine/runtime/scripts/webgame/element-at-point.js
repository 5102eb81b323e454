'use strict';
// `document.elementFromPoint`: the element a player sees at a point of the
// window. Only the main canvas is drawn; besides it, an element the page
// placed itself (absolute or fixed, with a size of its own) covers its box.
// Of those under the point, the one with the highest z-index shows, and of
// equal ones the later in the page. Elsewhere in the window the answer is
// the body, and outside it null, as in a browser. Input engines ask it on
// every finger move whether the finger is still over their canvas.

const native = require('./native');
const style = require('./style');

const kPlacedPositions = new Set(['absolute', 'fixed']);

function mainCanvas() {
  return typeof native.getMainCanvas === 'function' ? native.getMainCanvas() : null;
}

function boxHolds(rect, x, y) {
  return rect !== null && typeof rect === 'object' && x >= rect.left && y >= rect.top && x < rect.left + rect.width &&
    y < rect.top + rect.height;
}

function canvasHolds(canvas, x, y) {
  return typeof canvas.getBoundingClientRect === 'function' && boxHolds(canvas.getBoundingClientRect(), x, y);
}

// The box of an element the page placed with a size of its own, else null.
function placedBox(element) {
  const elementStyle = element.style;
  if (!elementStyle || typeof elementStyle.isSet !== 'function' || !kPlacedPositions.has(elementStyle.position))
    return null;
  if (!elementStyle.isSet('width') || !elementStyle.isSet('height'))
    return null;
  const place = style.screenPosition(element);
  return {
    left: place.x,
    top: place.y,
    width: elementStyle.exactNumberOf('width') * place.scaleX,
    height: elementStyle.exactNumberOf('height') * place.scaleY,
  };
}

function hidden(element) {
  const elementStyle = element.style || {};
  return elementStyle.display === 'none';
}

function takesNoPointer(element) {
  const elementStyle = element.style || {};
  return elementStyle.visibility === 'hidden' || elementStyle.pointerEvents === 'none' ||
    elementStyle['pointer-events'] === 'none';
}

function zIndexOf(element) {
  const value = parseInt((element.style || {}).zIndex, 10);
  return Number.isFinite(value) ? value : 0;
}

// The elements under the point, in page order, below `node`. A hidden
// element hides what it holds.
function collect(node, x, y, canvas, found) {
  const children = node.childNodes;
  if (!children || typeof children.length !== 'number')
    return;
  for (let i = 0; i < children.length; ++i) {
    const child = children[i];
    if (child === null || typeof child !== 'object' || typeof child.getAttribute !== 'function')
      continue;
    style.ensureStyle(child);
    if (hidden(child))
      continue;
    if (!takesNoPointer(child)) {
      const holds = child === canvas ? canvasHolds(child, x, y) : boxHolds(placedBox(child), x, y);
      if (holds)
        found.push(child);
    }
    collect(child, x, y, canvas, found);
  }
}

function elementFromPoint(document, global, x, y) {
  const px = Number(x);
  const py = Number(y);
  const width = Number(global.innerWidth) || 0;
  const height = Number(global.innerHeight) || 0;
  if (!Number.isFinite(px) || !Number.isFinite(py) || px < 0 || py < 0 || px >= width || py >= height)
    return null;
  const canvas = mainCanvas();
  const body = document.body || document.documentElement || null;
  const found = [];
  if (body)
    collect(body, px, py, canvas, found);
  // The main canvas shows wherever the script put it, in the page or not.
  if (canvas && !found.includes(canvas) && !hidden(canvas) && !takesNoPointer(canvas) && canvasHolds(canvas, px, py))
    found.unshift(canvas);
  let top = null;
  for (const element of found) {
    if (top === null || zIndexOf(element) >= zIndexOf(top))
      top = element;
  }
  return top || body;
}

module.exports = { elementFromPoint };
