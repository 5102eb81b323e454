'use strict';
// `localStorage` and `sessionStorage`: thin objects over the engine's stores.
// Keys and values are texts; the engine keeps localStorage per game across
// runs and sessionStorage for the life of the process.

const native = require('./native');

// The storage over the native functions named prefix + "GetItem", … .
function makeStorage(prefix) {
  return Object.freeze({
    getItem: (key) => native[prefix + 'GetItem'](String(key)),
    setItem: (key, value) => { native[prefix + 'SetItem'](String(key), String(value)); },
    removeItem: (key) => { native[prefix + 'RemoveItem'](String(key)); },
    clear: () => { native[prefix + 'Clear'](); },
  });
}

function installWebStorage(global) {
  global.localStorage = makeStorage('localStorage');
  global.sessionStorage = makeStorage('sessionStorage');
}

module.exports = { installWebStorage };
