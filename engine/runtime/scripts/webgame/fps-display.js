'use strict';
// The game framework's FPS display, taken over by the engine: the engine's
// FPS board measures and shows the frame rates itself, so the framework's
// panel draws nothing and only passes its log lines to the board's log,
// where the line's kind picks its colour.

const native = require('./native');
const { replaceFpsDisplayClass } = require('./framework');

const kInfo = 0;
const kWarn = 1;
const kError = 2;

// A display object of the framework with nothing to draw.
function makeFpsDisplay(DisplayObject) {
  return class FPSDisplay extends DisplayObject {
    updateInfo(text) {
      native.sendFpsLog(text, kInfo);
    }
    updateWarn(text) {
      native.sendFpsLog(text, kWarn);
    }
    updateError(text) {
      native.sendFpsLog(text, kError);
    }
  };
}

// The first canvas that is initialised takes the framework's FPS display
// over; by then the framework's scripts have run. Later canvases leave the
// class as it is.
function installFpsDisplayHook(Canvas, global) {
  if (!Canvas || !Canvas.prototype)
    return;
  let replaced = false;
  Object.defineProperty(Canvas.prototype, 'nativeDomInit', {
    configurable: true,
    writable: true,
    value() {
      if (replaced)
        return;
      replaced = true;
      replaceFpsDisplayClass(global, makeFpsDisplay);
    },
  });
}

module.exports = { installFpsDisplayHook };
