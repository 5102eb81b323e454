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

// The text of UTF-8 bytes. A sequence cut short (by its end or by a byte
// that does not continue it) gives one U+FFFD for the bytes it had; a
// complete sequence that is no character (an overlong form, a surrogate, a
// value past U+10FFFF) and a byte that starts nothing give U+FFFD for their
// first byte, and reading goes on after it.
function utf8Text(bytes) {
  const kReplacement = 0xfffd;
  const codes = [];
  let text = '';
  for (let at = 0; at < bytes.length;) {
    const lead = bytes[at];
    const length = lead < 0x80 ? 1 : lead >= 0xc2 && lead < 0xe0 ? 2 : lead >= 0xe0 && lead < 0xf0 ? 3
      : lead >= 0xf0 && lead < 0xf5 ? 4 : 0;
    let code = length === 1 ? lead : lead & (0xff >> (length + 1));
    let read = 1;
    for (; read < length; ++read) {
      const byte = bytes[at + read];
      if (byte === undefined || (byte & 0xc0) !== 0x80)
        break;
      code = (code << 6) | (byte & 0x3f);
    }
    if (read < length) {
      codes.push(kReplacement);
      at += read;
    } else if (length === 0 || code < [0, 0, 0x80, 0x800, 0x10000][length] || code > 0x10ffff ||
               (code >= 0xd800 && code <= 0xdfff)) {
      codes.push(kReplacement);
      at += 1;
    } else {
      codes.push(code);
      at += length;
    }
    // Joined in slices: an argument list has a size limit.
    if (codes.length >= 0x4000) {
      text += String.fromCodePoint.apply(null, codes);
      codes.length = 0;
    }
  }
  return text + String.fromCodePoint.apply(null, codes);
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

module.exports = { Blob, installBlob, utf8Bytes, utf8Text };
