'use strict';
// `localStorage` and `sessionStorage`: thin objects over the engine's stores.
// Keys and values are texts; the engine keeps localStorage per game across
// runs and sessionStorage for the life of the process.

const native = require('./native');
const { DOMException } = require('./dom-exception');

// The storage over the native functions named prefix + "GetItem", … . A value
// the engine cannot keep (a full disk) throws as browsers do, and the key
// keeps its old value.
function makeStorage(prefix) {
  return Object.freeze({
    getItem: (key) => native[prefix + 'GetItem'](String(key)),
    setItem: (key, value) => {
      if (native[prefix + 'SetItem'](String(key), String(value)) === false) {
        throw new DOMException(
          "Failed to execute 'setItem' on 'Storage': Setting the value of '" + String(key) + "' exceeded the quota.",
          'QuotaExceededError');
      }
    },
    removeItem: (key) => { native[prefix + 'RemoveItem'](String(key)); },
    clear: () => { native[prefix + 'Clear'](); },
  });
}

function installWebStorage(global) {
  global.localStorage = makeStorage('localStorage');
  global.sessionStorage = makeStorage('sessionStorage');
}

module.exports = { installWebStorage };
