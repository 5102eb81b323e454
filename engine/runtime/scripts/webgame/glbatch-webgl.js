'use strict';
// The batch stream writers of the WebGL functions. Objects made through the
// stream are handles of pooled batch objects; the queries about them go to
// the GLBatch after a flush that selects the calling context, and every
// function without a command flushes and calls the native function.

const native = require('./native');
const { stream, nidOf, begin, fixedWriter, flushStream, replaceFunctions, takeObject, nativeObject, textCommandWords,
  appendText, isBatchHandle, handleOf } = require('./glbatch');

const kFixed = {
  activeTexture: [1, 'u'],
  attachShader: [2, 'oo'],
  bindFramebuffer: [4, 'uo'],
  bindRenderbuffer: [5, 'uo'],
  bindTexture: [6, 'uo'],
  blendColor: [7, 'ffff'],
  blendEquation: [8, 'u'],
  blendEquationSeparate: [9, 'uu'],
  blendFunc: [10, 'uu'],
  blendFuncSeparate: [11, 'uuuu'],
  clear: [12, 'u'],
  clearColor: [13, 'ffff'],
  clearDepth: [14, 'f'],
  clearStencil: [15, 'u'],
  colorMask: [16, 'bbbb'],
  compileShader: [17, 'o'],
  copyTexImage2D: [18, 'uuuuuuuu'],
  copyTexSubImage2D: [19, 'uuuuuuuu'],
  cullFace: [20, 'u'],
  deleteBuffer: [21, 'o'],
  deleteFramebuffer: [22, 'o'],
  deleteProgram: [23, 'o'],
  deleteRenderbuffer: [24, 'o'],
  deleteShader: [25, 'o'],
  deleteTexture: [26, 'o'],
  depthFunc: [27, 'u'],
  depthMask: [28, 'b'],
  depthRange: [29, 'ff'],
  detachShader: [30, 'oo'],
  disable: [31, 'u'],
  disableVertexAttribArray: [32, 'u'],
  enable: [35, 'u'],
  enableVertexAttribArray: [36, 'u'],
  framebufferRenderbuffer: [39, 'uuuo'],
  framebufferTexture2D: [40, 'uuuou'],
  frontFace: [41, 'u'],
  generateMipmap: [42, 'u'],
  hint: [43, 'uu'],
  lineWidth: [44, 'f'],
  linkProgram: [45, 'o'],
  pixelStorei: [46, 'uu'],
  polygonOffset: [47, 'ff'],
  renderbufferStorage: [48, 'uuuu'],
  sampleCoverage: [49, 'fb'],
  scissor: [50, 'uuuu'],
  stencilFunc: [51, 'uuu'],
  stencilFuncSeparate: [52, 'uuuu'],
  stencilMask: [53, 'u'],
  stencilMaskSeparate: [54, 'uu'],
  stencilOp: [55, 'uuu'],
  stencilOpSeparate: [56, 'uuuu'],
  texParameterf: [57, 'uuf'],
  texParameteri: [58, 'uuu'],
  validateProgram: [79, 'o'],
  vertexAttribPointer: [88, 'uuubuu'],
  viewport: [89, 'uuuu'],
  drawToDrawingBuffer: [4003, ''],
};

// By target id: the buffer handle last bound to each GL target, and whether
// a createBuffer or a draw was written since the last buffer upload flushed.
const bufferStates = new Map();

function bufferStateOf(context) {
  const nid = nidOf(context);
  let state = bufferStates.get(nid);
  if (state === undefined) {
    state = { bound: new Map(), dirty: true };
    bufferStates.set(nid, state);
  }
  return state;
}

function markDirty(context) {
  const state = bufferStates.get(nidOf(context));
  if (state !== undefined)
    state.dirty = true;
}

function bindBufferWriter(direct) {
  const write = fixedWriter(3, 'uo', direct);
  return function (target, buffer) {
    if (nidOf(this) !== undefined)
      bufferStateOf(this).bound.set(target >>> 0, buffer || null);
    return write.call(this, target, buffer);
  };
}

// A draw's buffers may be bound by commands still in the buffer.
function drawWriter(opcode, kinds) {
  return (direct) => {
    const write = fixedWriter(opcode, kinds, direct);
    return function () {
      markDirty(this);
      return write.apply(this, arguments);
    };
  };
}

// bufferData and bufferSubData have no command. After a createBuffer or a
// draw was written the stream is flushed, so the binding the native call uses
// is the one the script made; otherwise the remembered handle is bound
// through the GLBatch and the stream stays as it is.
function bufferUploadWriter(direct) {
  return function (target) {
    if (nidOf(this) === undefined)
      return direct.apply(this, arguments);
    const state = bufferStateOf(this);
    if (state.dirty) {
      flushStream();
      state.dirty = false;
    } else {
      stream.batch.bindBuffer(nidOf(this), target, nativeObject(state.bound.get(target >>> 0) || null));
    }
    return direct.apply(this, arguments);
  };
}

