'use strict';
// `wx.createInnerAudioContext()`: one sound of the game over the engine's
// native sound, the same one the browser environment's Audio uses. A file
// on a server comes through the resource cache, a file of the game's package
// or folders is opened by the native sound; the native callbacks become the
// context's events, each delivered on a later timer turn rather than inside
// the native call or the game's own call.

const native = require('./native');
const ev = require('./wx-events');
const { downloadResource } = require('./download');

// Native callback name -> the context's event name.
const kNativeEvents = {
  onCanplay: 'Canplay',
  onPlay: 'Play',
  onPause: 'Pause',
  onStop: 'Stop',
  onEnd: 'Ended',
  onError: 'Error',
  onWaiting: 'Waiting',
  onSeeking: 'Seeking',
  onSeeked: 'Seeked',
};
const kEventNames = ['Canplay', 'Play', 'Pause', 'Stop', 'Ended', 'TimeUpdate', 'Error', 'Waiting', 'Seeking',
  'Seeked'];

// The error codes a game reads from onError.
const kNetworkError = 10002;
const kFileError = 10003;
const kFormatError = 10004;

// A sound on a server is downloaded through the resource cache; any other
// source is a file of the game's package or folders, which the native sound
// opens itself.
function isRemote(src) {
  return /^https?:\/\//i.test(src);
}

// Playback position steps between two time updates, and the least move that
// counts as playing on after a start or a jump, in seconds.
const kTimeUpdateStep = 0.25;
const kFirstMove = 0.01;

const NONE = 0;
const LOADING = 1;
const LOADED = 2;
const FAILED = 3;

// Contexts whose time updates are checked each frame while they play.
const timedContexts = new Set();
let frameRequested = false;

function requestFrame(global) {
  if (frameRequested || timedContexts.size === 0)
    return;
  const request = global.requestAnimationFrame || ((callback) => setTimeout(callback, 16));
  frameRequested = true;
  request(() => {
    frameRequested = false;
    for (const context of Array.from(timedContexts))
      context.$checkTime();
    requestFrame(global);
  });
}

class InnerAudioContext {
  constructor(global) {
    this.$global = global;
    this.$native = new native.NativeAudio();
    this.$listeners = new Map();
    this.$src = '';
    this.$state = NONE;
    this.$load = 0; // counts loads, so that a late download of an old src is dropped
    this.$volume = 1;
    this.$loop = false;
    this.$autoplay = false;
    this.$startTime = 0;
    this.$fromStart = true; // the next play starts at startTime
    this.$seekTo = null; // a position asked for before the sound could take it
    this.$playPending = false;
    this.$playing = false;
    this.$reportedTime = null; // the position of the last time update; null before the first
    this.$timeBase = 0; // where playback last started or jumped to
    // Events of the native operation in progress that the game's call did
    // not ask for (a stop also seeks to 0 and reports the sound ready again).
    this.$allowed = null;
    this.$destroyed = false;
    this.$native.setCallbackObject(this.$nativeHandler());
  }

  $nativeHandler() {
    const handler = {};
    for (const name of Object.keys(kNativeEvents)) {
      const event = kNativeEvents[name];
      handler[name] = () => this.$onNative(event);
    }
    // Time updates come from the frame check, for sounds of any length.
    handler.onTimeUpdate = () => {};
    return handler;
  }

  $emit(event, data) {
    setTimeout(() => {
      if (!this.$destroyed)
        ev.emit(this.$listeners, event, data);
    }, 0);
  }

  // Runs a native operation and passes on only the events in `allowed`.
  $quietly(allowed, operation) {
    const previous = this.$allowed;
    this.$allowed = allowed;
    try {
      operation();
    } finally {
      this.$allowed = previous;
    }
  }

  $onNative(event) {
    if (this.$allowed && !this.$allowed.includes(event))
      return;
    switch (event) {
    case 'Canplay':
      if (this.$state !== LOADED) {
        this.$state = LOADED;
        this.$emit('Canplay');
        if (this.$autoplay || this.$playPending)
          this.$startWhenLoaded();
        return;
      }
      break;
    case 'Play':
      this.$setPlaying(true);
      break;
    case 'Pause':
    case 'Stop':
      this.$setPlaying(false);
      break;
    case 'Ended':
      this.$setPlaying(this.$loop);
      this.$fromStart = !this.$loop;
      this.$restartTime(0);
      break;
    case 'Error':
      this.$state = FAILED;
      this.$setPlaying(false);
      this.$playPending = false;
      // A file that is missing or does not decode.
      this.$emit('Error', {
        errCode: isRemote(this.$src) ? kFormatError : kFileError,
        errMsg: 'the sound cannot be played: ' + this.$src,
      });
      return;
    default:
      break;
    }
    this.$emit(event);
  }

  $setPlaying(playing) {
    this.$playing = playing;
    if (playing && this.$listeners.has('TimeUpdate')) {
      timedContexts.add(this);
      requestFrame(this.$global);
    } else if (!playing) {
      timedContexts.delete(this);
    }
  }

  $restartTime(position) {
    this.$timeBase = position;
    this.$reportedTime = null;
  }

  // A time update when the position first moves after playback starts or
  // jumps, and then whenever it moved on by a step.
  $checkTime() {
    if (!this.$playing || this.$destroyed || !this.$listeners.has('TimeUpdate')) {
      // Nothing to tell: the frame check stops until a listener or a play
      // starts it again.
      timedContexts.delete(this);
      return;
    }
    const time = Number(this.$native.currentTime) || 0;
    const moved = this.$reportedTime === null ? Math.abs(time - this.$timeBase) >= kFirstMove
      : Math.abs(time - this.$reportedTime) >= kTimeUpdateStep;
    if (moved) {
      this.$reportedTime = time;
      // Queued like the native events, so it never overtakes an earlier one.
      this.$emit('TimeUpdate');
    }
  }

