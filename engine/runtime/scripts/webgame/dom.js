'use strict';
// Publishes the engine's DOM classes as browser globals and adds what the
// native classes leave to scripts: event targets and `hasAttribute`.

const native = require('./native');
const events = require('./events');

const kDomClasses = [
  'Node',
  'Text',
  'HTMLElement',
  'HTMLAnchorElement',
  'HTMLCanvasElement',
  'HTMLVideoElement',
  'HTMLInputElement',
  'HTMLTextAreaElement',
  'HTMLScriptElement',
];

function installDomClasses(global) {
  for (const name of kDomClasses) {
    if (native[name] !== undefined)
      global[name] = native[name];
  }
  const Node = global.Node;
  if (Node && Node.prototype) {
    events.makeEventTarget(Node.prototype);
    events.defineMethods(Node.prototype, {
      hasAttribute(name) {
        // Text nodes have no attributes.
        return typeof this.getAttribute === 'function' && this.getAttribute(name) !== null;
      },
    });
  }
  const HTMLElement = global.HTMLElement;
  if (HTMLElement && HTMLElement.prototype) {
    // The game view never scrolls.
    events.defineMethods(HTMLElement.prototype, {
      scrollIntoView() {},
      scrollIntoViewIfNeeded() {},
    });
  }
}

module.exports = { installDomClasses };
