'use strict';
// Entry of the browser environment: turns the engine's native object into the
// globals an HTML5 game expects, in a fixed order, and installs the hooks
// that the runtime calls on `ostrel_native`.

const native = require('./native');
const events = require('./events');
const { installDomClasses } = require('./dom');
const { installWindow } = require('./window');
const { createDocument } = require('./document');
const { installTouch } = require('./touch');
const { installTimers } = require('./timers');
const { installPromise } = require('./promise');
const { installConsole } = require('./console');
const { encodeArgs } = require('./encode-args');
const { Location } = require('./location');

const globalObject = native.global;

installConsole(globalObject);

// The DOM classes, with event targets on every node.
installDomClasses(globalObject);

// `window`, `document`, touches and the input and text-area elements over the
// engine's text input.
installWindow(globalObject);
globalObject.document = createDocument(globalObject);
installTouch(globalObject);
require('./input').installInput(globalObject);

// The network, media, storage and image adapters (XMLHttpRequest, WebSocket,
// Audio, Image, Blob, FileReader, localStorage, sessionStorage, indexedDB)
// are installed here once their services exist.
require('./dom-exception').installDOMException(globalObject);
require('./image').installImage(globalObject);
require('./web-storage').installWebStorage(globalObject);
require('./websocket').installWebSocket(globalObject);
require('./blob').installBlob(globalObject);
require('./file-reader').installFileReader(globalObject);
require('./xhr').installXhr(globalObject);
require('./anchor').installAnchor(globalObject);
require('./audio').installAudio(globalObject);
require('./video').installVideo(globalObject);
require('./indexeddb').installIndexedDB(globalObject);
// The batch stream writers replace the contexts' functions first, when the
// engine turned the stream on.
if (native.nativeGLBatch === true)
  require('./glbatch-install').installGLBatch();
require('./canvas2d').installCanvas2d(globalObject);
require('./webgl').installWebGL(globalObject);
globalObject.Event = events.Event;
globalObject.CustomEvent = events.CustomEvent;

installTimers(globalObject);
if (native.jsengine === 'jsc')
  installPromise(globalObject);

// The display-list writer and its classes, with native rendering on (the
// engine sets the global flag from its start option).
if (globalObject.nativeRender === true || native.nativeRender === true)
  require('./display-list').installDisplayList(globalObject);

globalObject.window = globalObject;
native.launch = (url) => {
  globalObject.location = new Location(url);
};
native.encodeArgs = encodeArgs;
