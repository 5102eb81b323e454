'use strict';
// Entry of the WeChat-style environment: the global `wx`, `GameGlobal` and
// the hooks the runtime calls on `ostrel_native`. In the mixed mode the
// browser environment ran first and already installed the canvas, WebGL,
// timer and console adapters; they are installed once.

const native = require('./native');

const globalObject = native.global || Function('return this')();
const browserEnvironment = typeof globalObject.window === 'object' && globalObject.window !== null;

if (!browserEnvironment) {
  require('./console').installConsole(globalObject);
  if (native.nativeGLBatch === true)
    require('./glbatch-install').installGLBatch();
  require('./canvas2d').installCanvas2d(globalObject);
  require('./webgl').installWebGL(globalObject);
  require('./image').installImage(globalObject);
  require('./timers').installTimers(globalObject);
  if (native.jsengine === 'jsc')
    require('./promise').installPromise(globalObject);
}

const wx = {};
wx.env = { USER_DATA_PATH: 'user://user' };
require('./wx-system').installSystem(wx, globalObject);
require('./wx-device').installDevice(wx, globalObject);
require('./wx-data').installData(wx, globalObject);
require('./wx-host').installHost(wx);
globalObject.wx = wx;
