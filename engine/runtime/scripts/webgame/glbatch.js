'use strict';
// The batch stream writer. With `ostrel_native.nativeGLBatch` on, the WebGL
// functions and the 2D drawing functions of the native contexts are replaced
// by writers that append commands (an opcode word, then argument words) to
// one shared buffer, which goes to the engine's `GLBatch` in one call at the
// end of every frame and whenever a call needs an answer or cannot be
// written. Calls that have no command flush first and then call the native
// function, so batched and direct work keep their order. No DOM here.

const native = require('./native');

const kBufferWords = 80000;
const kPoolRefill = 50;
const kSelectTarget = 4001;

// The writer's one state: the GLBatch, the buffer and its views, the write
// position, the target id last selected (-1: none) and the object pool. The
// command modules write through `stream` directly.
const stream = {
  batch: null,
  u32: null,
  f32: null,
  u8: null,
  position: 0,
  selected: -1,
};
const pool = [];

// The target id of a context. A context is a native object, whose property
// reads cannot be cached by the script engine; the id of the context last
// asked about is kept here. OPTIMIZATION: that keeps the context alive until
// another one is asked about.
let cachedContext = null;
let cachedNid;

function nidOf(context) {
  if (context !== cachedContext) {
    cachedContext = context;
    cachedNid = context.nid;
  }
  return cachedNid;
}

// Runs what the buffer holds. The selection is forgotten: the next command
// selects its context again.
function flushStream() {
  const count = stream.position;
  stream.position = 0;
  stream.selected = -1;
  // An empty stream has nothing to run.
  if (count > 0)
    stream.batch.nativeFlushCmd(stream.u32, count);
}

// Selects the context when it is not the one last selected, then makes room
// for `words` words. A selection at the very end of the buffer may end a
// stream; the command then starts the next one, which runs on the target the
// first one selected.
function begin(context, words) {
  const nid = nidOf(context);
  if (nid !== stream.selected) {
    if (kBufferWords - stream.position < 2)
      flushStream();
    const at = stream.position;
    stream.u32[at] = kSelectTarget;
    stream.u32[at + 1] = nid;
    stream.position = at + 2;
    stream.selected = nid;
  }
  if (kBufferWords - stream.position < words)
    flushStream();
}

function objectId(handle) {
  return handle ? handle.batchId : 0;
}

const kInteger = 0;
const kFloat = 1;
const kBoolean = 2;
const kObject = 3;

function kindCode(letter) {
  return { u: kInteger, f: kFloat, b: kBoolean, o: kObject }[letter];
}

function put(at, kind, value) {
  switch (kind) {
  case kFloat: stream.f32[at] = value; break;
  case kBoolean: stream.u32[at] = value ? 1 : 0; break;
  case kObject: stream.u32[at] = objectId(value); break;
  default: stream.u32[at] = value; break;
  }
}

// A writer for a command of up to eight fixed arguments. `kinds` has one
// letter an argument: u (integer, through the unsigned view, so negative
// numbers arrive as their two's complement and fractions are cut), f
// (float), b (boolean as 1 or 0), o (a batch object handle, 0 for none).
function fixedWriter(opcode, kinds, direct) {
  const n = kinds.length;
  const words = n + 1;
  const k = Array.from(kinds, kindCode);
  return function (a, b, c, d, e, f, g, h) {
    if (nidOf(this) === undefined)
      return direct.apply(this, arguments);
    begin(this, words);
    const at = stream.position;
    stream.u32[at] = opcode;
    if (n > 0) put(at + 1, k[0], a);
    if (n > 1) put(at + 2, k[1], b);
    if (n > 2) put(at + 3, k[2], c);
    if (n > 3) put(at + 4, k[3], d);
    if (n > 4) put(at + 5, k[4], e);
    if (n > 5) put(at + 6, k[5], f);
    if (n > 6) put(at + 7, k[6], g);
    if (n > 7) put(at + 8, k[7], h);
    stream.position = at + words;
    return undefined;
  };
}

// UTF-8 bytes of a text, lone surrogates as U+FFFD as the engine's own text
// conversion gives them.
function utf8Length(text) {
  let length = 0;
  for (let i = 0; i < text.length; ++i) {
    const c = text.charCodeAt(i);
    if (c < 0x80) {
      length += 1;
    } else if (c < 0x800) {
      length += 2;
    } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.length && (text.charCodeAt(i + 1) & 0xFC00) === 0xDC00) {
      length += 4;
      ++i;
    } else {
      length += 3;
    }
  }
  return length;
}

