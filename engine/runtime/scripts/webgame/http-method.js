'use strict';
// Request method names, shared by XMLHttpRequest and `wx.request`. A method
// is sent as the name a script gave, so it must be an HTTP token: anything
// else (a space, a line break, a non-ASCII letter) could change the request
// line, and is refused before it reaches the network.

const TOKEN = /^[!#$%&'*+\-.^_`|~0-9A-Za-z]+$/;

// Browsers send these in upper case whatever case a script wrote; every
// other method keeps its case, which may matter to the server.
const STANDARD = ['DELETE', 'GET', 'HEAD', 'OPTIONS', 'POST', 'PUT'];

// Methods a page may never send, in any case: CONNECT would turn the
// connection into a tunnel, and TRACE and TRACK echo the request back,
// cookies and credentials included, to whatever script reads the answer.
const FORBIDDEN = ['CONNECT', 'TRACE', 'TRACK'];

function isForbiddenMethod(method) {
  return FORBIDDEN.includes(String(method).toUpperCase());
}

// The method as it is sent, or null when `method` is not a token.
function normalizeMethod(method) {
  const text = String(method);
  if (!TOKEN.test(text))
    return null;
  const upper = text.toUpperCase();
  return STANDARD.includes(upper) ? upper : text;
}

module.exports = { normalizeMethod, isForbiddenMethod };
