'use strict';
// `window`, the global object itself: its sizes, `navigator`, `performance`,
// `alert`, `URL`, Base64, the host bridge, and the hooks through which the
// runtime tells the page about errors, size changes, pauses and host calls.

const native = require('./native');
const events = require('./events');
const { downloadResource } = require('./download');
const { framework } = require('./framework');
const { installUrl } = require('./url');

const kVendor = 'Ostrel Engine';

function installBasics(global) {
  events.makeEventTarget(global);
  global.innerWidth = native.getWindowInnerWidth();
  global.innerHeight = native.getWindowInnerHeight();
  global.pageXOffset = 0;
  global.pageYOffset = 0;
  global.clientLeft = 0;
  global.clientTop = 0;
  global.screen = { availWidth: global.innerWidth, availHeight: global.innerHeight };
  global.devicePixelRatio = native.getDevicePixelRatio();
  installUrl(global);
  const userAgent = String(native.getUserAgent());
  global.navigator = {
    vendor: kVendor,
    language: 'zh-CN',
    userAgent,
    platform: native.getPlatform(),
    appVersion: userAgent.slice(userAgent.indexOf('/') + 1),
  };
  global.alert = (text) => {
    console.log('alert ' + text);
    native.alert(text);
  };
  // The game view neither scrolls nor takes the focus from anything.
  global.scrollTo = () => {};
  global.focus = () => {};
  // Games look for this property to tell that touches exist.
  global.ontouchstart = null;
  global.performance = { now: () => native.performanceNow() };
  global.history = {};
  global.getComputedStyle = getComputedStyle;
  global.btoa = (text) => native.btoa_atob(text, true);
  global.atob = (text) => native.btoa_atob(text, false);
}

const kSides = ['Top', 'Right', 'Bottom', 'Left'];

// An element's resolved style, for libraries that measure an element's box
// and its padding and border: nothing is laid out around elements, so its
// size is that of its bounding rectangle, its padding and margins what its
// style says (0 when unset) and it has no border.
function getComputedStyle(element) {
  const rect = element && typeof element.getBoundingClientRect === 'function' ? element.getBoundingClientRect() : null;
  const style = (element && element.style) || {};
  const length = (value) => (value === undefined || value === '' ? '0px' : String(value));
  const computed = {
    width: (rect ? rect.width : 0) + 'px',
    height: (rect ? rect.height : 0) + 'px',
    display: 'block',
    visibility: 'visible',
    position: 'static',
  };
  for (const side of kSides) {
    computed['padding' + side] = length(style['padding' + side]);
    computed['margin' + side] = length(style['margin' + side]);
    computed['border' + side + 'Width'] = '0px';
  }
  events.defineMethods(computed, {
    getPropertyValue(name) {
      const key = String(name).replace(/-([a-z])/g, (match, letter) => letter.toUpperCase());
      return Object.prototype.hasOwnProperty.call(computed, key) ? computed[key] : '';
    },
  });
  return computed;
}

// Downloads a zip package through the resource cache and mounts it.
function nativeLoadArchive(url, callback) {
  const fail = () => {
    if (callback && typeof callback.error === 'function')
      callback.error();
  };
  // A timed-out download fails like any other; the caller waits for one of
  // its callbacks. An archive that does not mount fails without a log.
  downloadResource(url, (path) => {
    if (native.loadArchive(path)) {
      if (callback && typeof callback.success === 'function')
        callback.success();
    } else {
      fail();
    }
  }, fail);
}

function installBrowserMode(global) {
  const nativeSystemInfo = native.getSystemInfo;
  const getSystemInfo = () => JSON.parse(nativeSystemInfo.call(native));
  global.getSystemInfo = getSystemInfo;
  native.getSystemInfo = getSystemInfo;
  global.nativeLoadArchive = nativeLoadArchive;
  global.closeLoadingView = () => {
    const ostrel = framework(global);
    if (ostrel && ostrel.ExternalInterface)
      ostrel.ExternalInterface.call('@ostrelCustomGameStarted', '1');
  };
  global.ExternalInterface = {
    call(name, value) {
      native.sendInfoToPlugin(JSON.stringify({ functionName: name, value }));
    },
    addCallback(name, fn) {
      const ostrel = framework(global);
      if (ostrel && ostrel.ExternalInterface)
        ostrel.ExternalInterface.addCallback(name, fn);
    },
  };
  native.invokeCallback = (text) => {
    if (framework(global) && typeof native.receivedPluginInfo === 'function') {
      native.receivedPluginInfo(text);
      return;
    }
    let call;
    try {
      call = JSON.parse(text);
    } catch (error) {
      console.error('ExternalInterface: the host call ' + text + ' is not JSON');
      return;
    }
    const name = call && call.functionName;
    const fn = global[name];
    if (typeof fn === 'function')
      fn.call(global, call.value);
    else
      console.error('ExternalInterface: window.' + name + ' is undefined!');
  };
}

function installHooks(global) {
  native.onResize = (width, height) => {
    global.innerWidth = width;
    global.innerHeight = height;
    events.dispatch(global, new events.Event('resize'));
  };
  native.onError = (error) => {
    const isObject = error !== null && (typeof error === 'object' || typeof error === 'function');
    const message = isObject && error.message !== undefined ? error.message : String(error);
    const sourceURL = isObject ? error.sourceURL : undefined;
    const line = isObject ? error.line : undefined;
    const column = isObject ? error.column : undefined;
    // This runs inside the engine's report, which drops what a throwing
    // handler would report again; the "error" listeners still run.
    const onerror = global.onerror;
    if (typeof onerror === 'function')
      events.callReporting(() => onerror.call(global, message, sourceURL, line, column, error));
    const init = { message, filename: sourceURL, lineno: line, colno: column, error };
    events.dispatch(global, new events.Event('error', init), true);
  };
  native.onUncaughtReject = (promise, reason) => {
    events.dispatch(global, new events.Event('unhandledrejection', { promise, reason }));
  };
  native.onPause = () => events.dispatch(global, new events.Event('blur'));
  native.onResume = () => events.dispatch(global, new events.Event('focus'));
}

function installWindow(global) {
  installBasics(global);
  if (native.mode === 0)
    installBrowserMode(global);
  installHooks(global);
}

module.exports = { installWindow };
