'use strict';
// `URL` and `URLSearchParams`. The engine resolves a URL against its base
// and normalises it (scheme and host in small letters, "." and ".." segments
// gone); the parts are then cut as `location` cuts them. Blobs stand for
// their own URLs here (a request's "blob" response is its URL), so an object
// URL is the object itself.

const native = require('./native');
const { parseUrl } = require('./location');

// Schemes whose URLs have an origin of scheme, host and port, with the port
// each one uses when none is written.
const kDefaultPorts = { 'http:': '80', 'https:': '443', 'ws:': '80', 'wss:': '443', 'ftp:': '21' };

// The authority of a URL cut into user name, password, host name and port.
// The user information ends at the last "@" (an "@" before it belongs to
// the name or password, and is escaped there), so "a.com:x@b.com" is the
// host b.com for user "a.com". A port the scheme uses anyway is dropped.
// Null when the port is not a number of at most 65535.
function splitAuthority(protocol, authority) {
  const at = authority.lastIndexOf('@');
  const userInfo = at >= 0 ? authority.slice(0, at) : '';
  const hostPort = at >= 0 ? authority.slice(at + 1) : authority;
  const colon = userInfo.indexOf(':');
  const escapeAt = (text) => text.replace(/@/g, '%40');
  const username = escapeAt(colon >= 0 ? userInfo.slice(0, colon) : userInfo);
  const password = escapeAt(colon >= 0 ? userInfo.slice(colon + 1) : '');
  // A bracketed IPv6 address has colons of its own.
  const portColon = hostPort.indexOf(':', hostPort.startsWith('[') ? hostPort.indexOf(']') : 0);
  const hostname = portColon >= 0 ? hostPort.slice(0, portColon) : hostPort;
  let port = portColon >= 0 ? hostPort.slice(portColon + 1) : '';
  if (port !== '') {
    if (!/^[0-9]+$/.test(port) || Number(port) > 65535)
      return null;
    port = String(Number(port));
    if (kDefaultPorts[protocol] === port)
      port = '';
  }
  return { username, password, hostname, port };
}

