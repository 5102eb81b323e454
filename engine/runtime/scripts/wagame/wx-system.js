'use strict';
// System facts, the life cycle, errors, performance, subpackages and the
// start of the game for the WeChat-style environment.

const native = require('./native');
const ev = require('./wx-events');

function parseJson(text, fallback) {
  try {
    const value = JSON.parse(text);
    return value === null || value === undefined ? fallback : value;
  } catch (error) {
    return fallback;
  }
}

function option(name) {
  return typeof native.getOption === 'function' ? String(native.getOption(name) || '') : '';
}

// A launch option text that does not parse reads as {}, with a warning, so a
// game that reads it at start still starts.
function launchOptions() {
  const text = option('wx.launchOptions');
  if (text === '')
    return {};
  const value = parseJson(text, undefined);
  if (value === undefined || typeof value !== 'object') {
    ev.report('wx.launchOptions is not JSON; the game gets {}');
    return {};
  }
  return value;
}

function number(value) {
  const n = Number(value);
  return Number.isFinite(n) ? n : 0;
}

// The part of the window the game may fill without a cut-out over it. The
// engine reports a cut-out only when the game covers it; it then sits at the
// edge the orientation puts it on.
function safeAreaOf(info, width, height) {
  const inset = info.cutout ? number(info.cutout.height) : 0;
  const area = { left: 0, top: 0, right: width, bottom: height };
  if (info.orientation === 'landscapeLeft')
    area.left = inset;
  else if (info.orientation === 'landscapeRight')
    area.right = width - inset;
  else
    area.top = inset;
  area.width = area.right - area.left;
  area.height = area.bottom - area.top;
  return area;
}

// The device facts of the engine, with the window, screen and safe area of
// the stage in points and the pixel ratio that turns points into pixels.
function systemInfo() {
  const parsed = parseJson(String(native.getSystemInfo ? native.getSystemInfo() : '{}'), {});
  const info = parsed && typeof parsed === 'object' ? parsed : {};
  const windowWidth = number(native.getWindowInnerWidth());
  const windowHeight = number(native.getWindowInnerHeight());
  // The screen is recorded in portrait terms once the view has laid out.
  const physical = info.physicalScreen || {};
  const landscape = info.orientation === 'landscapeLeft' || info.orientation === 'landscapeRight';
  let screenWidth = number(landscape ? physical.height : physical.width);
  let screenHeight = number(landscape ? physical.width : physical.height);
  if (screenWidth <= 0 || screenHeight <= 0) {
    screenWidth = windowWidth;
    screenHeight = windowHeight;
  }
  const safeArea = safeAreaOf(info, windowWidth, windowHeight);
  return Object.assign(info, {
    windowWidth,
    windowHeight,
    screenWidth,
    screenHeight,
    pixelRatio: number(native.getDevicePixelRatio()) || 1,
    statusBarHeight: safeArea.top,
    safeArea,
    SDKVersion: String(native.getVersion ? native.getVersion() : ''),
  });
}

// A subpackage name must stay inside the package host's folder.
function isSafePackName(name) {
  return typeof name === 'string' && name !== '' && !name.includes('..') &&
    !name.startsWith('/') && !name.includes('\\');
}

function loadSubpackage(options) {
  const o = options || {};
  const name = o.name;
  const task = { $progress: [], onProgressUpdate(listener) { if (typeof listener === 'function') this.$progress.push(listener); } };
  const fail = () => ev.finish(o, false, { errMsg: 'download subpackage failed' });
  if (!isSafePackName(name) || !native.fs || typeof native.fs.downloadSubpack !== 'function') {
    fail();
    return task;
  }
  const ext = option('wx.packExt') || '.zip';
  const url = option('wx.packHost') + name + ext;
  native.fs.downloadSubpack(url, {
    onProgress(written, expected) {
      const progress = expected > 0 ? Math.floor(written * 100 / expected) : 0;
      const update = { totalBytesWritten: written, totalBytesExpectedToWrite: expected, progress };
      for (const listener of task.$progress)
        listener(update);
    },
    onSuccess(path) {
      if (!native.loadArchive(path)) {
        fail();
        return;
      }
      native.require(name.endsWith('.js') ? name : name + '/game.js');
      ev.finish(o, true, { errMsg: 'loadSubpackage:ok' });
    },
    onError: fail,
  });
  return task;
}

