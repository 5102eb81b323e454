'use strict';
// Storage, files and the network for the WeChat-style environment.

const native = require('./native');
const ev = require('./wx-events');
const { normalizeMethod } = require('./http-method');

// Values keep their type across runs: the store holds their JSON.
function encodeValue(value) {
  return JSON.stringify({ v: value });
}

function decodeValue(text) {
  if (text === null || text === undefined || text === '')
    return '';
  try {
    const box = JSON.parse(text);
    return box && typeof box === 'object' && 'v' in box ? box.v : text;
  } catch (error) {
    return text;
  }
}

// The store's {keys, currentSize, limitSize}; null when the store cannot
// list its keys (the default store logs that and answers nothing).
function storageInfo() {
  const text = native.localStorageGetItemKeyList();
  if (!text)
    return null;
  try {
    const info = JSON.parse(text);
    if (!info || !Array.isArray(info.keys))
      return null;
    return { keys: info.keys, currentSize: Number(info.currentSize) || 0, limitSize: Number(info.limitSize) || 0 };
  } catch (error) {
    return null;
  }
}

function storageMembers() {
  const members = {
    setStorageSync: (key, data) => native.localStorageSetItem(String(key), encodeValue(data)),
    getStorageSync: (key) => decodeValue(native.localStorageGetItem(String(key))),
    removeStorageSync: (key) => native.localStorageRemoveItem(String(key)),
    clearStorageSync: () => native.localStorageClear(),
    getStorageInfoSync: () => storageInfo() || { keys: [], currentSize: 0, limitSize: 0 },
  };
  Object.assign(members, {
    setStorage(o) { members.setStorageSync(o.key, o.data); ev.finish(o, true, { errMsg: 'setStorage:ok' }); },
    getStorage(o) {
      const text = native.localStorageGetItem(String(o.key));
      if (text === null || text === undefined)
        ev.finish(o, false, { errMsg: 'getStorage:fail data not found' });
      else
        ev.finish(o, true, { data: decodeValue(text), errMsg: 'getStorage:ok' });
    },
    removeStorage(o) { members.removeStorageSync(o.key); ev.finish(o, true, { errMsg: 'removeStorage:ok' }); },
    clearStorage(o) { members.clearStorageSync(); ev.finish(o, true, { errMsg: 'clearStorage:ok' }); },
    getStorageInfo(o) {
      const info = storageInfo();
      // Without a key list there is no answer to give: the request stays
      // pending, as the store's own call answered nothing.
      if (info)
        ev.finish(o, true, Object.assign(info, { errMsg: 'getStorageInfo:ok' }));
    },
  });
  return members;
}

// One file call in both forms: the synchronous one returns the value or
// throws the error text; the asynchronous one answers success or fail.
function fileCall(method, start, shape) {
  const sync = (...args) => {
    let result;
    let failure;
    start(args, { onSuccess: (v) => { result = v; }, onError: (e) => { failure = e; } }, false);
    if (failure !== undefined)
      throw new Error(method + 'Sync:fail ' + failure);
    return shape ? shape(result) : result;
  };
  const async = (o) => {
    const options = o || {};
    start([options], {
      onSuccess: (v) => ev.finish(options, true, Object.assign({ errMsg: method + ':ok' }, shape ? { data: shape(v) } : {})),
      onError: (e) => ev.finish(options, false, { errMsg: method + ':fail ' + e }),
    }, true);
  };
  return { sync, async };
}

function writeStart(appendFlag) {
  const fs = native.fs;
  return (args, callback, async) => {
    const [path, data] = typeof args[0] === 'object' ? [args[0].filePath, args[0].data] : args;
    const binary = data instanceof ArrayBuffer || ArrayBuffer.isView(data);
    const name = (appendFlag ? 'appendFile' : 'writeFile') + (binary ? 'Bin' : 'String');
    fs[name](String(path), binary ? data : String(data), callback, async);
  };
}