  $startPlaying() {
    this.$playPending = false;
    const position = this.$seekTo !== null ? this.$seekTo : (this.$fromStart ? this.$startTime : null);
    this.$seekTo = null;
    this.$fromStart = false;
    if (position !== null)
      this.$quietly([], () => { this.$native.currentTime = position; });
    this.$native.volume = this.$volume;
    this.$quietly(['Play'], () => this.$native.play());
    this.$restartTime(Number(this.$native.currentTime) || 0);
  }

  // The native sound counts as loaded only once its ready report returns, so
  // a play asked for before the load starts on a later turn, after the game
  // heard that the sound is ready.
  $startWhenLoaded() {
    const load = this.$load;
    setTimeout(() => {
      const wanted = this.$autoplay || this.$playPending;
      if (load === this.$load && !this.$destroyed && this.$state === LOADED && !this.$playing && wanted)
        this.$startPlaying();
    }, 0);
  }

  $loadFile(path) {
    this.$native.load(path);
    this.$native.loop = this.$loop;
    this.$native.volume = this.$volume;
  }

  $startLoad(src) {
    const load = ++this.$load;
    this.$state = LOADING;
    this.$playing = false;
    timedContexts.delete(this);
    if (!isRemote(src)) {
      this.$loadFile(src);
      return;
    }
    downloadResource(src, (path) => {
      if (load === this.$load && !this.$destroyed)
        this.$loadFile(path);
    }, (code) => {
      if (load !== this.$load || this.$destroyed)
        return;
      this.$state = FAILED;
      this.$playPending = false;
      this.$emit('Error', { errCode: kNetworkError, errMsg: 'the sound did not download: ' + src + ' (' + code + ')' });
    });
  }

  get src() { return this.$src; }
  set src(value) {
    const src = value === undefined || value === null ? '' : String(value);
    if (this.$destroyed || src === this.$src)
      return;
    this.$src = src;
    this.$fromStart = true;
    this.$seekTo = null;
    if (src !== '')
      this.$startLoad(src);
  }

  get volume() { return this.$volume; }
  set volume(value) {
    const volume = Number(value);
    if (!Number.isFinite(volume))
      return;
    this.$volume = Math.min(1, Math.max(0, volume));
    if (!this.$destroyed)
      this.$native.volume = this.$volume;
  }

  get loop() { return this.$loop; }
  set loop(value) {
    this.$loop = !!value;
    if (!this.$destroyed)
      this.$native.loop = this.$loop;
  }

  get autoplay() { return this.$autoplay; }
  set autoplay(value) {
    this.$autoplay = !!value;
    if (this.$autoplay && this.$state === LOADED && !this.$playing && !this.$destroyed)
      this.$startPlaying();
  }

  get startTime() { return this.$startTime; }
  set startTime(value) {
    const time = Number(value);
    this.$startTime = Number.isFinite(time) && time > 0 ? time : 0;
  }

  get duration() { return this.$destroyed ? 0 : Number(this.$native.duration) || 0; }
  get currentTime() {
    if (this.$destroyed)
      return 0;
    return this.$seekTo !== null ? this.$seekTo : Number(this.$native.currentTime) || 0;
  }
  get paused() { return !this.$playing && !this.$playPending; }
  get buffered() { return this.$state === LOADED ? this.duration : 0; }

  play() {
    if (this.$destroyed || this.$playing || this.$state === FAILED)
      return;
    if (this.$state === LOADED) {
      this.$startPlaying();
      return;
    }
    if (!this.$playPending) {
      this.$playPending = true;
      this.$emit('Waiting');
    }
  }

  pause() {
    if (this.$destroyed)
      return;
    this.$playPending = false;
    this.$quietly(['Pause'], () => this.$native.pause());
  }

  stop() {
    if (this.$destroyed)
      return;
    this.$playPending = false;
    this.$seekTo = null;
    this.$fromStart = true;
    if (this.$playing) {
      this.$quietly(['Stop'], () => this.$native.stop());
      return;
    }
    // A paused sound stops as well: it goes back to the start.
    if (this.$state === LOADED)
      this.$quietly([], () => { this.$native.currentTime = 0; });
    this.$emit('Stop');
  }

  seek(position) {
    const time = Number(position);
    if (this.$destroyed || !Number.isFinite(time))
      return;
    const target = Math.max(0, time);
    this.$fromStart = false;
    if (this.$state !== LOADED || !this.$playing) {
      // Taken by the next play; a paused sound resumes from here.
      this.$seekTo = target;
      this.$emit('Seeking');
      this.$emit('Seeked');
      return;
    }
    this.$quietly(['Seeking', 'Seeked'], () => { this.$native.currentTime = target; });
    this.$restartTime(Number(this.$native.currentTime) || 0);
  }

  destroy() {
    if (this.$destroyed)
      return;
    this.$destroyed = true;
    ++this.$load;
    timedContexts.delete(this);
    this.$listeners.clear();
    this.$native.destroy();
    this.$native.setCallbackObject(null);
  }
}

for (const name of kEventNames) {
  InnerAudioContext.prototype['on' + name] = function (listener) {
    ev.addListener(this.$listeners, name, listener);
    if (name === 'TimeUpdate' && this.$playing) {
      timedContexts.add(this);
      requestFrame(this.$global);
    }
  };
  InnerAudioContext.prototype['off' + name] = function (listener) {
    ev.removeListener(this.$listeners, name, listener);
  };
}

module.exports = { InnerAudioContext };
