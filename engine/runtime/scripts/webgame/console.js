'use strict';
// The script console. When the engine does not hook the console itself, the
// console methods also write their text to the engine log.

const native = require('./native');

// Engine log levels of the console methods.
const kLevels = { debug: 0, info: 1, log: 1, warn: 2, error: 3 };
const kErrorLevel = 3;

function textOf(value) {
  try {
    return String(value);
  } catch (error) {
    return Object.prototype.toString.call(value);
  }
}

function installConsole(global) {
  if (native.nativeConsole || native.jsinspector)
    return;
  if (!global.console || typeof global.console !== 'object')
    global.console = {};
  const console = global.console;
  for (const name of Object.keys(kLevels)) {
    const level = kLevels[name];
    const own = console[name];
    console[name] = function (...args) {
      native.log(level, args.map(textOf).join(' '));
      if (typeof own === 'function')
        return own.apply(this, args);
      return undefined;
    };
  }
  const ownAssert = console.assert;
  console.assert = function (condition, ...args) {
    if (!condition)
      native.log(kErrorLevel, 'Assertion failed:' + args.map((arg) => ' ' + textOf(arg)).join(''));
    if (typeof ownAssert === 'function')
      return ownAssert.apply(this, [condition, ...args]);
    return undefined;
  };
}

module.exports = { installConsole };
