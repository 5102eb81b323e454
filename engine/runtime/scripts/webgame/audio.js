'use strict';
// `Audio`: a browser-style sound over the engine's native sound. The file is
// downloaded through the resource cache and the native side plays it from
// the cached copy; its callbacks become the element's events, each
// dispatched on a later timer turn rather than inside the native call.

const native = require('./native');
const events = require('./events');
const { downloadResource } = require('./download');

const IDLE = 0;
const DOWNLOADING = 1;
const LOADED = 2;

// Native callback name -> event type.
const kEventTypes = {
  onCanplay: 'canplaythrough',
  onPlay: 'play',
  onPause: 'pause',
  onStop: 'stop',
  onEnd: 'ended',
  onTimeUpdate: 'timeupdate',
  onError: 'error',
  onWaiting: 'waiting',
  onSeeking: 'seeking',
  onSeeked: 'seeked',
};

function makeHandler(audio) {
  const handler = {};
  for (const name of Object.keys(kEventTypes)) {
    const type = kEventTypes[name];
    handler[name] = function () {
      setTimeout(function () {
        events.dispatch(audio, new events.Event(type));
      }, 0);
    };
  }
  return handler;
}

function download(audio, url) {
  audio.$loadState = DOWNLOADING;
  downloadResource(url, (path) => {
    audio.$loadState = LOADED;
    audio.$path = path;
    audio.$native.load(path);
  }, () => {
    audio.$loadState = IDLE;
    audio.$native.onLoadError();
  });
}

class Audio {
  constructor(src) {
    this.$native = new native.NativeAudio();
    this.$native.setCallbackObject(makeHandler(this));
    this.$loadState = IDLE;
    this.$src = undefined;
    this.$path = undefined;
    if (src)
      this.src = src;
  }

  get src() {
    return this.$src;
  }

  // Only the first source counts: a sound is downloaded and loaded once.
  set src(value) {
    if (!value || this.$src)
      return;
    this.$src = value;
    if (this.$loadState === IDLE)
      download(this, value);
  }

  get duration() {
    return this.$native.duration;
  }

  get currentTime() {
    return this.$native.currentTime;
  }

  set currentTime(value) {
    this.$native.currentTime = value;
  }

  get volume() {
    return this.$native.volume;
  }

  set volume(value) {
    this.$native.volume = value;
  }

  // The native sound's own flags, so that a looping or autoplaying element
  // behaves as it says.
  get loop() {
    return this.$native.loop;
  }

  set loop(value) {
    this.$native.loop = value;
  }

  get autoplay() {
    return this.$native.autoplay;
  }

  set autoplay(value) {
    this.$native.autoplay = value;
  }

  get paused() {
    return this.$native.paused;
  }

  play() {
    this.$native.play();
  }

  pause() {
    this.$native.pause();
  }

  load() {}

  // A new element for the same URL; a file already downloaded is reused.
  cloneNode() {
    if (this.$loadState !== LOADED)
      return new Audio(this.$src);
    const clone = new Audio();
    clone.$src = this.$src;
    clone.$loadState = LOADED;
    clone.$path = this.$path;
    clone.$native.load(this.$path);
    return clone;
  }
}
events.makeEventTarget(Audio.prototype);

function installAudio(global) {
  global.Audio = Audio;
}

module.exports = { Audio, installAudio };
