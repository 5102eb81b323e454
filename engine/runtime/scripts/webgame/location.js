'use strict';
// `location`: the parts of the game's entry URL. Changing the URL restarts the
// whole game with the new entry.

const native = require('./native');

const kScheme = /^[a-zA-Z][a-zA-Z0-9+.-]*:/;

// Cuts a URL into its parts: the fragment from the first "#", the query from
// the first "?" before it, then scheme, host (with its port) and path. A
// scheme without "//" after it ("data:", "blob:", "about:") is followed by
// its path directly, with no host.
function parseUrl(url) {
  let rest = url;
  let hash = '';
  let search = '';
  const hashAt = rest.indexOf('#');
  if (hashAt >= 0) {
    hash = rest.slice(hashAt);
    rest = rest.slice(0, hashAt);
  }
  const queryAt = rest.indexOf('?');
  if (queryAt >= 0) {
    search = rest.slice(queryAt);
    rest = rest.slice(0, queryAt);
  }
  let protocol = '';
  let host = '';
  let pathname = rest;
  const scheme = kScheme.exec(rest);
  if (scheme) {
    protocol = scheme[0];
    pathname = rest.slice(protocol.length);
  }
  if (scheme && pathname.startsWith('//')) {
    const afterScheme = pathname.slice(2);
    const pathAt = afterScheme.indexOf('/');
    host = pathAt >= 0 ? afterScheme.slice(0, pathAt) : afterScheme;
    pathname = pathAt >= 0 ? afterScheme.slice(pathAt) : '/';
  }
  return { href: url, protocol, host, pathname, search, hash };
}

function buildUrl(parts) {
  return parts.protocol + '//' + parts.host + parts.pathname + parts.search + parts.hash;
}

function splitHost(host) {
  const colon = host.indexOf(':');
  return colon >= 0 ? [host.slice(0, colon), host.slice(colon + 1)] : [host, ''];
}

const partsOf = new WeakMap();

class Location {
  constructor(url) {
    partsOf.set(this, parseUrl(String(url)));
  }

  get href() { return partsOf.get(this).href; }
  set href(url) {
    const text = String(url);
    console.log('game reload', text);
    native.reload(text);
  }

  get protocol() { return partsOf.get(this).protocol; }
  set protocol(value) {
    const text = String(value);
    if (text.startsWith('https'))
      changeParts(this, { protocol: 'https:' });
    else if (text.startsWith('http'))
      changeParts(this, { protocol: 'http:' });
  }

  get origin() {
    const parts = partsOf.get(this);
    return parts.protocol ? parts.protocol + '//' + parts.host : '';
  }

  get host() { return partsOf.get(this).host; }
  set host(value) { changeParts(this, { host: String(value) }); }

  get hostname() { return splitHost(partsOf.get(this).host)[0]; }
  set hostname(value) {
    const port = this.port;
    changeParts(this, { host: String(value) + (port ? ':' + port : '') });
  }

  get port() { return splitHost(partsOf.get(this).host)[1]; }
  set port(value) {
    const port = String(value);
    changeParts(this, { host: this.hostname + (port ? ':' + port : '') });
  }

  get pathname() { return partsOf.get(this).pathname; }
  set pathname(value) {
    const text = String(value);
    changeParts(this, { pathname: text.startsWith('/') ? text : '/' + text });
  }

  get search() { return partsOf.get(this).search; }
  set search(value) {
    const text = String(value);
    changeParts(this, { search: text === '' || text.startsWith('?') ? text : '?' + text });
  }

  // The fragment never reaches the engine, so changing it restarts nothing.
  get hash() { return partsOf.get(this).hash; }
  set hash(value) {
    const text = String(value);
    partsOf.get(this).hash = text === '' || text.startsWith('#') ? text : '#' + text;
  }

  reload() {
    native.reload('');
  }

  toString() {
    return this.href;
  }
}

// Rebuilds the URL with some parts replaced and goes there.
function changeParts(location, replaced) {
  location.href = buildUrl(Object.assign({}, partsOf.get(location), replaced));
}

module.exports = { Location, parseUrl, splitHost };
