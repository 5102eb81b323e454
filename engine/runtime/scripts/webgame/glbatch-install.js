'use strict';
// Installs the batch stream writers in place of the native contexts'
// functions. WebGame.js runs it, with the stream on, before the canvas and
// WebGL adapters, which then wrap the writers as they would the native
// functions.

const native = require('./native');
const { startWriter } = require('./glbatch');
const { install2dWriters } = require('./glbatch-2d');
const { installWebGLWriters } = require('./glbatch-webgl');

function installGLBatch() {
  if (!startWriter())
    return false;
  install2dWriters(native.CanvasRenderingContext2D);
  installWebGLWriters(native.WebGLRenderingContext);
  return true;
}

module.exports = { installGLBatch };
