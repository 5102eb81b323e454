// Small helpers the WebGL test pages share.
function print(text) { console.log('page: ' + text); }

function compileProgram(gl, vertexSource, fragmentSource) {
  function shader(type, source) {
    const made = gl.createShader(type);
    gl.shaderSource(made, source);
    gl.compileShader(made);
    if (!gl.getShaderParameter(made, gl.COMPILE_STATUS))
      print('shader failed: ' + gl.getShaderInfoLog(made));
    return made;
  }
  const program = gl.createProgram();
  gl.attachShader(program, shader(gl.VERTEX_SHADER, vertexSource));
  gl.attachShader(program, shader(gl.FRAGMENT_SHADER, fragmentSource));
  gl.linkProgram(program);
  if (!gl.getProgramParameter(program, gl.LINK_STATUS))
    print('link failed: ' + gl.getProgramInfoLog(program));
  return program;
}

// One pixel of the bound framebuffer as "r,g,b,a".
function pixelAt(gl, x, y) {
  const out = new Uint8Array(4);
  gl.readPixels(x, y, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, out);
  return Array.prototype.join.call(out, ',');
}
