'use strict';
// The command buffer of the native display list: 32-bit words after a
// two-word header (the number of commands, then the number of words in
// use), viewed at once as integers, floats, bytes and 64-bit floats. A
// command that would not fit flushes the buffer first; a flush hands the
// buffer to the engine and starts again after the header.

const { utf8Bytes } = require('./blob');

const kHeaderWords = 2;

class DisplayListBuffer {
  // `send (buffer)` executes a filled buffer.
  constructor(words, send) {
    this.words = words;
    this.send = send;
    this.buffer = new ArrayBuffer(words * 4);
    this.i32 = new Int32Array(this.buffer);
    this.f32 = new Float32Array(this.buffer);
    this.u8 = new Uint8Array(this.buffer);
    this.f64 = new Float64Array(this.buffer);
    this.position = kHeaderWords;
    this.count = 0;
  }

  get isEmpty() {
    return this.count === 0;
  }

  // Starts a command of at most `length` words (its id included). False,
  // with nothing written, for a command larger than the whole buffer.
  begin(id, length) {
    if (length > this.words - kHeaderWords) {
      console.error('display list: command ' + id + ' of ' + length + ' words does not fit the buffer');
      return false;
    }
    if (this.position + length > this.words)
      this.flush();
    ++this.count;
    this.i32[this.position++] = id;
    return true;
  }

  int(value) {
    this.i32[this.position++] = value;
    return this;
  }

  float(value) {
    this.f32[this.position++] = value;
    return this;
  }

  floats(values) {
    for (let i = 0; i < values.length; ++i)
      this.f32[this.position++] = values[i];
    return this;
  }

  // UTF-8 bytes (from stringBytes), a zero byte and zero padding to whole
  // words.
  string(bytes) {
    const start = this.position * 4;
    const words = stringWords(bytes);
    this.u8.fill(0, start, start + words * 4);
    this.u8.set(bytes, start);
    this.position += words;
    return this;
  }

  // A float64 block, after a zero pad word when the next word's index is
  // odd so that the values are 8-byte aligned.
  doubles(values) {
    if (this.position % 2 === 1)
      this.i32[this.position++] = 0;
    for (let i = 0; i < values.length; ++i) {
      this.f64[this.position / 2] = values[i];
      this.position += 2;
    }
    return this;
  }

  flush() {
    if (this.count > 0) {
      this.i32[0] = this.count;
      this.i32[1] = this.position;
      this.send(this.buffer);
    }
    this.position = kHeaderWords;
    this.count = 0;
  }
}

function stringBytes(text) {
  return utf8Bytes(text === undefined || text === null ? '' : String(text));
}

// The words a string of these bytes takes with its zero byte.
function stringWords(bytes) {
  return Math.floor(bytes.length / 4) + 1;
}

module.exports = { DisplayListBuffer, stringBytes, stringWords };
