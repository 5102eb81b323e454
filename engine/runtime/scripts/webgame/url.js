'use strict';
// `URL` and `URLSearchParams`. The engine resolves a URL against its base
// and normalises it (scheme and host in small letters, "." and ".." segments
// gone); the parts are then cut as `location` cuts them. Blobs stand for
// their own URLs here (a request's "blob" response is its URL), so an object
// URL is the object itself.

const native = require('./native');
const { parseUrl, splitHost } = require('./location');

// Schemes whose URLs have an origin of scheme, host and port.
const kOriginSchemes = ['http:', 'https:', 'ws:', 'wss:', 'ftp:'];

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
    stateOf.set(this, { parts: parseUrl(href), params: null });
  }

  get href() { return stateOf.get(this).parts.href; }
  get protocol() { return stateOf.get(this).parts.protocol; }
  get host() { return stateOf.get(this).parts.host; }
  get hostname() { return splitHost(this.host)[0]; }
  get port() { return splitHost(this.host)[1]; }
  get pathname() { return stateOf.get(this).parts.pathname; }
  // A lone "?" or "#" counts as none.
  get search() { const search = stateOf.get(this).parts.search; return search === '?' ? '' : search; }
  get hash() { const hash = stateOf.get(this).parts.hash; return hash === '#' ? '' : hash; }
  get origin() {
    return kOriginSchemes.includes(this.protocol) ? this.protocol + '//' + this.host : 'null';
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
