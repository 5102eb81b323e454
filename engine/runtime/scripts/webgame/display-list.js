'use strict';
// The writer of the native display list: it starts native rendering, owns
// the command buffer that NativeDisplayObject setters fill, flushes it to
// the engine, runs the per-frame updaters (particle systems) from the game
// framework's ticker, or from the engine's frame hook when the page has no
// framework, and picks the render target. It is installed in every page
// that runs with native rendering on and stays idle until initNativeRender.

const native = require('./native');
const events = require('./events');
const { DisplayListBuffer } = require('./display-list-buffer');
const { makeNativeDisplayObject } = require('./native-display-object');
const { frameworkTime, addFrameworkTick } = require('./framework');

const kBufferWords = 800000;

function installDisplayList(global) {
  const state = {
    buffer: null,
    moduleCallbacks: [],
    // Without a framework ticker, the engine's frame hook runs the updaters.
    updatesFromFrameHook: false,
    lastTime: null,
  };

  function runUpdaters(now) {
    const elapsed = state.lastTime === null ? 0 : now - state.lastTime;
    state.lastTime = now;
    native.nrUpdateCallbackList(elapsed);
  }

  function initNativeRender() {
    if (state.buffer)
      return;
    native.nativeRenderActive = true;
    native.nrInit();
    state.buffer = new DisplayListBuffer(kBufferWords, (buffer) => native.nrUpdate(buffer));
    state.lastTime = frameworkTime(global);
    const callbacks = state.moduleCallbacks;
    state.moduleCallbacks = [];
    for (const { fn, thisObject } of callbacks)
      fn.call(thisObject);
    if (!addFrameworkTick(global, runUpdaters)) {
      state.updatesFromFrameHook = true;
      state.lastTime = null;
    }
  }

  // The buffer of the running display list; the first command starts it.
  function commandBuffer() {
    initNativeRender();
    return state.buffer;
  }

  const frameHook = native.onTick;
  const frameSteps = events.hookSteps('onTick');
  events.installSteppedHook('onTick', function* onTickSteps(time) {
    if (state.updatesFromFrameHook)
      runUpdaters(time);
    if (frameSteps)
      return yield* frameSteps.call(this, time);
    return typeof frameHook === 'function' ? frameHook.call(this, time) : false;
  });

  native.forHitTest = false;
  native.nrABIVersion = 5;
  native.nrMinOstrelVersion = '5.2.14';
  native.nrParticleABIVersion = 1;
  native.addModuleCallback = (fn, thisObject) => {
    if (typeof fn !== 'function')
      return;
    if (state.buffer)
      fn.call(thisObject);
    else
      state.moduleCallbacks.push({ fn, thisObject });
  };
  native.initNativeRender = initNativeRender;
  native.updateNativeRender = () => commandBuffer().flush();
  // The framework's render buffer carries its surface; the root one (and a
  // buffer without a surface) is the screen.
  native.activateBuffer = (buffer) => {
    const surface = buffer && buffer.surface;
    const id = surface && !surface.isRoot ? surface.renderTextureId : 0;
    const width = surface ? surface.width : buffer && buffer.width;
    const height = surface ? surface.height : buffer && buffer.height;
    native.nrActiveBuffer(id, width | 0, height | 0);
  };

  if (native.NativeBitmapData && native.NativeBitmapData.prototype) {
    Object.defineProperty(native.NativeBitmapData.prototype, 'id', {
      configurable: true,
      get() { return this.nativeId; },
    });
  }

  native.NativeRenderSurface = class NativeRenderSurface {
    constructor(renderBuffer, width, height, isRoot) {
      this.renderBuffer = renderBuffer;
      this.width = width === undefined ? 1 : width;
      this.height = height === undefined ? 1 : height;
      this.isRoot = Boolean(isRoot);
      this.renderTextureId = 0;
      if (!this.isRoot) {
        this.nativeRenderBuffer = new native.NativeRenderBuffer();
        this.renderTextureId = this.nativeRenderBuffer.nativeId;
      }
    }

    // The size is only recorded: the engine sizes the target when it is
    // activated.
    resize(width, height) {
      this.width = width;
      this.height = height;
    }
  };

  const NativeDisplayObject = makeNativeDisplayObject(commandBuffer);
  native.NativeDisplayObject = NativeDisplayObject;
  native.nrCreateArmatureDisplay = () => new NativeDisplayObject(14);
}

module.exports = { installDisplayList };