function fileSystemManager() {
  const fs = native.fs;
  const pick = (keys) => (args) => (typeof args[0] === 'object' && args[0] !== null ? keys.map((k) => args[0][k]) : args);
  const calls = {
    access: fileCall('access', (a, cb, as) => { const [p] = pick(['path'])(a); fs.access(String(p), cb, as); }),
    appendFile: fileCall('appendFile', writeStart(true)),
    writeFile: fileCall('writeFile', writeStart(false)),
    copyFile: fileCall('copyFile', (a, cb, as) => { const [s, d] = pick(['srcPath', 'destPath'])(a); fs.copyFile(String(s), String(d), cb, as); }),
    mkdir: fileCall('mkdir', (a, cb, as) => { const [p, r] = pick(['dirPath', 'recursive'])(a); fs.mkdir(String(p), !!r, cb, as); }),
    readFile: fileCall('readFile', (a, cb, as) => {
      const [p, e] = pick(['filePath', 'encoding'])(a);
      // Without an encoding the file reads as bytes, with one as text.
      fs.readFile(String(p), cb, e ? 0 : 1, as);
    }),
    readdir: fileCall('readdir', (a, cb, as) => { const [p] = pick(['dirPath'])(a); fs.readDir(String(p), cb, as); }),
    rename: fileCall('rename', (a, cb, as) => { const [s, d] = pick(['oldPath', 'newPath'])(a); fs.renameFile(String(s), String(d), cb, as); }),
    rmdir: fileCall('rmdir', (a, cb, as) => { const [p, r] = pick(['dirPath', 'recursive'])(a); fs.rmdir(String(p), !!r, cb, as); }),
    saveFile: fileCall('saveFile', (a, cb, as) => { const [s, d] = pick(['tempFilePath', 'filePath'])(a); fs.saveFile(String(s), String(d || ''), cb, as); }),
    stat: fileCall('stat', (a, cb, as) => { const [p, r] = pick(['path', 'recursive'])(a); fs.statFile(String(p), !!r, cb, as); }),
    unlink: fileCall('unlink', (a, cb, as) => { const [p] = pick(['filePath'])(a); fs.unlink(String(p), cb, as); }),
    unzip: fileCall('unzip', (a, cb, as) => { const [s, d] = pick(['zipFilePath', 'targetPath'])(a); fs.unzipFile(String(s), String(d), cb, as); }),
  };
  const manager = {};
  for (const name of Object.keys(calls)) {
    manager[name] = calls[name].async;
    manager[name + 'Sync'] = calls[name].sync;
  }
  manager.getSavedFileList = (o) => fs.getSavedFileList({
    onSuccess: (v) => ev.finish(o, true, { fileList: v, errMsg: 'getSavedFileList:ok' }),
    onError: (e) => ev.finish(o, false, { errMsg: 'getSavedFileList:fail ' + e }),
  });
  manager.removeSavedFile = (o) => fs.removeSavedFile(String(o.filePath), {
    onSuccess: () => ev.finish(o, true, { errMsg: 'removeSavedFile:ok' }),
    onError: (e) => ev.finish(o, false, { errMsg: 'removeSavedFile:fail ' + e }),
  });
  manager.getFileInfo = (o) => manager.stat({ path: o.filePath, success: o.success, fail: o.fail, complete: o.complete });
  manager.getSavedFileInfo = manager.getFileInfo;
  return manager;
}

// key=value pairs joined with "&", both URL-encoded; a value that is an
// object travels as its JSON text.
function encodePairs(data) {
  return Object.keys(data).filter((key) => data[key] !== undefined).map((key) => {
    const value = data[key];
    const text = value !== null && typeof value === 'object' ? JSON.stringify(value) : String(value);
    return encodeURIComponent(key) + '=' + encodeURIComponent(text);
  }).join('&');
}

function isBinary(data) {
  return data instanceof ArrayBuffer || ArrayBuffer.isView(data);
}

// The URL with the query appended before any fragment, after "?" or "&".
function withQuery(url, query) {
  if (query === '')
    return url;
  const hash = url.indexOf('#');
  const base = hash < 0 ? url : url.slice(0, hash);
  const fragment = hash < 0 ? '' : url.slice(hash);
  const separator = !base.includes('?') ? '?' : (base.endsWith('?') || base.endsWith('&') ? '' : '&');
  return base + separator + query + fragment;
}

// The caller's header object as given, and the name under which it holds
// the content type (any letter case), if it does.
function contentTypeName(header) {
  return Object.keys(header).find((name) => name.toLowerCase() === 'content-type');
}

// Where the data goes: a GET carries it in the query string; other methods
// send it as the body, an object as JSON (announced as such unless the
// caller named a type) or as form pairs when the caller asked for them.
function requestShape(options, method) {
  const header = Object.assign({}, options.header && typeof options.header === 'object' ? options.header : {});
  let url = String(options.url);
  const data = options.data;
  if (data === undefined || data === null)
    return { url, header, body: '' };
  const isObject = typeof data === 'object' && !isBinary(data);
  if (method === 'GET') {
    if (!isBinary(data))
      url = withQuery(url, isObject ? encodePairs(data) : String(data));
    return { url, header, body: '' };
  }
  if (!isObject)
    return { url, header, body: isBinary(data) ? data : String(data) };
  const typeName = contentTypeName(header);
  if (typeName === undefined) {
    header['content-type'] = 'application/json';
    return { url, header, body: JSON.stringify(data) };
  }
  const type = String(header[typeName]).toLowerCase();
  const body = type.startsWith('application/x-www-form-urlencoded') ? encodePairs(data) : JSON.stringify(data);
  return { url, header, body };
}

// What a failed request reports: the reason the engine gave, when it gave
// one (an answer over a limit), else its result as it came.
function failureText(resultJson) {
  try {
    const message = JSON.parse(resultJson).message;
    if (typeof message === 'string')
      return message;
  } catch (error) {
    // Not JSON: reported as it is.
  }
  return resultJson || '';
}