function writeUtf8(text, at) {
  const u8 = stream.u8;
  for (let i = 0; i < text.length; ++i) {
    let c = text.charCodeAt(i);
    if (c < 0x80) {
      u8[at++] = c;
      continue;
    }
    if (c < 0x800) {
      u8[at++] = 0xC0 | (c >> 6);
      u8[at++] = 0x80 | (c & 0x3F);
      continue;
    }
    if (c >= 0xD800 && c <= 0xDFFF) {
      const next = i + 1 < text.length ? text.charCodeAt(i + 1) : 0;
      if (c <= 0xDBFF && (next & 0xFC00) === 0xDC00) {
        c = 0x10000 + ((c - 0xD800) << 10) + (next - 0xDC00);
        ++i;
        u8[at++] = 0xF0 | (c >> 18);
        u8[at++] = 0x80 | ((c >> 12) & 0x3F);
        u8[at++] = 0x80 | ((c >> 6) & 0x3F);
        u8[at++] = 0x80 | (c & 0x3F);
        continue;
      }
      c = 0xFFFD;
    }
    u8[at++] = 0xE0 | (c >> 12);
    u8[at++] = 0x80 | ((c >> 6) & 0x3F);
    u8[at++] = 0x80 | (c & 0x3F);
  }
  u8[at] = 0;
}

// The words of a command of `headWords` fixed words and a text, or 0 when it
// needs more than the whole buffer (the caller then flushes and calls the
// native function).
function textCommandWords(headWords, text) {
  const words = headWords + (utf8Length(text) >> 2) + 1;
  return words + 2 > kBufferWords ? 0 : words;
}

// Writes the text after the command's fixed words, which are at the
// position, and moves past the command (`words` from textCommandWords).
function appendText(text, headWords, words) {
  writeUtf8(text, (stream.position + headWords) * 4);
  stream.position += words;
}

// A writer that flushes and then calls the native function.
function flushingWriter(direct) {
  return function () {
    flushStream();
    return direct.apply(this, arguments);
  };
}

// Replaces the functions of `proto`: every name in `writers` by its writer
// (made from the native function), every other function by a flushing one.
function replaceFunctions(proto, writers, flushing) {
  const names = new Set(flushing);
  for (const name of Object.getOwnPropertyNames(proto)) {
    if (name !== 'constructor')
      names.add(name);
  }
  for (const name of Object.keys(writers))
    names.add(name);
  for (const name of names) {
    const direct = proto[name];
    if (typeof direct !== 'function')
      continue;
    const make = writers[name];
    const writer = make ? make(direct) : flushingWriter(direct);
    Object.defineProperty(proto, name, { value: writer, configurable: true, writable: true });
  }
}

// Batch object -> the handle made for it.
const handles = new WeakMap();

// Takes a (object, id) pair from the pool, filling it 50 at a time, and
// gives the handle a create function returns: an object of `Class` (the
// native class whose object the direct function returns, so `instanceof`
// answers as it does without the stream) that keeps its batch object, and so
// the WebGL object, alive.
function takeObject(Class) {
  if (pool.length === 0) {
    const made = stream.batch.nativeCreateBatchObj(kPoolRefill);
    for (let i = made.length - 2; i >= 0; i -= 2)
      pool.push(made[i], made[i + 1]);
  }
  const id = pool.pop();
  const object = pool.pop();
  const handle = Object.create(Class && Class.prototype ? Class.prototype : Object.prototype);
  Object.defineProperty(handle, '$object', { value: object });
  handle.batchId = id;
  handles.set(object, handle);
  return handle;
}

function isBatchHandle(value) {
  return value !== null && typeof value === 'object' && value.$object !== undefined &&
    handles.get(value.$object) === value;
}

function nativeObject(handle) {
  return isBatchHandle(handle) ? handle.$object : handle;
}

// The handle a script holds for a WebGL object that a native query answered
// (a binding, an attachment), or the value itself when it is no object the
// stream made.
function handleOf(value) {
  const WebGLObject = native.WebGLObject;
  if (stream.batch === null || value === null || typeof value !== 'object' || WebGLObject == null ||
      WebGLObject.prototype == null || !(value instanceof WebGLObject))
    return value;
  const object = stream.batch.batchObjectOf(value);
  const handle = object ? handles.get(object) : undefined;
  return handle !== undefined ? handle : value;
}

// Makes the GLBatch and the buffer; false when the engine has no GLBatch.
function startWriter() {
  if (stream.batch !== null)
    return true;
  if (!native.GLBatch)
    return false;
  stream.batch = new native.GLBatch();
  const buffer = new ArrayBuffer(kBufferWords * 4);
  stream.u32 = new Uint32Array(buffer);
  stream.f32 = new Float32Array(buffer);
  stream.u8 = new Uint8Array(buffer);
  // A canvas about to change size runs what the stream holds first.
  stream.batch.onCanvasResize = flushStream;
  return true;
}

// The target id of a new context, from the writer's GLBatch; undefined while
// the writer is not running.
function contextBatchId(context) {
  return stream.batch !== null ? stream.batch.getContextBatchId(context) : undefined;
}

module.exports = {
  stream, kBufferWords, startWriter, nidOf, flushStream, contextBatchId, begin, objectId, fixedWriter, textCommandWords,
  appendText, flushingWriter, replaceFunctions, takeObject, isBatchHandle, nativeObject, handleOf,
};
