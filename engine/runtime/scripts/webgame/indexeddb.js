'use strict';
// `indexedDB`: the browser's database interface over the engine's native
// indexedDB. The engine keeps one database file per database and one table per
// object store; every record call answers through a callbacks object in a
// later frame, which these objects turn into requests with `onsuccess` and
// `onerror` handlers.

const native = require('./native');
const { callReporting } = require('./events');
const { setTimeout } = require('./timers');

function makeRequest(source, transaction) {
  return {
    onsuccess: null,
    onerror: null,
    error: null,
    result: undefined,
    source: source || null,
    readyState: 'pending',
    transaction: transaction || null,
  };
}

function fire(request, handlerName) {
  const handler = request[handlerName];
  if (typeof handler === 'function')
    callReporting(handler, request, { target: request });
}

// A failed request fires its `error`, which then reaches its transaction, and
// the transaction aborts (as a write the disk refused does in browsers).
function fail(request, code) {
  const number = typeof code === 'number' && code > 0 ? code : 0;
  request.readyState = 'done';
  request.error = { code: number, message: 'indexedDB request failed', name: 'Error' };
  fire(request, 'onerror');
  const transaction = request.transaction;
  if (transaction && !transaction.error) {
    transaction.error = request.error;
    fire(transaction, 'onerror');
    fire(transaction, 'onabort');
  }
}

// Callbacks for a native record call: the result goes through `convert`.
function settle(request, convert) {
  return {
    onSuccess(result) {
      request.readyState = 'done';
      request.result = convert ? convert(result) : result;
      fire(request, 'onsuccess');
    },
    onError(code) {
      fail(request, code);
    },
  };
}

function parseRecord(text) {
  return text === '' ? undefined : JSON.parse(text);
}

function parseRows(text) {
  return text === '' ? [] : JSON.parse(text);
}

// A cursor over the rows that one native cursor call returned. `keyPath`
// names the column that holds each row's key.
class IDBCursor {
  constructor(request, rows, keyPath, withValue) {
    this._request = request;
    this._rows = rows;
    this._position = 0;
    this._keyPath = keyPath;
    this._withValue = withValue;
    this.source = request.source;
    this.direction = 'next';
  }

  get key() {
    const row = this._rows[this._position];
    return row === undefined ? undefined : row[this._keyPath];
  }
  get primaryKey() { return this.key; }
  get value() {
    return this._withValue ? this._rows[this._position] : undefined;
  }

  // Moves on and reports again in a later turn, so that a loop over many
  // rows does not grow the stack.
  continue() { this._moveBy(1, true); }
  advance(count) { this._moveBy(Math.max(1, Number(count) || 0), false); }
  delete() { this._rows = []; this._position = 0; }
  update() {}
  continuePrimaryKey() {}

  _moveBy(count, reportEnd) {
    this._position += count;
    const remaining = this._position < this._rows.length;
    if (!remaining && !reportEnd)
      return;
    setTimeout(() => {
      this._request.result = remaining ? this : null;
      fire(this._request, 'onsuccess');
    }, 0);
  }
}

function openCursorRequest(store, source, withValue) {
  const request = makeRequest(source, store.transaction);
  const keyPath = store.keyPath;
  const callbacks = settle(request, (text) => {
    const rows = parseRows(text);
    return rows.length ? new IDBCursor(request, rows, keyPath, withValue) : null;
  });
  if (withValue)
    store._db._native.store_openCursor(store.name, callbacks);
  else
    store._db._native.store_openKeyCursor(store.name, callbacks, keyPath);
  return request;
}

class IDBIndex {
  constructor(store, name, keyPath, unique) {
    this.objectStore = store;
    this.name = name;
    this.keyPath = keyPath;
    this.unique = unique;
  }
  count(key) { return this.objectStore.count(key); }
  get(key) { return this.objectStore.get(key); }
  getKey(key) { return this.objectStore.getKey(key); }
  getAll() { return this.objectStore.getAll(); }
  getAllKeys() { return this.objectStore.getAllKeys(); }
  openCursor() { return openCursorRequest(this.objectStore, this, true); }
  openKeyCursor() { return openCursorRequest(this.objectStore, this, false); }
}

class IDBObjectStore {
  constructor(db, name, transaction) {
    this._db = db;
    this.name = name;
    this.transaction = transaction;
    this.autoIncrement = false;
    this._indexes = [];
  }

  get keyPath() { return this._db._native.store_getKeyPath(this.name); }
  get indexNames() { return this._indexes.map((index) => index.name); }

  _call(name, convert, ...args) {
    const request = makeRequest(this, this.transaction);
    this._db._native[name](this.name, settle(request, convert), ...args);
    return request;
  }

