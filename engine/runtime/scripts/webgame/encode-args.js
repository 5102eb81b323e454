'use strict';
// `ostrel_native.encodeArgs`: turns console arguments into a JSON-able
// description for the script inspector. Plain values stand for themselves;
// objects are described once each in a side list and referred to by index.
//
// Encoded value kinds (t): 0 undefined, 4 function, 6 object reference,
// 7 bigint, 8 symbol, -1 anything else. Described object kinds: see kKinds.

const kMaxObjects = 100;

// Object kinds by their built-in tag, with the fields that describe them.
const kKinds = {
  String: (object) => ({ t: 3, v: String.prototype.valueOf.call(object) }),
  Number: () => ({ t: 2 }),
  Boolean: () => ({ t: 1 }),
  Date: (object) => ({ t: 4, v: Date.prototype.getTime.call(object) }),
  RegExp: (object) => ({ t: 5, s: object.source, f: object.flags }),
  Array: (object) => ({ t: 10, l: object.length }),
  ArrayBuffer: (object) => ({ t: 30, l: object.byteLength }),
  Int8Array: (object) => ({ t: 31, l: object.length }),
  Uint8Array: (object) => ({ t: 32, l: object.length }),
  Uint8ClampedArray: (object) => ({ t: 33, l: object.length }),
  Int16Array: (object) => ({ t: 34, l: object.length }),
  Uint16Array: (object) => ({ t: 35, l: object.length }),
  Int32Array: (object) => ({ t: 36, l: object.length }),
  Uint32Array: (object) => ({ t: 37, l: object.length }),
  Float32Array: (object) => ({ t: 38, l: object.length }),
  Float64Array: (object) => ({ t: 39, l: object.length }),
  DataView: () => ({ t: 40 }),
  Set: (object) => ({ t: 11, s: object.size }),
  Map: (object) => ({ t: 12, s: object.size }),
  WeakSet: () => ({ t: 13 }),
  WeakMap: () => ({ t: 14 }),
};

function tagOf(object) {
  return Object.prototype.toString.call(object).slice(8, -1);
}

function constructorName(object) {
  try {
    const constructor = object.constructor;
    return typeof constructor === 'function' ? constructor.name : undefined;
  } catch (error) {
    return undefined;
  }
}

function encodeArgs(...values) {
  const described = [];
  const indexOf = new Map();
  const pending = [];

  const reference = (object) => {
    if (indexOf.has(object))
      return indexOf.get(object);
    if (described.length >= kMaxObjects)
      return -1;
    const index = described.length;
    described.push(null);
    indexOf.set(object, index);
    pending.push(object);
    return index;
  };

  const encode = (value) => {
    switch (typeof value) {
    case 'boolean':
    case 'number':
    case 'string':
      return value;
    case 'undefined':
      return { t: 0 };
    case 'function':
      return { t: 4, v: value.name };
    case 'bigint':
      return { t: 7, v: value.toString() };
    case 'symbol':
      return { t: 8, v: Symbol.keyFor(value) };
    case 'object':
      return value === null ? null : { t: 6, v: reference(value) };
    default:
      return { t: -1, v: String(value) };
    }
  };

  const describe = (object) => {
    const tag = tagOf(object);
    let record;
    if (object instanceof Error || tag === 'Error')
      record = { t: 20, n: constructorName(object), m: object.message, s: object.stack };
    else if (Object.prototype.hasOwnProperty.call(kKinds, tag))
      record = kKinds[tag](object);
    else {
      record = {};
      const name = constructorName(object);
      if (name !== 'Object')
        record.n = name;
    }
    const boxedString = tag === 'String';
    const properties = {};
    for (const key of Object.keys(object)) {
      // A boxed string's characters are read-only indices; its own added
      // properties are the interesting ones.
      if (boxedString && !Object.getOwnPropertyDescriptor(object, key).writable)
        continue;
      try {
        properties[key] = encode(object[key]);
      } catch (error) {
        properties[key] = '[Exception: ' + (error && error.message) + ']';
      }
    }
    record.p = properties;
    return record;
  };

  const args = values.map(encode);
  // Breadth first, so deep or cyclic structures need no recursion.
  for (let i = 0; i < pending.length; ++i)
    described[i] = describe(pending[i]);
  return { a: args, o: described };
}

module.exports = { encodeArgs };
