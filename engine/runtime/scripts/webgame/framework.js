'use strict';
// The game framework as the engine reaches it: the global object `ostrel`
// that the game's framework fills in, with its clock (`getTimer`), its
// ticker (`ticker.$startTick (callback, thisObject)`, whose callback gets the
// tick's time stamp in milliseconds) and its `FPSDisplay` class. Every
// module goes through here, so the names the engine relies on sit in one
// place. A page without the framework has none of them.

// The framework's global object, when the game has one.
function framework(global) {
  const ostrel = global.ostrel;
  return ostrel !== null && typeof ostrel === 'object' ? ostrel : null;
}

// The framework's clock in milliseconds, or null without one.
function frameworkTime(global) {
  const ostrel = framework(global);
  return ostrel && typeof ostrel.getTimer === 'function' ? ostrel.getTimer() : null;
}

// Runs `callback (timeStamp)` on every tick of the framework's ticker.
// False, and nothing registered, when the framework has no ticker.
function addFrameworkTick(global, callback) {
  const ostrel = framework(global);
  const ticker = ostrel && ostrel.ticker;
  if (!ticker || typeof ticker.$startTick !== 'function')
    return false;
  ticker.$startTick((timeStamp) => {
    callback(timeStamp);
    return false;
  }, null);
  return true;
}

// Replaces the framework's FPSDisplay class by `makeClass (DisplayObject)`
// when the framework has both classes.
function replaceFpsDisplayClass(global, makeClass) {
  const ostrel = framework(global);
  if (!ostrel || typeof ostrel.FPSDisplay !== 'function' || typeof ostrel.DisplayObject !== 'function')
    return false;
  ostrel.FPSDisplay = makeClass(ostrel.DisplayObject);
  return true;
}

module.exports = { framework, frameworkTime, addFrameworkTick, replaceFpsDisplayClass };
