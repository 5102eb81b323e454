// The demo's WebGL picture: an offscreen WebGL canvas with a textured quad (a
// magenta and cyan checkerboard from a typed array) that the 2D scene draws
// every frame like any other image.
(function () {
  "use strict";

  var vertexSource =
    "attribute vec2 position;\n" +
    "varying vec2 uv;\n" +
    "void main() {\n" +
    "  uv = position * 0.5 + 0.5;\n" +
    "  gl_Position = vec4(position, 0.0, 1.0);\n" +
    "}\n";
  var fragmentSource =
    "precision mediump float;\n" +
    "varying vec2 uv;\n" +
    "uniform sampler2D picture;\n" +
    "void main() {\n" +
    "  gl_FragColor = texture2D(picture, uv);\n" +
    "}\n";

  function compile(gl, type, source) {
    var shader = gl.createShader(type);
    gl.shaderSource(shader, source);
    gl.compileShader(shader);
    if (!gl.getShaderParameter(shader, gl.COMPILE_STATUS))
      console.warn("demo: shader: " + gl.getShaderInfoLog(shader));
    return shader;
  }

  function makeProgram(gl) {
    var program = gl.createProgram();
    gl.attachShader(program, compile(gl, gl.VERTEX_SHADER, vertexSource));
    gl.attachShader(program, compile(gl, gl.FRAGMENT_SHADER, fragmentSource));
    gl.bindAttribLocation(program, 0, "position");
    gl.linkProgram(program);
    if (!gl.getProgramParameter(program, gl.LINK_STATUS))
      console.warn("demo: program: " + gl.getProgramInfoLog(program));
    return program;
  }

  // Two by two texels: magenta and cyan in a checkerboard.
  function makeTexture(gl) {
    var texels = new Uint8Array([
      255, 0, 255, 255, 0, 255, 255, 255,
      0, 255, 255, 255, 255, 0, 255, 255,
    ]);
    var texture = gl.createTexture();
    gl.bindTexture(gl.TEXTURE_2D, texture);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 2, 2, 0, gl.RGBA, gl.UNSIGNED_BYTE, texels);
    return texture;
  }

  function make(size) {
    var canvas = document.createElement("canvas");
    canvas.width = size;
    canvas.height = size;
    var gl = canvas.getContext("webgl");
    if (!gl) {
      console.warn("demo: no WebGL context");
      return null;
    }
    var program = makeProgram(gl);
    var buffer = gl.createBuffer();
    gl.bindBuffer(gl.ARRAY_BUFFER, buffer);
    gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 1, -1, -1, 1, 1, 1]), gl.STATIC_DRAW);
    var texture = makeTexture(gl);

    gl.viewport(0, 0, size, size);
    gl.clearColor(0, 0, 0, 0);
    gl.clear(gl.COLOR_BUFFER_BIT);
    gl.useProgram(program);
    gl.activeTexture(gl.TEXTURE0);
    gl.bindTexture(gl.TEXTURE_2D, texture);
    gl.uniform1i(gl.getUniformLocation(program, "picture"), 0);
    gl.enableVertexAttribArray(0);
    gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
    gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
    console.log("demo: webgl quad drawn");
    return { canvas: canvas, width: size, height: size };
  }

  window.demoQuad = { make: make };
})();
