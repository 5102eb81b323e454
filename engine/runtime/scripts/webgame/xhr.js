'use strict';
// `XMLHttpRequest` over the engine's network functions. Asynchronous requests
// go through `loadResource`, synchronous ones through `loadResourceSync`; a
// GET is answered with the local path of the cached copy, which is then read
// with `readResource`, every other method with the response body itself. The
// copy is read from the path that the download reported, which is not always
// the URL's own entry: a redirected URL's body lies in its target's file, and
// a GET answered with an error status (400 and above), which still loads with
// that status and the error body, has it in a file of its own. Every method
// goes out by its own name (see http-method.js).

const native = require('./native');
const events = require('./events');
const { Blob } = require('./blob');
const { DOMException } = require('./dom-exception');
const { normalizeMethod, isForbiddenMethod } = require('./http-method');

const UNSENT = 0;
const OPENED = 1;
const HEADERS_RECEIVED = 2;
const LOADING = 3;
const DONE = 4;

// "method url" -> the group of asynchronous requests sharing one download.
// Only GET and HEAD join: they send no body, so a request that joins loses
// nothing, and their answers do not depend on who asked.
const inFlight = new Map();

function isJoinable(method) {
  return method === 'GET' || method === 'HEAD';
}

function setState(xhr, state) {
  xhr.readyState = state;
  events.dispatch(xhr, new events.Event('readystatechange'));
}

function hasHeaderNamed(headers, lowerName) {
  return Object.keys(headers).some((name) => name.toLowerCase() === lowerName);
}

// The body as the native side takes it: bytes stay bytes, a Blob gives its
// bytes (and its type, unless the script set a content type), anything else
// goes as text. A missing body is an empty one, not the text "undefined". A
// GET or HEAD sends none, as in browsers.
function bodyOf(xhr, body) {
  if (xhr.$method === 'GET' || xhr.$method === 'HEAD')
    return '';
  if (body instanceof ArrayBuffer || ArrayBuffer.isView(body))
    return body;
  if (body instanceof Blob) {
    if (body.type && !hasHeaderNamed(xhr.$requestHeaders, 'content-type'))
      xhr.$requestHeaders['Content-type'] = body.type;
    return body.data;
  }
  return body === undefined || body === null ? '' : String(body);
}

function receiveHeader(xhr, headersJson, code) {
  xhr.status = code;
  if (code >= 400)
    console.error('Downloading ' + xhr.$url + ' FAILED. errorCode: ' + code);
  let headers = {};
  try {
    const parsed = JSON.parse(headersJson);
    if (parsed !== null && typeof parsed === 'object')
      headers = parsed;
  } catch (error) {
    // Headers that do not parse leave the map empty.
  }
  xhr.$responseHeaders = headers;
  setState(xhr, HEADERS_RECEIVED);
}

function complete(xhr, data) {
  let response = data;
  if (xhr.responseType === 'json' && typeof data === 'string') {
    try {
      response = JSON.parse(data);
    } catch (error) {
      response = null;
    }
  }
  xhr.response = response;
  xhr.responseText = data;
  setState(xhr, LOADING);
  events.dispatch(xhr, new events.Event('progress', { total: 1, loaded: 1 }));
  setState(xhr, DONE);
  events.dispatch(xhr, new events.Event('load'));
}

function fail(xhr, code) {
  xhr.status = code;
  setState(xhr, DONE);
  events.dispatch(xhr, new events.Event('error', { colno: 0, error: code, filename: xhr.$url, lineno: 0, message: null }));
}

// `data` is the response body, or for a GET the local path of the body.
function succeed(xhr, resource, data) {
  if (xhr.responseType === 'blob') {
    complete(xhr, xhr.$url);
    return;
  }
  // Only a GET is answered from the cache; every other method carries its
  // own response body, which must never be swapped for a cached copy.
  if (xhr.$method !== 'GET') {
    complete(xhr, data);
    return;
  }
  native.readResource(resource, {
    onSuccess(content) {
      complete(xhr, content);
    },
    onError() {
      fail(xhr, xhr.status);
    },
  }, xhr.responseType === 'arraybuffer' ? 1 : 0, xhr.$async, typeof data === 'string' ? data : '');
}

function errorCode(resultJson, fallback) {
  try {
    const code = JSON.parse(resultJson).code;
    return code === undefined ? fallback : code;
  } catch (error) {
    return fallback;
  }
}