// Form encoding: "+" for a space; the characters encodeURIComponent keeps
// but a form escapes are escaped too.
function encodeParam(text) {
  return encodeURIComponent(text)
    .replace(/[!'()~]/g, (character) => '%' + character.charCodeAt(0).toString(16).toUpperCase())
    .replace(/%20/g, '+');
}

// A malformed escape is kept as written.
function decodeParam(text) {
  const spaced = text.replace(/\+/g, ' ');
  try {
    return decodeURIComponent(spaced);
  } catch (error) {
    return spaced;
  }
}

function parseQuery(query) {
  const text = query.startsWith('?') ? query.slice(1) : query;
  return text.split('&').filter((pair) => pair !== '').map((pair) => {
    const equals = pair.indexOf('=');
    return equals < 0 ? [decodeParam(pair), ''] : [decodeParam(pair.slice(0, equals)), decodeParam(pair.slice(equals + 1))];
  });
}

// name/value pairs of a search-params object; the URL that owns it, if any,
// hears of every change.
const pairsOf = new WeakMap();
const ownerOf = new WeakMap();

function initialPairs(init) {
  if (init === undefined || init === null)
    return [];
  if (init instanceof URLSearchParams)
    return pairsOf.get(init).map((pair) => pair.slice());
  if (typeof init === 'object' && typeof init[Symbol.iterator] === 'function')
    return Array.from(init, (pair) => [String(pair[0]), String(pair[1])]);
  if (typeof init === 'object')
    return Object.keys(init).map((name) => [name, String(init[name])]);
  return parseQuery(String(init));
}

class URLSearchParams {
  constructor(init) {
    pairsOf.set(this, initialPairs(init));
  }

  append(name, value) {
    pairsOf.get(this).push([String(name), String(value)]);
    changed(this);
  }

  delete(name) {
    const key = String(name);
    pairsOf.set(this, pairsOf.get(this).filter((pair) => pair[0] !== key));
    changed(this);
  }

  get(name) {
    const pair = pairsOf.get(this).find((candidate) => candidate[0] === String(name));
    return pair ? pair[1] : null;
  }

  getAll(name) {
    return pairsOf.get(this).filter((pair) => pair[0] === String(name)).map((pair) => pair[1]);
  }

  has(name) {
    return this.get(name) !== null;
  }

  // Replaces the first pair of the name and drops the others, or appends.
  set(name, value) {
    const key = String(name);
    const pairs = pairsOf.get(this);
    const first = pairs.findIndex((pair) => pair[0] === key);
    if (first < 0) {
      pairs.push([key, String(value)]);
    } else {
      pairs[first][1] = String(value);
      pairsOf.set(this, pairs.filter((pair, index) => pair[0] !== key || index === first));
    }
    changed(this);
  }

  forEach(callback, thisArg) {
    for (const [name, value] of pairsOf.get(this).slice())
      callback.call(thisArg, value, name, this);
  }

  entries() {
    return pairsOf.get(this).map((pair) => pair.slice())[Symbol.iterator]();
  }

  keys() {
    return pairsOf.get(this).map((pair) => pair[0])[Symbol.iterator]();
  }

  values() {
    return pairsOf.get(this).map((pair) => pair[1])[Symbol.iterator]();
  }

  [Symbol.iterator]() {
    return this.entries();
  }

  toString() {
    return pairsOf.get(this).map((pair) => encodeParam(pair[0]) + '=' + encodeParam(pair[1])).join('&');
  }
}

// url -> { parts (as parseUrl gives them), params (made on first use) }
const stateOf = new WeakMap();

function changed(params) {
  const url = ownerOf.get(params);
  if (!url)
    return;
  // The href ends in the query and the fragment, as parseUrl cut them.
  const parts = stateOf.get(url).parts;
  const rest = parts.href.slice(0, parts.href.length - parts.search.length - parts.hash.length);
  const query = params.toString();
  parts.search = query ? '?' + query : '';
  parts.href = rest + parts.search + parts.hash;
}

class URL {
  // Throws a TypeError when the text, or a base that is given, is no URL.
  constructor(url, base) {
    const href = base === undefined ? native.resolveUrl(String(url)) : native.resolveUrl(String(url), String(base));
    if (typeof href !== 'string')
      throw new TypeError('Invalid URL: ' + String(url));
    const parts = parseUrl(href);
    const authority = splitAuthority(parts.protocol, parts.host);
    if (!authority)
      throw new TypeError('Invalid URL: ' + String(url));
    Object.assign(parts, authority);
    parts.host = authority.port ? authority.hostname + ':' + authority.port : authority.hostname;
    if (href.startsWith(parts.protocol + '//')) {
      const credentials = parts.username + (parts.password ? ':' + parts.password : '');
      parts.href = parts.protocol + '//' + (credentials ? credentials + '@' : '') + parts.host +
        parts.pathname + parts.search + parts.hash;
    }
    stateOf.set(this, { parts, params: null });
  }

  get href() { return stateOf.get(this).parts.href; }
  get protocol() { return stateOf.get(this).parts.protocol; }
  get username() { return stateOf.get(this).parts.username; }
  get password() { return stateOf.get(this).parts.password; }
  // Host name and port, without the user information.
  get host() { return stateOf.get(this).parts.host; }
  get hostname() { return stateOf.get(this).parts.hostname; }
  get port() { return stateOf.get(this).parts.port; }
  get pathname() { return stateOf.get(this).parts.pathname; }
  // A lone "?" or "#" counts as none.
  get search() { const search = stateOf.get(this).parts.search; return search === '?' ? '' : search; }
  get hash() { const hash = stateOf.get(this).parts.hash; return hash === '#' ? '' : hash; }
  get origin() {
    return Object.prototype.hasOwnProperty.call(kDefaultPorts, this.protocol) ? this.protocol + '//' + this.host : 'null';
  }

  get searchParams() {
    const state = stateOf.get(this);
    if (!state.params) {
      state.params = new URLSearchParams(state.parts.search);
      ownerOf.set(state.params, this);
    }
    return state.params;
  }

  toString() { return this.href; }
  toJSON() { return this.href; }

  static createObjectURL(object) { return object; }
  // Nothing to release: the object is its own URL.
  static revokeObjectURL() {}
}

function installUrl(global) {
  global.URL = URL;
  global.URLSearchParams = URLSearchParams;
}

module.exports = { URL, URLSearchParams, installUrl };
