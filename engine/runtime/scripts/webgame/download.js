'use strict';
// Downloads through the engine's resource cache, as the image, sound, video
// and archive loaders do: only a 200 answer counts, and every failure is
// logged with its code.

const native = require('./native');

// Downloads url into the resource cache. onLoaded(path) gets the cached
// file's path when the server answered 200. Anything else fails: another
// status, an error (with the code it reports, else the status) or a
// time-out (with the status, 0 when none came) is logged as
// "Downloading <url> FAILED. errorCode: <code>" and then onFailed(code) runs
// when there is one.
function downloadResource(url, onLoaded, onFailed) {
  let code = 0;
  const fail = (errorCode) => {
    console.error('Downloading ' + url + ' FAILED. errorCode: ' + errorCode);
    if (onFailed)
      onFailed(errorCode);
  };
  native.loadResource(url, {
    onHeader(headers, status) {
      code = status;
    },
    onSuccess(requestUrl, path) {
      if (code === 200)
        onLoaded(path);
      else
        fail(code);
    },
    onError(result) {
      let errorCode = code;
      try {
        errorCode = JSON.parse(result).code;
      } catch (error) {
        // The code noted from the header stands.
      }
      fail(errorCode);
    },
    onTimeout() {
      fail(code);
    },
  });
}

module.exports = { downloadResource };