  add(value, key) {
    const keyPath = this.keyPath;
    // A record without its key is not stored.
    if (value === null || typeof value !== 'object' || value[keyPath] === undefined)
      return makeRequest(this, this.transaction);
    return this._call('store_add', null, value, key);
  }
  put(value, key) { return this._call('store_put', null, this.keyPath, value, key); }
  get(key) { return this._call('store_get', parseRecord, this.keyPath, key); }
  getKey(key) { return this.get(key); }
  // Every record, and every key, of the store.
  getAll() { return this._call('store_openCursor', parseRows); }
  getAllKeys() {
    const keyPath = this.keyPath;
    return this._call('store_openKeyCursor', (text) => parseRows(text).map((row) => row[keyPath]), keyPath);
  }
  delete(key) { return this._call('store_delete', null, key); }
  clear() { return this._call('store_clear', null); }
  // Without a key every record is counted.
  count(key) { return this._call('store_count', null, key === undefined ? '' : String(key)); }
  openCursor() { return openCursorRequest(this, this, true); }
  openKeyCursor() { return openCursorRequest(this, this, false); }

  createIndex(name, keyPath, options) {
    const unique = !!(options && options.unique);
    this._db._native.store_createIndex(this.name, name, keyPath, unique);
    const index = new IDBIndex(this, name, keyPath, unique);
    this._indexes.push(index);
    return index;
  }
  deleteIndex(name) {
    this._db._native.store_deleteIndex(this.name, name);
    this._indexes = this._indexes.filter((index) => index.name !== name);
  }
  // By position, or by name as browsers do.
  index(which) {
    if (typeof which === 'number')
      return this._indexes[which];
    return this._indexes.find((index) => index.name === which);
  }
}

class IDBTransaction {
  constructor(db, names, mode) {
    this.db = db;
    this.mode = mode || 'readonly';
    this._names = names;
    this._stores = new Map();
    this.onerror = null;
    this.oncomplete = null;
    this.onabort = null;
    this.error = null;
  }

  objectStore(name) {
    if (this._names !== null && !this._names.includes(name))
      return null;
    let store = this._stores.get(name);
    if (store)
      return store;
    if (!this.db._native.trans_objectStore(name, this.mode))
      return null;
    store = new IDBObjectStore(this.db, name, this);
    this._stores.set(name, store);
    return store;
  }
  abort() {}
}

class IDBDatabase {
  constructor(nativeDb, name, version) {
    this._native = nativeDb;
    this._created = [];
    this.name = name;
    this.version = version;
    this.onversionchange = null;
    this.onclose = null;
    this.onerror = null;
    this.onabort = null;
    this._currentTransaction = null;
    const db = this;
    this.objectStoreNames = {
      get length() { return db._created.length; },
      item(i) { return i >= 0 && i < db._created.length ? db._created[i] : ''; },
      contains(name) { return db._created.includes(name) || db._native.trans_objectStore(name); },
    };
  }

  createObjectStore(name, options) {
    const settings = options && typeof options === 'object' ? options : {};
    this._native.db_createObjectStore(name, settings);
    if (!this._created.includes(name))
      this._created.push(name);
    const store = new IDBObjectStore(this, name, this._currentTransaction);
    store.autoIncrement = !!settings.autoIncrement;
    return store;
  }
  deleteObjectStore(name) {
    this._native.db_deleteObjectStore(name);
    this._created = this._created.filter((created) => created !== name);
  }
  transaction(names, mode) {
    const list = Array.isArray(names) ? names.map(String) : [String(names)];
    this._currentTransaction = new IDBTransaction(this, list, mode);
    return this._currentTransaction;
  }
  close() { this._native.db_close(); }
}

function open(name, version) {
  const request = makeRequest(null, null);
  request.onblocked = null;
  request.onupgradeneeded = null;
  let db = null;
  const databaseOf = (nativeDb) => {
    if (!db)
      db = new IDBDatabase(nativeDb, String(name), version === undefined ? 1 : Number(version));
    return db;
  };
  native.indexedDB.open(String(name), version === undefined ? 1 : version, {
    onUpgradeNeeded(nativeDb) {
      const database = databaseOf(nativeDb);
      // Every store may be used while the database is being upgraded.
      const transaction = new IDBTransaction(database, null, 'versionchange');
      database._currentTransaction = transaction;
      request.transaction = transaction;
      request.result = database;
      fire(request, 'onupgradeneeded');
      if (typeof database.onversionchange === 'function')
        callReporting(database.onversionchange, database, { target: database });
    },
    onSuccess(nativeDb) {
      const database = databaseOf(nativeDb);
      database._currentTransaction = null;
      request.transaction = null;
      request.readyState = 'done';
      request.result = database;
      fire(request, 'onsuccess');
    },
    onError(code) {
      if (code === -1) {
        fire(request, 'onblocked');
        return;
      }
      fail(request, code);
    },
  });
  return request;
}

function installIndexedDB(global) {
  global.indexedDB = {
    open,
    deleteDatabase(name) { native.indexedDB.deleteDatabase(String(name)); },
    cmp(first, second) { return native.indexedDB.cmp(first, second); },
  };
}

module.exports = { installIndexedDB };