// Runs a hook the browser environment installed (mode 2) before ours.
function chainHook(name, hook) {
  const previous = native[name];
  native[name] = function (...args) {
    if (typeof previous === 'function')
      previous.apply(native, args);
    return hook(...args);
  };
}

function installSystem(wx, global) {
  const on = (name) => (listener) => ev.onGlobal(name, listener);
  const off = (name) => (listener) => ev.offGlobal(name, listener);
  Object.assign(wx, {
    getSystemInfoSync: systemInfo,
    getSystemInfo(o) { ev.finish(o, true, Object.assign(systemInfo(), { errMsg: 'getSystemInfo:ok' })); },
    getUpdateManager() {
      const object = new ev.RemoteObject('UpdateManager');
      return {
        applyUpdate: () => object.send('applyUpdate'),
        onCheckForUpdate: (l) => object.on('onCheckForUpdate', l),
        onUpdateReady: (l) => object.on('onUpdateReady', l),
        onUpdateFailed: (l) => object.on('onUpdateFailed', l),
      };
    },
    onShow: on('show'), offShow: off('show'),
    onHide: on('hide'), offHide: off('hide'),
    getLaunchOptionsSync: launchOptions,
    exitMiniProgram(o) {
      ev.finish(o, true, { errMsg: 'exitMiniProgram:ok' });
      native.sendInfoToPlugin(JSON.stringify({ functionName: 'exitRuntime', value: '' }));
    },
    onAudioInterruptionBegin: on('AudioInterruptionBegin'), offAudioInterruptionBegin: off('AudioInterruptionBegin'),
    onAudioInterruptionEnd: on('AudioInterruptionEnd'), offAudioInterruptionEnd: off('AudioInterruptionEnd'),
    onError: on('error'), offError: off('error'),
    onUnhandledRejection: on('unhandledRejection'), offUnhandledRejection: off('unhandledRejection'),
    triggerGC() { if (typeof native.gc === 'function') native.gc(); },
    getPerformance: () => ({ now: () => native.performanceNow() * 1000 }),
    loadSubpackage,
    getLogManager: () => ({
      debug: (...a) => console.debug(...a), info: (...a) => console.info(...a),
      log: (...a) => console.log(...a), warn: (...a) => console.warn(...a),
    }),
    setEnableDebug(o) { ev.finish(o, true, { errMsg: 'setEnableDebug:ok' }); },
    setPreferredFramesPerSecond(fps) { native.setFrameRate(Number(fps) || 60); },
    onMemoryWarning: on('MemoryWarning'), offMemoryWarning: off('MemoryWarning'),
    customPromise: (executor) => new Promise(executor),
    onCustomEvent: (name, listener) => ev.onGlobal(String(name), listener),
    offCustomEvent: (name, listener) => ev.offGlobal(String(name), listener),
  });

  // The hooks the runtime calls: life cycle, size changes and errors.
  chainHook('onPause', () => ev.emitGlobal('hide'));
  chainHook('onResume', () => ev.emitGlobal('show', launchOptions()));
  native.onResize = (width, height) =>
    ev.emitGlobal('windowResize', { windowWidth: width, windowHeight: height });
  native.onError = (message, stack) => ev.emitGlobal('error', { message, stack });
  if (typeof native.tickPendingReject !== 'function')
    native.tickPendingReject = (reason) => ev.emitGlobal('unhandledRejection', { reason });
  // Host calls other than the remote-object ones go to the browser
  // environment's handler in the mixed mode.
  const previousInvoke = native.invokeCallback;
  native.invokeCallback = (text) => ev.invokeCallback(text,
    typeof previousInvoke === 'function' ? () => previousInvoke.call(native, text) : null);

  // The game starts after the environment the runtime set up before: the
  // package's "game.js" runs as a subpackage's entry does.
  const previousLaunch = native.launch;
  native.launch = function (...args) {
    if (typeof previousLaunch === 'function')
      previousLaunch.apply(native, args);
    native.require('game.js');
  };
  global.GameGlobal = global;
}

module.exports = { installSystem, launchOptions, isSafePackName, systemInfo };
