'use strict';
// The anchor element's only job in a game: a synthetic mouse event on a link
// with a `download` name saves the linked data (usually a blob handed out by
// `URL.createObjectURL`) to a file.

const native = require('./native');
const events = require('./events');

function installAnchor(global) {
  const HTMLAnchorElement = global.HTMLAnchorElement;
  if (!HTMLAnchorElement || !HTMLAnchorElement.prototype)
    return;
  events.defineMethods(HTMLAnchorElement.prototype, {
    dispatchEvent(event) {
      if (event && event.type === 'MouseEvents') {
        native.saveToFile(this.download, this.href);
        return true;
      }
      return events.dispatchEvent.call(this, event);
    },
  });
  // Links name no page of their own.
  Object.defineProperty(HTMLAnchorElement.prototype, 'pathname', { get: () => '', configurable: true });
}

module.exports = { installAnchor };
