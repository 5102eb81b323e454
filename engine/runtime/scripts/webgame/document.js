'use strict';
// `document`: the entry page's document. Lookups and element creation go to
// the engine's DOM parser; the script side adds styles, list helpers, the
// ready state and the load events.

const native = require('./native');
const events = require('./events');
const style = require('./style');
const { adoptImageElement } = require('./image');
const { elementFromPoint } = require('./element-at-point');

// The canvas adapters keep a canvas's rendering context here.
function hasContext(canvas) {
  return canvas.$context != null;
}

function asList(array) {
  const list = Array.isArray(array) ? array : [];
  for (const element of list)
    style.ensureStyle(element);
  events.defineMethods(list, {
    item(index) {
      return index >= 0 && index < this.length ? this[index] : null;
    },
  });
  return list;
}

function createDocument(global) {
  const parser = native.DomParser;
  const lookup = (name, argument) => (parser ? parser[name](argument) : undefined);
  let readyState = 'loading';
  // The <img> elements the parser made load as images do, from the moment
  // the page is parsed (and those of text written later, when written). What
  // a page script gave such an element before (a source, handlers) counts.
  const adoptParsedImages = () => {
    const list = lookup('getElementsByTagName', 'img');
    if (Array.isArray(list)) {
      for (const element of list)
        adoptImageElement(element, 'parser');
    }
  };
  const Node = global.Node;
  const document = Object.create(Node && Node.prototype ? Node.prototype : Object.prototype);
  if (!Node || !Node.prototype)
    events.makeEventTarget(document);

  let head = null;
  let body = null;
  let root = null;
  const firstOfTag = (tag) => {
    const list = lookup('getElementsByTagName', tag);
    return list && list.length ? style.ensureStyle(list[0]) : null;
  };
  // The page's <html> element. It is as large as the window, and, as on a
  // touch device, it has the "ontouchstart" property by which games tell
  // that touches exist.
  const findRoot = () => {
    const element = parser ? parser.getDocumentElement() : null;
    if (element === null || typeof element !== 'object')
      return null;
    style.ensureStyle(element);
    Object.defineProperties(element, {
      tagName: { value: 'HTML', enumerable: true, configurable: true },
      clientWidth: { get: () => global.innerWidth, enumerable: true, configurable: true },
      clientHeight: { get: () => global.innerHeight, enumerable: true, configurable: true },
      clientLeft: { value: 0, enumerable: true, configurable: true },
      clientTop: { value: 0, enumerable: true, configurable: true },
    });
    if (!('ontouchstart' in element))
      element.ontouchstart = null;
    return element;
  };

  Object.defineProperties(document, {
    readyState: {
      get: () => readyState,
      set: (state) => {
        if (state === readyState)
          return;
        readyState = state;
        events.dispatch(document, new events.Event('readystatechange'));
      },
      enumerable: true,
    },
    // Kept once found (which also keeps the element's script object and what
    // was set on it); a lookup before the page is parsed finds nothing and is
    // tried again next time.
    head: { get: () => head || (head = firstOfTag('head')), enumerable: true },
    documentElement: { get: () => root || (root = findRoot()), enumerable: true },
    body: { get: () => body || (body = firstOfTag('body')), enumerable: true },
    URL: { get: () => (global.location ? global.location.href : ''), enumerable: true },
    scripts: { get: () => document.getElementsByTagName('script'), enumerable: true },
  });

  Object.assign(document, {
    visibilityState: 'visible',
    hidden: false,
    cookie: '',
    style: style.createElementStyle(document),
  });

  const createElement = (tag) => {
    const element = parser ? parser.createElement(String(tag).toLowerCase()) : undefined;
    if (element === null || typeof element !== 'object')
      return element;
    style.ensureStyle(element);
    if (typeof element.nativeDomInit === 'function')
      element.nativeDomInit();
    if (String(tag).toLowerCase() === 'img')
      adoptImageElement(element, 'script');
    return element;
  };

  events.defineMethods(document, {
    querySelector(text) {
      const element = lookup('querySelector', text);
      if (element === null || typeof element !== 'object')
        return null;
      style.ensureStyle(element);
      const Canvas = global.HTMLCanvasElement;
      // Native classes are objects, not functions, to typeof; instanceof
      // still works through their prototype.
      if (Canvas != null && Canvas.prototype != null && element instanceof Canvas && !hasContext(element) &&
          typeof element.nativeDomInit === 'function')
        element.nativeDomInit();
      return element;
    },
    // No match is null, which pages test for.
    getElementById(id) {
      const element = lookup('getElementById', id);
      return element === null || typeof element !== 'object' ? null : style.ensureStyle(element);
    },
    querySelectorAll: (selector) => asList(lookup('querySelectorAll', selector)),
    getElementsByTagName: (name) => asList(lookup('getElementsByTagName', name)),
    getElementsByName: (name) => asList(lookup('getElementsByName', name)),
    getElementsByClassName: (name) => asList(lookup('getElementsByClassName', name)),
    write(text) {
      if (text === undefined || text === null)
        return;
      const written = String(text);
      if (written.length && parser) {
        parser.write(written);
        if (readyState !== 'loading')
          adoptParsedImages();
      }
    },
    createElement,
    createElementNS: (namespace, tag) => createElement(tag),
    elementFromPoint: (x, y) => elementFromPoint(document, global, x, y),
    createEvent: (kind) => (/^customevent$/i.test(String(kind)) ? new events.CustomEvent('') : new events.Event('')),
  });

  // Called by the runtime once the entry page is parsed and its scripts ran.
  native.onHtmlLoaded = () => {
    console.log('onHtmlLoaded');
    adoptParsedImages();
    document.readyState = 'interactive';
    events.dispatch(document, new events.Event('DOMContentLoaded'), true);
    events.dispatch(global, new events.Event('DOMContentLoaded'), true);
    document.readyState = 'complete';
    events.dispatch(global, new events.Event('load'));
  };

  return document;
}

module.exports = { createDocument };