// The class of each create command's object.
const kCreatedClass = {
  90: 'WebGLBuffer', 91: 'WebGLFramebuffer', 92: 'WebGLProgram', 93: 'WebGLRenderbuffer', 94: 'WebGLShader',
  95: 'WebGLTexture',
};

function createWriter(opcode) {
  return (direct) => function (type) {
    if (nidOf(this) === undefined)
      return direct.apply(this, arguments);
    const handle = takeObject(native[kCreatedClass[opcode]]);
    if (opcode === 90)
      markDirty(this);
    const words = opcode === 94 ? 3 : 2;
    begin(this, words);
    const at = stream.position;
    stream.u32[at] = opcode;
    stream.u32[at + 1] = handle.batchId;
    if (opcode === 94)
      stream.u32[at + 2] = type;
    stream.position = at + words;
    return handle;
  };
}

function bindAttribLocationWriter(direct) {
  return function (program, index, name) {
    const text = String(name);
    const words = nidOf(this) === undefined ? 0 : textCommandWords(3, text);
    if (words === 0) {
      flushStream();
      return direct.apply(this, arguments);
    }
    begin(this, words);
    const at = stream.position;
    stream.u32[at] = 98;
    stream.u32[at + 1] = program ? program.batchId : 0;
    stream.u32[at + 2] = index;
    appendText(text, 3, words);
    return undefined;
  };
}

// The scripts' uniform locations are the GL location + 1 (null for none), as
// the native function gives them; the stream carries the GL location.
function streamLocation(location) {
  return location == null ? -1 : location - 1;
}

// A uniform command holds one element of n values. An array of more goes to
// the native function after a flush, which sets every whole element of it
// (a uniform array's elements need not have consecutive locations, so they
// cannot be written as one command each).
function carriesMoreThanOne(values, n) {
  return values != null && values.length > n;
}

// uniform{n}{f,fv,i,iv}: opcode 59 + 4 (n - 1) + variant. The vector forms
// with one element (or fewer values) take the array's first n elements.
function uniformWriter(n, variant) {
  const opcode = 59 + 4 * (n - 1) + variant;
  const ints = variant >= 2;
  const array = variant % 2 === 1;
  return (direct) => function (location) {
    if (nidOf(this) === undefined)
      return direct.apply(this, arguments);
    if (array && carriesMoreThanOne(arguments[1], n)) {
      flushStream();
      return direct.apply(this, arguments);
    }
    begin(this, 2 + n);
    const at = stream.position;
    stream.u32[at] = opcode;
    stream.u32[at + 1] = streamLocation(location);
    const values = array ? arguments[1] : null;
    for (let i = 0; i < n; ++i) {
      const value = array ? (values ? values[i] : undefined) : arguments[1 + i];
      if (ints)
        stream.u32[at + 2 + i] = value;
      else
        stream.f32[at + 2 + i] = value;
    }
    stream.position = at + 2 + n;
    return undefined;
  };
}

// uniformMatrix{2,3,4}fv: nothing when the array is too short; an array of
// several matrices goes to the native function as the vector forms' do.
function matrixWriter(opcode, count) {
  return (direct) => function (location, transpose, values) {
    if (nidOf(this) === undefined)
      return direct.apply(this, arguments);
    if (!values || !(values.length >= count))
      return undefined;
    if (carriesMoreThanOne(values, count)) {
      flushStream();
      return direct.apply(this, arguments);
    }
    begin(this, 3 + count);
    const at = stream.position;
    stream.u32[at] = opcode;
    stream.u32[at + 1] = streamLocation(location);
    stream.u32[at + 2] = transpose ? 1 : 0;
    for (let i = 0; i < count; ++i)
      stream.f32[at + 3 + i] = values[i];
    stream.position = at + 3 + count;
    return undefined;
  };
}

// vertexAttrib{n}{f,fv}: opcode 80 + 2 (n - 1) + variant; the array forms
// write nothing for a short array.
function vertexAttribWriter(n, array) {
  const opcode = 80 + 2 * (n - 1) + (array ? 1 : 0);
  return (direct) => function (index, first) {
    if (nidOf(this) === undefined)
      return direct.apply(this, arguments);
    if (array && (!first || !(first.length >= n)))
      return undefined;
    begin(this, 2 + n);
    const at = stream.position;
    stream.u32[at] = opcode;
    stream.u32[at + 1] = index;
    for (let i = 0; i < n; ++i)
      stream.f32[at + 2 + i] = array ? first[i] : arguments[1 + i];
    stream.position = at + 2 + n;
    return undefined;
  };
}

