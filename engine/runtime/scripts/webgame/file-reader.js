'use strict';
// `FileReader`: reads a Blob as a data URL, as text or as an ArrayBuffer.
// The bytes are in memory already, but as in a browser the result comes in a
// later task (an engine timer), never during the call that asked for it:
// "loadstart", "progress", then the result with "load" and "loadend". Text
// is read as UTF-8 whatever encoding is named, and Base64 is the engine's.

const native = require('./native');
const events = require('./events');
const { Blob, utf8Text } = require('./blob');

const EMPTY = 0;
const LOADING = 1;
const DONE = 2;

// Base64 through the engine's encoder, which takes a text of characters
// U+0000 to U+00FF, one per byte; the text is made in slices because an
// argument list has a size limit.
function base64Of(bytes) {
  let binary = '';
  for (let at = 0; at < bytes.length; at += 0x8000)
    binary += String.fromCharCode.apply(null, bytes.subarray(at, at + 0x8000));
  return native.btoa_atob(binary, true);
}

const kResults = {
  readAsArrayBuffer: (blob) => blob.data.slice(0),
  // A byte order mark is no part of the text.
  readAsText: (blob) => {
    const bytes = new Uint8Array(blob.data);
    const marked = bytes[0] === 0xef && bytes[1] === 0xbb && bytes[2] === 0xbf;
    return utf8Text(marked ? bytes.subarray(3) : bytes);
  },
  readAsDataURL: (blob) => 'data:' + (blob.type || 'application/octet-stream') + ';base64,' +
    base64Of(new Uint8Array(blob.data)),
};

function progressEvent(type, loaded, total) {
  return new events.Event(type, { lengthComputable: true, loaded, total });
}

// The events of an aborted read tell no sizes.
function sizelessEvent(type) {
  return new events.Event(type, { lengthComputable: false, loaded: 0, total: 0 });
}

function stateError(text) {
  const error = new Error(text);
  error.name = 'InvalidStateError';
  return error;
}

// reader -> { timer, blob, method } of the read in progress.
const readsOf = new WeakMap();

// The read's later task. Handlers may abort the read or start another, so
// every step first checks that this read is still the reader's.
function finishRead(reader, read) {
  const current = () => readsOf.get(reader) === read;
  const total = read.blob.size;
  read.timer = 0;
  events.dispatch(reader, progressEvent('loadstart', 0, total));
  if (current())
    events.dispatch(reader, progressEvent('progress', total, total));
  if (!current())
    return;
  readsOf.delete(reader);
  let failed = false;
  try {
    reader.result = kResults[read.method](read.blob);
  } catch (error) {
    failed = true;
    reader.error = error;
  }
  reader.readyState = DONE;
  events.dispatch(reader, progressEvent(failed ? 'error' : 'load', failed ? 0 : total, total));
  // A "load" handler that starts another read gets no "loadend" for this one.
  if (reader.readyState !== LOADING)
    events.dispatch(reader, progressEvent('loadend', failed ? 0 : total, total));
}

function startRead(reader, blob, method) {
  if (!(blob instanceof Blob))
    throw new TypeError("Failed to execute '" + method + "' on 'FileReader': parameter 1 is not of type 'Blob'.");
  if (reader.readyState === LOADING)
    throw stateError('The object is already busy reading Blobs.');
  reader.readyState = LOADING;
  reader.result = null;
  reader.error = null;
  const read = { timer: 0, blob, method };
  readsOf.set(reader, read);
  read.timer = native.addTimer(() => finishRead(reader, read), 0, false);
}

class FileReader {
  constructor() {
    this.readyState = EMPTY;
    this.result = null;
    this.error = null;
    for (const type of ['loadstart', 'progress', 'load', 'loadend', 'error', 'abort'])
      this['on' + type] = null;
  }

  readAsArrayBuffer(blob) { startRead(this, blob, 'readAsArrayBuffer'); }
  // The encoding argument is not read: every text is UTF-8 here.
  readAsText(blob) { startRead(this, blob, 'readAsText'); }
  readAsDataURL(blob) { startRead(this, blob, 'readAsDataURL'); }

  // Ends a read in progress at once with "abort" and "loadend"; outside a
  // read it only clears the result.
  abort() {
    const read = readsOf.get(this);
    this.result = null;
    if (!read)
      return;
    readsOf.delete(this);
    if (read.timer)
      native.removeTimer(read.timer);
    this.readyState = DONE;
    events.dispatch(this, sizelessEvent('abort'));
    if (this.readyState !== LOADING)
      events.dispatch(this, sizelessEvent('loadend'));
  }
}
for (const [name, value] of Object.entries({ EMPTY, LOADING, DONE })) {
  Object.defineProperty(FileReader, name, { value, enumerable: true });
  Object.defineProperty(FileReader.prototype, name, { value, enumerable: true });
}
events.makeEventTarget(FileReader.prototype);

function installFileReader(global) {
  global.FileReader = FileReader;
}

module.exports = { FileReader, installFileReader };
