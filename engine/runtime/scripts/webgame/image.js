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

class Image {
  constructor() {
    this.complete = false;
    this.style = {};
    const nativeImage = new native.Image();
    nativeImage.nativeId = nativeImage.imageId;
    nativeImage.onload = () => {
      this.complete = true;
      events.dispatch(this, new events.Event('load'));
    };
    nativeImage.onerror = () => {
      events.dispatch(this, new events.Event('error'));
    };
    this.nativeImage = nativeImage;
    this.$nrImageId = nativeImage.imageId;
    this.$src = undefined;
  }

  get src() {
    return this.$src;
  }

  set src(value) {
    if (!value)
      return;
    this.complete = false;
    this.$src = value;
    if (typeof value !== 'string')
      loadBlob(this, value);
    else if (value.indexOf('base64,') < 0)
      download(this, value);
    else
      this.nativeImage.loadByBase64(value);
  }

  get width() {
    return this.nativeImage.width;
  }

  get height() {
    return this.nativeImage.height;
  }

  setAttribute() {}
}
events.makeEventTarget(Image.prototype);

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

module.exports = { Image, ImageData, installImage };