// The callbacks of one download, shared by every request of the group.
function callbacksFor(group, leave) {
  return {
    onHeader(headersJson, code) {
      group.header = [headersJson, code];
      for (const xhr of group.slice())
        receiveHeader(xhr, headersJson, code);
    },
    onSuccess(resource, data) {
      leave();
      for (const xhr of group)
        succeed(xhr, resource, data);
    },
    onError(resultJson) {
      leave();
      for (const xhr of group)
        fail(xhr, errorCode(resultJson, xhr.status));
    },
    onTimeout() {
      leave();
      group.forEach((xhr, index) => {
        if (index === 0)
          setState(xhr, DONE);
        events.dispatch(xhr, new events.Event('timeout'));
      });
    },
    onAbort() {
      // Scripts cannot abort (abort does nothing), so only the group ends.
      leave();
    },
  };
}

function start(xhr, body) {
  const method = xhr.$method;
  const url = xhr.$url;
  const key = method + ' ' + url;
  const joinable = xhr.$async && isJoinable(method);
  const running = joinable ? inFlight.get(key) : undefined;
  if (running) {
    running.push(xhr);
    if (running.header)
      receiveHeader(xhr, running.header[0], running.header[1]);
    return;
  }
  const group = [xhr];
  if (joinable)
    inFlight.set(key, group);
  const leave = () => {
    if (inFlight.get(key) === group)
      inFlight.delete(key);
  };
  const headers = Object.keys(xhr.$requestHeaders).length > 0 ? JSON.stringify(xhr.$requestHeaders) : '';
  const binary = xhr.responseType === 'arraybuffer';
  const load = xhr.$async ? native.loadResource : native.loadResourceSync;
  load.call(native, url, method, headers, body, binary, callbacksFor(group, leave), xhr.timeout);
}

class XMLHttpRequest {
  constructor() {
    this.response = null;
    this.responseText = '';
    this.status = 0;
    this.readyState = UNSENT;
    this.timeout = 0;
    this.responseType = '';
    this.withCredentials = undefined;
    this.upload = {};
    this.$method = '';
    this.$url = '';
    this.$async = false;
    this.$requestHeaders = {};
    this.$responseHeaders = {};
  }

  // A method that is not a token throws a SyntaxError and a forbidden one
  // a SecurityError, as in browsers; either leaves the request as it was.
  open(method, url, async) {
    const name = normalizeMethod(method);
    if (name === null) {
      throw new DOMException("Failed to execute 'open' on 'XMLHttpRequest': '" + String(method) +
        "' is not a valid HTTP method.", 'SyntaxError');
    }
    if (isForbiddenMethod(name)) {
      throw new DOMException("Failed to execute 'open' on 'XMLHttpRequest': '" + String(method) +
        "' HTTP method is unsupported.", 'SecurityError');
    }
    this.$method = name;
    this.$url = url;
    this.$async = !!async;
    this.status = 0;
    setState(this, OPENED);
  }

  setRequestHeader(name, value) {
    const headers = this.$requestHeaders;
    headers[name] = Object.prototype.hasOwnProperty.call(headers, name) ? headers[name] + ', ' + value : String(value);
  }

  send(body) {
    const data = bodyOf(this, body);
    this.$responseHeaders = {};
    start(this, data);
  }

  // A request, once sent, always runs to its end.
  abort() {}

  getResponseHeader(name) {
    const headers = this.$responseHeaders;
    return Object.prototype.hasOwnProperty.call(headers, name) ? headers[name] : null;
  }

  getAllResponseHeaders() {
    const headers = this.$responseHeaders;
    return Object.keys(headers).map((name) => name + ':' + headers[name] + '\r\n').join('');
  }
}

const constants = { UNSENT, OPENED, HEADERS_RECEIVED, LOADING, DONE };
for (const name of Object.keys(constants)) {
  Object.defineProperty(XMLHttpRequest, name, { value: constants[name], enumerable: true });
  Object.defineProperty(XMLHttpRequest.prototype, name, { value: constants[name], enumerable: true });
}
events.makeEventTarget(XMLHttpRequest.prototype);

function installXhr(global) {
  global.XMLHttpRequest = XMLHttpRequest;
}

module.exports = { XMLHttpRequest, installXhr };
