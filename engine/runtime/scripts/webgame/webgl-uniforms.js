'use strict';
// Uniform locations as WebGL gives them: `WebGLUniformLocation` objects that
// belong to the program (and the link) they came from. The native functions,
// and the batch stream, still take the location number, which the object
// carries. A location of another program than the one in use, or of an
// earlier link of it, is refused with INVALID_OPERATION, and a value array
// whose length is no whole number of the uniform's elements, or a matrix
// asked to be transposed, with INVALID_VALUE; getError reports these before
// the native errors.

const kInvalidValue = 0x0501;
const kInvalidOperation = 0x0502;

class WebGLUniformLocation {}

// location -> {program, link, value}: the native location number and the
// link of the program it was taken from.
const records = new WeakMap();
// program -> how many times it was linked.
const links = new WeakMap();
// context -> the program the script last put in use.
const programs = new WeakMap();
// Deleted programs, which useProgram refuses (the one in use stays).
const deleted = new WeakSet();
// context -> the error codes found here that getError has not given yet,
// each code at most once, as the GL keeps its error flags.
const errors = new WeakMap();

function recordError(context, code) {
  const pending = errors.get(context);
  if (!pending)
    errors.set(context, [code]);
  else if (!pending.includes(code))
    pending.push(code);
}

function linkOf(program) {
  return program != null && typeof program === 'object' ? (links.get(program) || 0) : 0;
}

// The native number of a location for the context's program, or undefined
// after recording why it is refused. A number (as older scripts kept it) or
// null passes unchanged: the native function ignores what names no uniform.
function valueFor(context, location) {
  const record = location != null && typeof location === 'object' ? records.get(location) : undefined;
  if (!record)
    return location;
  if (record.program !== programs.get(context) || record.link !== linkOf(record.program)) {
    recordError(context, kInvalidOperation);
    return undefined;
  }
  return record.value;
}

function wrap(proto, name, makeValue) {
  const inner = proto[name];
  if (typeof inner !== 'function')
    return;
  Object.defineProperty(proto, name, { configurable: true, writable: true, value: makeValue(inner) });
}

function installLocationQueries(proto) {
  wrap(proto, 'getUniformLocation', (inner) => function getUniformLocation(program, name) {
    const value = inner.call(this, program, name);
    if (value == null)
      return null;
    const location = new WebGLUniformLocation();
    records.set(location, { program, link: linkOf(program), value });
    return location;
  });
  wrap(proto, 'getUniform', (inner) => function getUniform(program, location) {
    const record = location != null && typeof location === 'object' ? records.get(location) : undefined;
    return inner.call(this, program, record ? record.value : location);
  });
  wrap(proto, 'linkProgram', (inner) => function linkProgram(program) {
    if (program != null && typeof program === 'object')
      links.set(program, linkOf(program) + 1);
    return inner.apply(this, arguments);
  });
  wrap(proto, 'deleteProgram', (inner) => function deleteProgram(program) {
    if (program != null && typeof program === 'object')
      deleted.add(program);
    return inner.apply(this, arguments);
  });
  wrap(proto, 'useProgram', (inner) => function useProgram(program) {
    if (program == null)
      programs.set(this, undefined);
    else if (!deleted.has(program))
      programs.set(this, program);
    return inner.apply(this, arguments);
  });
  wrap(proto, 'getError', (inner) => function getError() {
    const pending = errors.get(this);
    if (pending && pending.length !== 0)
      return pending.shift();
    return inner.apply(this, arguments);
  });
}

// uniform{n}{f,i} and uniform{n}{f,i}v (elements of n values), and
// uniformMatrix{n}fv (elements of n × n values, which WebGL 1 never takes
// transposed: INVALID_VALUE).
function installUniformSetters(proto) {
  const checked = (size, array, inner, matrix) => function (location) {
    const value = valueFor(this, location);
    if (value === undefined && location !== undefined)
      return undefined;
    if (matrix && location != null && arguments[1]) {
      recordError(this, kInvalidValue);
      return undefined;
    }
    const values = array ? arguments[arguments.length - 1] : null;
    if (array && values != null && (values.length === 0 || values.length % size !== 0)) {
      recordError(this, kInvalidValue);
      return undefined;
    }
    const forwarded = Array.prototype.slice.call(arguments);
    forwarded[0] = value;
    return inner.apply(this, forwarded);
  };
  for (let n = 1; n <= 4; ++n) {
    for (const type of ['f', 'i']) {
      wrap(proto, 'uniform' + n + type, (inner) => checked(n, false, inner));
      wrap(proto, 'uniform' + n + type + 'v', (inner) => checked(n, true, inner));
    }
    if (n >= 2)
      wrap(proto, 'uniformMatrix' + n + 'fv', (inner) => checked(n * n, true, inner, true));
  }
}

function installUniformLocations(global, proto) {
  Object.defineProperty(WebGLUniformLocation.prototype, Symbol.toStringTag,
    { value: 'WebGLUniformLocation', configurable: true });
  global.WebGLUniformLocation = WebGLUniformLocation;
  installLocationQueries(proto);
  installUniformSetters(proto);
}

module.exports = { installUniformLocations };
