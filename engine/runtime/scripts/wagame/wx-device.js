'use strict';
// Canvases, images, fonts, touches, the keyboard, sound and the device's
// sensors and settings for the WeChat-style environment.

const native = require('./native');
const ev = require('./wx-events');
const events = require('./events');
const { InnerAudioContext } = require('./wx-audio');

let screenCanvas = null;

// The window's size in pixels: its points times the pixel ratio.
function windowPixelSize() {
  const ratio = Number(native.getDevicePixelRatio()) || 1;
  return {
    width: Math.round((Number(native.getWindowInnerWidth()) || 0) * ratio),
    height: Math.round((Number(native.getWindowInnerHeight()) || 0) * ratio),
  };
}

function createCanvas() {
  // The first canvas is the screen, as large as the window in pixels; later
  // ones draw offscreen at the default size.
  const isScreen = screenCanvas === null;
  const canvas = native.createCanvas(isScreen);
  if (isScreen && canvas) {
    screenCanvas = canvas;
    const size = windowPixelSize();
    if (size.width > 0 && size.height > 0) {
      canvas.width = size.width;
      canvas.height = size.height;
    }
    if (typeof native.markMainCanvas === 'function')
      native.markMainCanvas(canvas);
  }
  return canvas;
}

function createImage(global) {
  const Image = global.Image || native.Image;
  return Image ? new Image() : null;
}

function touchPayload(changed) {
  const touches = changed.map((t) => ({ identifier: t.identifier, clientX: t.clientX, clientY: t.clientY,
    pageX: t.pageX, pageY: t.pageY }));
  return touches;
}

// Touch reports: type 0 start, 1 end, 2 move, 3 cancel.
const kTouchNames = ['touchStart', 'touchEnd', 'touchMove', 'touchCancel'];
const activeTouches = new Map();

function onTouch(type, ids, xs, ys) {
  const name = kTouchNames[type];
  if (!name)
    return 0;
  const count = ids && typeof ids.length === 'number' ? ids.length : 0;
  const changed = [];
  for (let i = 0; i < count; ++i) {
    const touch = { identifier: ids[i], clientX: xs[i], clientY: ys[i], pageX: xs[i], pageY: ys[i] };
    changed.push(touch);
    if (type === 0 || type === 2)
      activeTouches.set(ids[i], touch);
    else
      activeTouches.delete(ids[i]);
  }
  const changedTouches = touchPayload(changed);
  const event = { touches: touchPayload(Array.from(activeTouches.values())), changedTouches,
    timeStamp: native.performanceNow() * 1000 };
  return ev.emitGlobal(name, event).length;
}

const kSensors = {
  Accelerometer: 1, Compass: 2, DeviceMotion: 3, Gyroscope: 4,
};
const kIntervals = { game: 1, ui: 2, normal: 3 };

function sensorMembers(kind, startName, stopName, eventName) {
  return {
    ['on' + eventName]: (l) => ev.onGlobal(eventName, l),
    ['off' + eventName]: (l) => ev.offGlobal(eventName, l),
    [startName](o) {
      native.startSensor(kind, kIntervals[(o && o.interval) || 'normal'] || 3);
      ev.finish(o, true, { errMsg: startName + ':ok' });
    },
    [stopName](o) {
      native.stopSensor(kind);
      ev.finish(o, true, { errMsg: stopName + ':ok' });
    },
  };
}

function keyboardMembers() {
  const input = native.textInput;
  const kNotify = [null, 'keyboardShow', 'keyboardInput', 'keyboardConfirm', 'keyboardComplete'];
  if (input && typeof input === 'object') {
    input.wxnotify = (code, value) => {
      const name = kNotify[code];
      if (name)
        ev.emitGlobal(name, { value: typeof value === 'string' ? value : '' });
    };
  }
  const show = (o, method) => {
    if (input && typeof input.show === 'function') {
      const config = JSON.stringify({ defaultValue: '', maxLength: 100, multiple: false, confirmHold: false,
        confirmType: 'done', ...(o || {}) });
      input.show(3, 0, config);
    }
    ev.finish(o, true, { errMsg: method + ':ok' });
  };
  return {
    showKeyboard: (o) => show(o, 'showKeyboard'),
    updateKeyboard: (o) => show(o, 'updateKeyboard'),
    hideKeyboard(o) {
      if (input && typeof input.hide === 'function')
        input.hide();
      ev.finish(o, true, { errMsg: 'hideKeyboard:ok' });
    },
    onKeyboardConfirm: (l) => ev.onGlobal('keyboardConfirm', l),
    offKeyboardConfirm: (l) => ev.offGlobal('keyboardConfirm', l),
    onKeyboardInput: (l) => ev.onGlobal('keyboardInput', l),
    offKeyboardInput: (l) => ev.offGlobal('keyboardInput', l),
    onKeyboardComplete: (l) => ev.onGlobal('keyboardComplete', l),
    offKeyboardComplete: (l) => ev.offGlobal('keyboardComplete', l),
    onWindowResize: (l) => ev.onGlobal('windowResize', l),
    offWindowResize: (l) => ev.offGlobal('windowResize', l),
  };
}

