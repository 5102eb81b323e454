'use strict';
// Listener lists, remote objects and the host's answers of the WeChat-style
// environment. Remote objects are the ones the host implements: the script
// only sends their creation, messages and end to the host and delivers what
// the host answers.

const native = require('./native');

const globalListeners = new Map();
const remoteObjects = new Map();
let nextRemoteId = 1;

// Reports a fault of a game listener or of a host message through the
// engine's log, without letting it stop the delivery that found it.
function report(error) {
  const text = error && error.stack ? String(error.stack) : String(error);
  try {
    if (typeof native.log === 'function')
      native.log(3, text);
    else if (typeof console !== 'undefined' && console.error)
      console.error(text);
  } catch (ignored) {
    // Nothing is left to report through.
  }
}

function addListener(map, name, listener) {
  if (typeof listener !== 'function')
    return;
  let list = map.get(name);
  if (!list)
    map.set(name, list = []);
  if (!list.includes(listener))
    list.push(listener);
}

function removeListener(map, name, listener) {
  const list = map.get(name);
  if (!list)
    return;
  if (listener === undefined) {
    map.delete(name);
    return;
  }
  const index = list.indexOf(listener);
  if (index >= 0)
    list.splice(index, 1);
}

// Calls every listener of `name`; returns their values, undefined for one
// that throws (the others still run).
function emit(map, name, ...args) {
  const list = map.get(name);
  if (!list)
    return [];
  return list.slice().map((listener) => {
    try {
      return listener(...args);
    } catch (error) {
      report(error);
      return undefined;
    }
  });
}

const onGlobal = (name, listener) => addListener(globalListeners, name, listener);
const offGlobal = (name, listener) => removeListener(globalListeners, name, listener);
const emitGlobal = (name, ...args) => emit(globalListeners, name, ...args);

function sendToHost(functionName, value) {
  if (typeof native.sendInfoToPlugin === 'function')
    native.sendInfoToPlugin(JSON.stringify({ functionName, value: JSON.stringify(value) }));
}

class RemoteObject {
  constructor(type, data) {
    this.$id = nextRemoteId++;
    this.$type = type;
    this.$listeners = new Map();
    this.$destroyed = false;
    remoteObjects.set(this.$id, this);
    sendToHost('RTObjCreate', { type, obj: this.$id, data: data === undefined ? {} : data });
  }

  send(cmd, data) {
    if (!this.$destroyed)
      sendToHost('RTObjMsg', { obj: this.$id, cmd, data: data === undefined ? {} : data });
  }

  on(cmd, listener) { addListener(this.$listeners, cmd, listener); }
  off(cmd, listener) { removeListener(this.$listeners, cmd, listener); }
  deliver(cmd, data) { return emit(this.$listeners, cmd, data); }

  destroy() {
    if (this.$destroyed)
      return;
    this.$destroyed = true;
    this.$listeners.clear();
    remoteObjects.delete(this.$id);
    sendToHost('RTObjDestroy', { obj: this.$id });
  }
}

// Finishes a {success, fail, complete} request with its result.
function finish(options, ok, result) {
  const o = options || {};
  const callback = ok ? o.success : o.fail;
  try {
    if (typeof callback === 'function')
      callback(result);
  } catch (error) {
    report(error);
  }
  try {
    if (typeof o.complete === 'function')
      o.complete(result);
  } catch (error) {
    report(error);
  }
}

// A request the host answers: a remote object of `type` whose "success" or
// "fail" message ends it. Requests the host never answers stay pending.
function hostRequest(type, options) {
  const o = options || {};
  const data = {};
  for (const key of Object.keys(o)) {
    if (typeof o[key] !== 'function')
      data[key] = o[key];
  }
  const object = new RemoteObject(type, data);
  const end = (ok) => (result) => {
    object.destroy();
    finish(o, ok, result);
  };
  object.on('success', end(true));
  object.on('fail', end(false));
  return object;
}

function parseJson(text) {
  try {
    return { ok: true, value: JSON.parse(text) };
  } catch (error) {
    return { ok: false };
  }
}

function answerGlobalEvent(message) {
  const values = emitGlobal(message.cmd, message.data);
  if (message.id !== undefined && message.id !== null)
    sendToHost('RTGlobalCallback', { cmd: message.cmd, id: message.id, ret: values });
}

// The host's calls: {functionName, value} with the value as JSON text.
// `other` takes the calls that are not for remote objects or global events,
// when another environment handles them.
function invokeCallback(text, other) {
  const call = parseJson(String(text));
  if (!call.ok && other) {
    other();
    return;
  }
  if (!call.ok || !call.value || typeof call.value.functionName !== 'string') {
    report('invokeCallback: dropped a call that does not parse: ' + String(text).slice(0, 200));
    return;
  }
  const name = call.value.functionName;
  const value = call.value.value;
  if (name !== 'RTObjMsg' && name !== 'RTGlobalEvent' && other) {
    other();
    return;
  }
  const message = typeof value === 'string' ? parseJson(value) : { ok: true, value };
  if (name === 'RTObjMsg' || name === 'RTGlobalEvent') {
    if (!message.ok || !message.value || typeof message.value !== 'object') {
      report('invokeCallback: dropped ' + name + ' whose value does not parse');
      return;
    }
    if (name === 'RTGlobalEvent') {
      answerGlobalEvent(message.value);
    } else {
      const object = remoteObjects.get(message.value.obj);
      if (object)
        object.deliver(message.value.cmd, message.value.data);
    }
    return;
  }
  emitGlobal(name, value);
}

module.exports = {
  RemoteObject, hostRequest, finish, sendToHost, invokeCallback,
  onGlobal, offGlobal, emitGlobal, addListener, removeListener, emit, report,
};