// texImage2D and texSubImage2D from an image the engine lists (96, 97); the
// other forms flush and go to the native function.
function imageUploadWriter(opcode, count) {
  return (direct) => function () {
    const image = arguments[count - 1];
    const id = image != null && typeof image === 'object' ? (image.nativeId !== undefined ? image.nativeId : image.imageId)
      : undefined;
    if (nidOf(this) === undefined || arguments.length !== count || typeof id !== 'number') {
      flushStream();
      return direct.apply(this, arguments);
    }
    begin(this, count + 1);
    const at = stream.position;
    stream.u32[at] = opcode;
    for (let i = 0; i < count - 1; ++i)
      stream.u32[at + 1 + i] = arguments[i];
    stream.u32[at + count] = id;
    stream.position = at + count + 1;
    return undefined;
  };
}

// The queries the GLBatch answers: a flush that selects the calling context,
// then the GLBatch function with the batch object.
function queryWriter(name) {
  return (direct) => function (object, a) {
    if (nidOf(this) === undefined || !isBatchHandle(object)) {
      flushStream();
      return direct.apply(this, arguments);
    }
    begin(this, 0);
    flushStream();
    return stream.batch[name](object.$object, a);
  };
}

function getUniformLocationWriter(direct) {
  const query = queryWriter('getUniformLocation')(direct);
  return function (program, name) {
    const location = query.call(this, program, name);
    if (!isBatchHandle(program))
      return location;
    return location < 0 ? null : location + 1;
  };
}

// The stream's useProgram keeps the current program for "none"; a script
// that passes null means to unbind it, which the native function does.
function useProgramWriter(direct) {
  const write = fixedWriter(78, 'o', direct);
  return function (program) {
    if (program == null) {
      flushStream();
      return direct.apply(this, arguments);
    }
    return write.apply(this, arguments);
  };
}

// getParameter, whose bindings answer WebGL objects: a flush, the native
// function, and the script's own handle for an object the stream made.
function objectQueryWriter(direct) {
  return function () {
    flushStream();
    return handleOf(direct.apply(this, arguments));
  };
}

function installWebGLWriters(Context) {
  if (!Context || !Context.prototype)
    return;
  const writers = {
    bindBuffer: bindBufferWriter,
    drawArrays: drawWriter(33, 'uuu'),
    drawElements: drawWriter(34, 'uuuu'),
    bufferData: bufferUploadWriter,
    bufferSubData: bufferUploadWriter,
    createBuffer: createWriter(90),
    createFramebuffer: createWriter(91),
    createProgram: createWriter(92),
    createRenderbuffer: createWriter(93),
    createShader: createWriter(94),
    createTexture: createWriter(95),
    bindAttribLocation: bindAttribLocationWriter,
    uniformMatrix2fv: matrixWriter(75, 4),
    uniformMatrix3fv: matrixWriter(76, 9),
    uniformMatrix4fv: matrixWriter(77, 16),
    texImage2D: imageUploadWriter(96, 6),
    texSubImage2D: imageUploadWriter(97, 7),
    getUniformLocation: getUniformLocationWriter,
    getParameter: objectQueryWriter,
    useProgram: useProgramWriter,
  };
  for (const name of Object.keys(kFixed)) {
    const [opcode, kinds] = kFixed[name];
    writers[name] = (direct) => fixedWriter(opcode, kinds, direct);
  }
  const suffixes = ['f', 'fv', 'i', 'iv'];
  for (let n = 1; n <= 4; ++n) {
    suffixes.forEach((suffix, variant) => { writers['uniform' + n + suffix] = uniformWriter(n, variant); });
    writers['vertexAttrib' + n + 'f'] = vertexAttribWriter(n, false);
    writers['vertexAttrib' + n + 'fv'] = vertexAttribWriter(n, true);
  }
  for (const name of ['getActiveAttrib', 'getActiveUniform', 'getAttachedShaders', 'getAttribLocation',
    'getProgramInfoLog', 'getProgramParameter', 'getShaderInfoLog', 'getShaderParameter', 'getShaderSource',
    'getUniform', 'isBuffer', 'isFramebuffer', 'isProgram', 'isRenderbuffer', 'isShader', 'isTexture', 'shaderSource'])
    writers[name] = queryWriter(name);
  replaceFunctions(Context.prototype, writers, ['checkFramebufferStatus', 'compressedTexImage2D',
    'compressedTexSubImage2D', 'finish', 'flush', 'getError', 'getExtension', 'getSupportedExtensions',
    'getBufferParameter', 'getFramebufferAttachmentParameter', 'getRenderbufferParameter', 'getTexParameter',
    'getVertexAttrib', 'getVertexAttribOffset',
    'getShaderPrecisionFormat', 'getContextAttributes', 'isEnabled', 'isContextLost', 'readPixels',
    'texImage2D_canvas', 'texSubImage2D_canvas', 'toDataURL', 'toTempFilePathSync']);
}

module.exports = { installWebGLWriters };