// The engine answers the loaded font as JSON {name, path}, empty when the
// file could not be loaded; the game gets the family name or null.
function loadFont(path) {
  const text = typeof native.gameLoadFont === 'function' ? native.gameLoadFont(String(path)) : '';
  if (!text)
    return null;
  try {
    const font = JSON.parse(text);
    return font && typeof font.name === 'string' && font.name !== '' ? font.name : null;
  } catch (error) {
    return null;
  }
}

function getTextLineHeight(o) {
  const options = o || {};
  const size = parseFloat(options.fontSize) || 16;
  const bold = options.fontWeight === 'bold';
  const italic = options.fontStyle === 'italic';
  return native.getTextHeight(options.fontFamily || '', options.text || 'M', size, bold, italic);
}

function deviceMembers(global) {
  const members = {
    createInnerAudioContext: () => new InnerAudioContext(global),
    getLocation: (o) => ev.hostRequest('Location', o),
    getBatteryInfo(o) {
      native.getBatteryInfo({ onSuccess: (text) => ev.finish(o, true, JSON.parse(text)) });
    },
    getBatteryInfoSync() {
      let info = {};
      native.getBatteryInfo({ onSuccess: (text) => { info = JSON.parse(text); } });
      return info;
    },
    setClipboardData(o) {
      native.setClipboardData(String((o && o.data) || ''));
      ev.finish(o, true, { errMsg: 'setClipboardData:ok' });
    },
    getClipboardData: (o) => ev.finish(o, true, { data: native.getClipboardData(), errMsg: 'getClipboardData:ok' }),
    setKeepScreenOn(o) {
      native.setKeepScreenOn(!!(o && o.keepScreenOn));
      ev.finish(o, true, { errMsg: 'setKeepScreenOn:ok' });
    },
    setScreenBrightness(o) {
      native.setScreenBrightness(Number(o && o.value));
      ev.finish(o, true, { errMsg: 'setScreenBrightness:ok' });
    },
    getScreenBrightness: (o) => ev.finish(o, true, { value: native.getScreenBrightness(), errMsg: 'getScreenBrightness:ok' }),
    // The device has no vibration motor here; the request still succeeds so
    // the game carries on.
    vibrateShort: (o) => ev.finish(o, true, { errMsg: 'vibrateShort:ok' }),
    vibrateLong: (o) => ev.finish(o, true, { errMsg: 'vibrateLong:ok' }),
  };
  Object.assign(members,
    sensorMembers(kSensors.Accelerometer, 'startAccelerometer', 'stopAccelerometer', 'AccelerometerChange'),
    sensorMembers(kSensors.Compass, 'startCompass', 'stopCompass', 'CompassChange'),
    sensorMembers(kSensors.DeviceMotion, 'startDeviceMotionListening', 'stopDeviceMotionListening', 'DeviceMotionChange'),
    sensorMembers(kSensors.Gyroscope, 'startGyroscope', 'stopGyroscope', 'GyroscopeChange'));
  return members;
}

function installDevice(wx, global) {
  Object.assign(wx, {
    createCanvas,
    createImage: () => createImage(global),
    loadFont,
    getTextLineHeight,
  }, keyboardMembers(), deviceMembers(global));
  for (const name of ['Start', 'Move', 'End', 'Cancel']) {
    wx['onTouch' + name] = (l) => ev.onGlobal('touch' + name, l);
    wx['offTouch' + name] = (l) => ev.offGlobal('touch' + name, l);
  }
  // Mode 2 keeps the browser environment's touches beside these (listener
  // by listener when the engine runs them as steps).
  const previous = native.onTouch;
  const previousSteps = events.hookSteps('onTouch');
  events.installSteppedHook('onTouch', function* onTouchSteps(...args) {
    let called = 0;
    if (previousSteps)
      called = yield* previousSteps.apply(this, args);
    else if (typeof previous === 'function')
      called = previous.apply(this, args);
    return called + onTouch(...args);
  });
}

module.exports = { installDevice };
