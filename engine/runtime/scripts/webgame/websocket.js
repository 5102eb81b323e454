'use strict';
// `WebSocket`: a browser-style socket over the engine's native socket. The
// native side calls a handler object back on the main thread, always in a
// later frame than the call that caused it; the handler turns those calls
// into the socket's events.

const native = require('./native');
const events = require('./events');

const CONNECTING = 0;
const OPEN = 1;
const CLOSING = 2;
const CLOSED = 3;

// The code a "close" event carries when the script's close gave none.
const kNoStatusCode = 1005;

function protocolText(protocols) {
  if (Array.isArray(protocols))
    return protocols.length > 0 ? protocols.join(',') : '';
  return typeof protocols === 'string' ? protocols : '';
}

// The native callbacks of one socket. After "onClose" the socket forgets its
// native object, so nothing more reaches it.
function makeHandler(socket) {
  return {
    onOpen() {
      socket.readyState = OPEN;
      events.dispatch(socket, new events.Event('open'));
    },
    onMsg(data) {
      events.dispatch(socket, new events.Event('message', { data, origin: 'local', ports: -1, source: socket }));
    },
    onError() {
      socket.readyState = CLOSED;
      events.dispatch(socket, new events.Event('error'));
    },
    onClose() {
      socket.$native = null;
      socket.readyState = CLOSED;
      const event = new events.Event('close', {
        code: socket.$closeCode === undefined ? kNoStatusCode : socket.$closeCode,
        reason: socket.$closeReason,
      });
      // Listeners added with addEventListener are not told of the close;
      // only the socket's own "onclose" property is.
      event.target = socket;
      if (typeof socket.onclose === 'function')
        events.callReporting(socket.onclose, socket, event);
    },
  };
}

class WebSocket {
  constructor(url, protocols) {
    this.binaryType = 'arraybuffer';
    this.readyState = CONNECTING;
    this.$native = new native.WebSocket();
    this.$native.open(url, protocolText(protocols), makeHandler(this));
  }

  send(data) {
    if (!this.$native)
      return;
    if (data instanceof DataView)
      data = new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
    this.$native.send(data);
  }

  close(code, reason) {
    this.$closeCode = code;
    this.$closeReason = reason;
    if (this.$native)
      this.$native.close(code, reason);
  }
}

const constants = { CONNECTING, OPEN, CLOSING, CLOSED };
for (const name of Object.keys(constants)) {
  Object.defineProperty(WebSocket, name, { value: constants[name], enumerable: true });
  Object.defineProperty(WebSocket.prototype, name, { value: constants[name], enumerable: true });
}
events.makeEventTarget(WebSocket.prototype);

function installWebSocket(global) {
  global.WebSocket = WebSocket;
}

module.exports = { installWebSocket };