// A request ends exactly once: with the engine's answer, or with "abort" when
// the game aborts it first, after which a late answer is dropped. A method
// that is not a token fails at once and nothing is sent.
function request(o) {
  const options = o || {};
  const method = normalizeMethod(options.method === undefined || options.method === null ? 'GET' : options.method);
  if (method === null) {
    ev.finish(options, false, { errMsg: 'request:fail invalid method' });
    return { abort() {} };
  }
  const shape = requestShape(options, method);
  const binary = options.responseType === 'arraybuffer';
  const answer = { statusCode: 0, header: {} };
  let ended = false;
  const end = (ok, result) => {
    if (ended)
      return;
    ended = true;
    ev.finish(options, ok, result);
  };
  const handle = native.httpRequest(shape.url, method, JSON.stringify(shape.header), shape.body, binary, {
      onHeader(headersJson, code) {
        answer.statusCode = code;
        try { answer.header = JSON.parse(headersJson); } catch (error) { answer.header = {}; }
      },
      onSuccess(resource, data) {
        let value = data;
        if (!binary && options.dataType !== 'text' && typeof data === 'string') {
          try { value = JSON.parse(data); } catch (error) { value = data; }
        }
        end(true, Object.assign({ data: value, errMsg: 'request:ok' }, answer));
      },
      onError: (e) => end(false, { errMsg: 'request:fail ' + failureText(e) }),
    }, Number(options.timeout) || 0);
  return {
    abort() {
      if (ended)
        return;
      if (handle >= 0)
        native.abortNetworkTask(handle);
      end(false, { errMsg: 'request:fail abort' });
    },
  };
}

function socketMembers(global) {
  let socket = null;
  const listeners = new Map();
  const emit = (name, data) => ev.emit(listeners, name, data);
  const on = (name) => (l) => ev.addListener(listeners, name, l);
  return {
    connectSocket(o) {
      const WebSocket = global.WebSocket || native.WebSocket;
      socket = new WebSocket(o.url);
      socket.binaryType = 'arraybuffer';
      socket.onopen = (e) => emit('open', { header: {} });
      socket.onmessage = (e) => emit('message', { data: e.data });
      socket.onerror = (e) => emit('error', { errMsg: 'socket error' });
      socket.onclose = (e) => emit('close', { code: e && e.code, reason: e && e.reason });
      ev.finish(o, true, { errMsg: 'connectSocket:ok' });
      return socket;
    },
    closeSocket(o) { if (socket) socket.close(); ev.finish(o, true, { errMsg: 'closeSocket:ok' }); },
    sendSocketMessage(o) {
      if (!socket) {
        ev.finish(o, false, { errMsg: 'sendSocketMessage:fail not connected' });
        return;
      }
      socket.send(o.data);
      ev.finish(o, true, { errMsg: 'sendSocketMessage:ok' });
    },
    onSocketOpen: on('open'), onSocketError: on('error'), onSocketMessage: on('message'), onSocketClose: on('close'),
  };
}

function transferMembers() {
  const fs = native.fs;
  return {
    downloadFile(o) {
      fs.downloadFile(String(o.url), String(o.filePath || ''), JSON.stringify(o.header || {}), {
        onSuccess: (path) => ev.finish(o, true, { tempFilePath: path, statusCode: 200, errMsg: 'downloadFile:ok' }),
        onError: (e) => ev.finish(o, false, { errMsg: 'downloadFile:fail ' + e }),
        onProgress() {},
      });
      return { abort() {}, onProgressUpdate() {} };
    },
    uploadFile(o) {
      fs.uploadFile(String(o.url), String(o.filePath), String(o.name || 'file'), JSON.stringify(o.header || {}),
        JSON.stringify(o.formData || {}), {
        onSuccess: (data) => ev.finish(o, true, { data, statusCode: 200, errMsg: 'uploadFile:ok' }),
        onError: (e) => ev.finish(o, false, { errMsg: 'uploadFile:fail ' + e }),
        onProgress() {},
      });
      return { abort() {}, onProgressUpdate() {} };
    },
    onNetworkStatusChange: (l) => ev.onGlobal('NetworkStatusChange', l),
    offNetworkStatusChange: (l) => ev.offGlobal('NetworkStatusChange', l),
    // The engine cannot tell the network type here.
    getNetworkType: (o) => ev.finish(o, true, { networkType: 'unknown', errMsg: 'getNetworkType:ok' }),
  };
}

function installData(wx, global) {
  const manager = fileSystemManager();
  Object.assign(wx, storageMembers(), socketMembers(global), transferMembers(), { request });
  wx.getFileSystemManager = () => manager;
  for (const name of ['access', 'getFileInfo', 'getSavedFileInfo', 'getSavedFileList', 'mkdir', 'readdir',
    'readFile', 'removeSavedFile', 'rmdir', 'saveFile', 'stat', 'unlink', 'writeFile'])
    wx[name] = manager[name];
}

module.exports = { installData };
