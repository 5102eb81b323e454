'use strict';
// The video element over the engine's native video. The file is downloaded
// through the resource cache and played from the cached copy in the
// engine's full-screen player; the native object's "canplay", "ended" and
// "error" listeners are the element's own listeners.

const native = require('./native');
const events = require('./events');
const { downloadResource } = require('./download');

// The element's native video, made by nativeDomInit; an element that was
// never initialised (one from the parsed page) gets it on first use.
function nativeVideo(element) {
  if (element.$native == null) {
    Object.defineProperty(element, '$native', {
      value: new native.NativeVideo(),
      writable: true,
      configurable: true,
    });
  }
  return element.$native;
}

// A failed download is only logged.
function download(element, url) {
  downloadResource(url, (path) => {
    const video = nativeVideo(element);
    video.src = path;
    video.load();
  });
}

// Properties that read and write the native video's own.
const kNativeProperties = ['currentTime', 'duration', 'width', 'height', 'volume'];

function installVideo(global) {
  const HTMLVideoElement = global.HTMLVideoElement;
  if (!HTMLVideoElement || !HTMLVideoElement.prototype)
    return;
  const proto = HTMLVideoElement.prototype;
  for (const name of kNativeProperties) {
    Object.defineProperty(proto, name, {
      configurable: true,
      get() {
        return nativeVideo(this)[name];
      },
      set(value) {
        nativeVideo(this)[name] = value;
      },
    });
  }
  Object.defineProperty(proto, 'videoWidth', { configurable: true, get() { return nativeVideo(this).width; } });
  Object.defineProperty(proto, 'videoHeight', { configurable: true, get() { return nativeVideo(this).height; } });
  events.defineMethods(proto, {
    // The video sits behind the game; it shows in the player's own screen.
    nativeDomInit() {
      const style = this.style || (this.style = {});
      style.position = 'absolute';
      style.top = '0px';
      style.left = '0px';
      style.zIndex = '-88888';
      nativeVideo(this);
    },
    load() {
      // Without a source there is nothing to download.
      if (this.src)
        download(this, this.src);
    },
    play() {
      nativeVideo(this).play();
    },
    pause() {
      nativeVideo(this).pause();
    },
    addEventListener(type, listener, options) {
      nativeVideo(this).addEventListener(type, listener, options);
    },
    removeEventListener(type, listener, options) {
      nativeVideo(this).removeEventListener(type, listener, options);
    },
    // Attributes of a video are its properties.
    setAttribute(name, value) {
      this[name] = value;
    },
    removeAttribute(name) {
      this[name] = undefined;
    },
    canPlayType() {
      return false;
    },
    cloneNode() {
      return global.document.createElement('video');
    },
  });
}

module.exports = { installVideo };
