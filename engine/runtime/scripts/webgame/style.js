'use strict';
// Element style objects. Every element that passes through `document` gets
// one. This is the plain form, a bag of CSS properties without effect; the
// canvas adapters bring the style that parses sizes, positions and
// transforms, and replace `createElementStyle` here.

function createElementStyle() {
  return {};
}

// Gives an element a style object unless it already has one.
function ensureStyle(element) {
  if (element !== null && typeof element === 'object' && !element.style)
    element.style = createElementStyle(element);
  return element;
}

module.exports = { createElementStyle, ensureStyle };
