'use strict';
// The browser's DOMException, as far as the adapters need it: a name, a
// message and the legacy code of the names that have one.

const LEGACY_CODES = { SyntaxError: 12, SecurityError: 18, QuotaExceededError: 22 };

class DOMException extends Error {
  constructor(message = '', name = 'Error') {
    super(String(message));
    Object.defineProperty(this, 'name', { value: String(name), configurable: true, writable: true });
  }

  get code() {
    return Object.prototype.hasOwnProperty.call(LEGACY_CODES, this.name) ? LEGACY_CODES[this.name] : 0;
  }
}

function installDOMException(global) {
  if (typeof global.DOMException !== 'function')
    global.DOMException = DOMException;
}

module.exports = { DOMException, installDOMException };
