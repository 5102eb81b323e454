'use strict';
// `Blob`: bytes joined from its parts into one ArrayBuffer, with a type.
// `URL.createObjectURL` (installed with the window) hands a blob back
// unchanged, so a blob is its own object URL.

function utf8Bytes(text) {
  const bytes = [];
  for (const character of text) {
    const code = character.codePointAt(0);
    if (code < 0x80) {
      bytes.push(code);
    } else if (code < 0x800) {
      bytes.push(0xc0 | (code >> 6), 0x80 | (code & 0x3f));
    } else if (code < 0x10000) {
      bytes.push(0xe0 | (code >> 12), 0x80 | ((code >> 6) & 0x3f), 0x80 | (code & 0x3f));
    } else {
      bytes.push(0xf0 | (code >> 18), 0x80 | ((code >> 12) & 0x3f), 0x80 | ((code >> 6) & 0x3f), 0x80 | (code & 0x3f));
    }
  }
  return new Uint8Array(bytes);
}

// The bytes one part contributes. A view gives only the bytes it covers, not
// the rest of the buffer it shares.
function bytesOf(part) {
  if (part instanceof ArrayBuffer)
    return new Uint8Array(part);
  if (ArrayBuffer.isView(part))
    return new Uint8Array(part.buffer, part.byteOffset, part.byteLength);
  if (part instanceof Blob)
    return new Uint8Array(part.data);
  return utf8Bytes(String(part));
}

class Blob {
  constructor(parts, options) {
    this.type = options && options.type ? String(options.type) : '';
    const pieces = Array.isArray(parts) ? parts.map(bytesOf) : [];
    const size = pieces.reduce((total, piece) => total + piece.byteLength, 0);
    const joined = new Uint8Array(size);
    let offset = 0;
    for (const piece of pieces) {
      joined.set(piece, offset);
      offset += piece.byteLength;
    }
    this.data = joined.buffer;
    this.size = size;
  }
}

function installBlob(global) {
  global.Blob = Blob;
}

module.exports = { Blob, installBlob, utf8Bytes };
