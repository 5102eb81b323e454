'use strict';
// Publishes the engine's DOM classes as browser globals and adds what the
// native classes leave to scripts: event targets, `hasAttribute` and the
// offset sizes.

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
    const domClass = native[name];
    if (domClass === undefined)
      continue;
    global[name] = domClass;
    // An element's constructor is its class, as libraries that copy options
    // deeply tell elements from plain objects by it.
    if (domClass !== null && domClass.prototype)
      events.defineMethods(domClass.prototype, { constructor: domClass });
  }
  const Node = global.Node;
  if (Node && Node.prototype) {
    events.makeEventTarget(Node.prototype);
    // A node the page takes out of its tree leaves the page: a canvas there
    // hears no more touches and gives up the screen.
    events.noteNodesLeavingPage(Node.prototype);
    events.defineMethods(Node.prototype, {
      hasAttribute(name) {
        // Text nodes have no attributes.
        return typeof this.getAttribute === 'function' && this.getAttribute(name) !== null;
      },
    });
    // True for a node in the page's tree and for the canvas the screen
    // shows, which is in the page wherever the script put it: libraries
    // measure an element's box only when it is connected (Pixi maps taps
    // through the canvas's box only then).
    Object.defineProperty(Node.prototype, 'isConnected', {
      get() {
        const screen = typeof native.getMainCanvas === 'function' ? native.getMainCanvas() : null;
        return (screen !== null && this === screen) || events.isInPage(this);
      },
      configurable: true,
    });
  }
  const HTMLElement = global.HTMLElement;
  if (HTMLElement && HTMLElement.prototype) {
    // The game view never scrolls.
    events.defineMethods(HTMLElement.prototype, {
      scrollIntoView() {},
      scrollIntoViewIfNeeded() {},
    });
    // Layout is the game's business: an element's laid-out size is that of
    // its bounding rectangle (the whole game view for most elements), which
    // is what libraries measure with a ruler element.
    Object.defineProperties(HTMLElement.prototype, {
      offsetWidth: { get() { return this.getBoundingClientRect().width; }, configurable: true },
      offsetHeight: { get() { return this.getBoundingClientRect().height; }, configurable: true },
    });
    reflectAttributes(HTMLElement.prototype);
  }
}

// `id` and `className` read and write the element's "id" and "class"
// attributes, so an element a script names is found by the lookups, which
// read the attributes. The element class's own attribute functions are used:
// a video's `setAttribute` sets the property of that name instead.
function reflectAttributes(proto) {
  const getAttribute = proto.getAttribute;
  const setAttribute = proto.setAttribute;
  if (typeof getAttribute !== 'function' || typeof setAttribute !== 'function')
    return;
  const reflect = (attribute) => ({
    get() {
      const value = getAttribute.call(this, attribute);
      return value === null || value === undefined ? '' : value;
    },
    set(value) {
      setAttribute.call(this, attribute, String(value));
    },
    configurable: true,
  });
  Object.defineProperties(proto, { id: reflect('id'), className: reflect('class') });
}

module.exports = { installDomClasses };
