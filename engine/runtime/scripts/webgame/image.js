'use strict';
// `Image` (also `HTMLImageElement`) and `ImageData`. A script image is a thin
// event target over the engine's native image, which keeps the source and
// reads the picture's size; pixels are decoded when something draws it.

const native = require('./native');
const events = require('./events');
const { downloadResource } = require('./download');
const { framework } = require('./framework');

// URL -> images waiting for that download. A second image asking for a URL
// that is downloading joins the download instead of starting another.
const pendingDownloads = new Map();

function finishDownload(url, path) {
  const waiting = pendingDownloads.get(url) || [];
  pendingDownloads.delete(url);
  for (const image of waiting) {
    // An image given another source while this one downloaded shows that
    // source instead; this download is no longer its business.
    if (image.$src !== url)
      continue;
    if (path === null)
      events.dispatch(image, new events.Event('error'));
    else
      image.nativeImage.loadByPath(path);
  }
}

function download(image, url) {
  const waiting = pendingDownloads.get(url);
  if (waiting) {
    waiting.push(image);
    return;
  }
  pendingDownloads.set(url, [image]);
  downloadResource(url, (path) => finishDownload(url, path), () => finishDownload(url, null));
}

function loadBlob(image, blob) {
  const ostrel = framework(native.global);
  const base64 = ostrel && ostrel.Base64Util;
  if (!base64 || typeof base64.encode !== 'function') {
    console.log('!!!load base64 unimplemented!!!');
    return;
  }
  const type = blob && blob.type ? blob.type : 'image/png';
  image.nativeImage.loadByBase64('data:' + type + ';base64,' + base64.encode(blob.data));
}

// Gives a target (an Image, or an <img> element) the engine's native image,
// whose load and error go to the target as events.
function attachNativeImage(target) {
  const nativeImage = new native.Image();
  nativeImage.nativeId = nativeImage.imageId;
  nativeImage.onload = () => {
    target.complete = true;
    events.dispatch(target, new events.Event('load'));
  };
  nativeImage.onerror = () => {
    events.dispatch(target, new events.Event('error'));
  };
  target.complete = false;
  target.nativeImage = nativeImage;
  target.$nrImageId = nativeImage.imageId;
  target.$src = undefined;
}

// A mini-game without an entry page (mode 1) has no server to download
// from: a source that is not http(s) is a file of its package (or of its
// own folders, "user://…"), as its sounds are. The file system refuses a
// path that climbs out of the package.
function readsFromPackage(value) {
  return native.mode === 1 && !/^https?:\/\//i.test(value);
}

function loadPackageFile(target, value) {
  const path = value.replace(/^(?:\.\/)+/, '');
  const fs = native.fs;
  const disk = fs && typeof fs.toDiskPath === 'function' ? fs.toDiskPath(path) : '';
  if (disk) {
    target.nativeImage.loadByPath(disk);
    return;
  }
  // Reported on a later turn, as a failed load is, so that handlers set
  // after the source still hear of it.
  console.error('Loading ' + value + ' FAILED: no such file in the package');
  native.global.setTimeout(() => {
    if (target.$src === value)
      events.dispatch(target, new events.Event('error'));
  }, 0);
}

function setSource(target, value) {
  if (!value)
    return;
  target.complete = false;
  target.$src = value;
  if (typeof value !== 'string')
    loadBlob(target, value);
  else if (value.indexOf('base64,') >= 0)
    target.nativeImage.loadByBase64(value);
  else if (readsFromPackage(value))
    loadPackageFile(target, value);
  else
    download(target, value);
}

class Image {
  constructor() {
    this.complete = false;
    this.style = {};
    attachNativeImage(this);
  }

  get src() {
    return this.$src;
  }

  set src(value) {
    setSource(this, value);
  }

  get width() {
    return this.nativeImage.width;
  }

  get height() {
    return this.nativeImage.height;
  }

  // The picture's own size, which drawing libraries check before they draw
  // an image (0 until it has loaded).
  get naturalWidth() {
    return this.nativeImage.width;
  }

  get naturalHeight() {
    return this.nativeImage.height;
  }

  setAttribute() {}

  // An <img> element the document made counts as an image too.
  static [Symbol.hasInstance](value) {
    return Function.prototype[Symbol.hasInstance].call(this, value) ||
      (this === Image && imageElements.has(value));
  }
}
events.makeEventTarget(Image.prototype);

// The <img> elements of the document that load as images.
const imageElements = new WeakSet();
// Those the parser made: kept, so that the element a later search finds is
// the one loading (the engine may otherwise give a node a fresh script object
// once nothing refers to the old one).
const parsedImageElements = new Set();

// What an Image has of its own beyond the native image, as an element's
// own properties (the element's class is the document's, not Image).
const kElementProperties = {
  src: Object.getOwnPropertyDescriptor(Image.prototype, 'src'),
  width: Object.getOwnPropertyDescriptor(Image.prototype, 'width'),
  height: Object.getOwnPropertyDescriptor(Image.prototype, 'height'),
  naturalWidth: Object.getOwnPropertyDescriptor(Image.prototype, 'naturalWidth'),
  naturalHeight: Object.getOwnPropertyDescriptor(Image.prototype, 'naturalHeight'),
};

// Makes an <img> element of the document load and fire load and error (and
// call onload and onerror) as an Image does, starting with the source a
// script gave it before, else the one its attribute names. Nothing for an
// element that already does.
function adoptImageElement(element, madeBy) {
  if (element === null || typeof element !== 'object' || imageElements.has(element))
    return element;
  imageElements.add(element);
  if (madeBy === 'parser')
    parsedImageElements.add(element);
  const given = Object.prototype.hasOwnProperty.call(element, 'src') ? element.src : undefined;
  attachNativeImage(element);
  for (const name of Object.keys(kElementProperties))
    Object.defineProperty(element, name, Object.assign({}, kElementProperties[name], { configurable: true }));
  const source = given !== undefined ? given
    : typeof element.getAttribute === 'function' ? element.getAttribute('src') : null;
  if (source)
    element.src = source;
  return element;
}

class ImageData {
  constructor(width, height) {
    this.width = width;
    this.height = height;
    this.data = new Uint8ClampedArray(width * height * 4);
  }
}

function installImage(global) {
  global.Image = Image;
  global.HTMLImageElement = Image;
  global.ImageData = ImageData;
}

module.exports = { Image, ImageData, installImage, adoptImageElement };
