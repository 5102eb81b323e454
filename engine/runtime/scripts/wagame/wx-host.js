'use strict';
// Members the host app implements: advertisements, toasts and dialogs,
// sharing, accounts, cloud calls. Each is a remote object of the member's
// type; the host answers it (or never does, and the request stays pending).

const ev = require('./wx-events');

// Members that create a long-lived object (an advertisement, a button) the
// game drives with methods and listens to.
const kObjectMembers = ['createBannerAd', 'createRewardedVideoAd', 'createInterstitialAd', 'createUserInfoButton',
  'createFeedbackButton', 'createOpenSettingButton', 'createGameClubButton', 'getOpenDataContext', 'database', 'Cloud'];

// Members that are one request with success, fail and complete.
const kRequestMembers = ['showToast', 'hideToast', 'showModal', 'showLoading', 'hideLoading', 'showActionSheet',
  'setMenuStyle', 'getShareInfo', 'showShareMenu', 'hideShareMenu', 'updateShareMenu', 'shareAppMessage',
  'requestMidasPayment', 'navigateToMiniProgram', 'getUserInfo', 'login', 'checkSession', 'authorize',
  'setUserCloudStorage', 'removeUserCloudStorage', 'checkIsUserAdvisedToRest', 'openSetting', 'getSetting',
  'openCustomerServiceConversation', 'getWeRunData', 'openCard', 'addCard', 'init', 'callFunction',
  'callContainer', 'deleteFile', 'getTempFileURL', 'getWXContext', 'logger', 'CDN', 'getCloudCallSign', 'openapi',
  'CloudID', 'getOpenData', 'getVoIPSign'];

function hostObject(type, data) {
  const object = new ev.RemoteObject(type, data);
  const proxy = {
    destroy: () => object.destroy(),
    $remote: object,
  };
  return new Proxy(proxy, {
    get(target, key) {
      if (key in target || typeof key !== 'string')
        return target[key];
      if (key.startsWith('on'))
        return (listener) => object.on(key.slice(2), listener);
      if (key.startsWith('off'))
        return (listener) => object.off(key.slice(3), listener);
      return (value) => {
        object.send(key, value);
        return Promise.resolve();
      };
    },
  });
}

function installHost(wx) {
  for (const name of kObjectMembers)
    wx[name] = (data) => hostObject(name, data);
  for (const name of kRequestMembers)
    wx[name] = (options) => { ev.hostRequest(name, options); };
  wx.getMenuButtonBoundingClientRect = () => ({ width: 0, height: 0, top: 0, right: 0, bottom: 0, left: 0 });
  wx.onShareAppMessage = (l) => ev.onGlobal('ShareAppMessage', l);
  wx.offShareAppMessage = (l) => ev.offGlobal('ShareAppMessage', l);
  wx.onMessage = (l) => ev.onGlobal('Message', l);
  wx.postMessage = (message) => ev.sendToHost('RTObjMsg', { obj: 0, cmd: 'postMessage', data: message });
  const cloud = {};
  for (const name of ['init', 'callFunction', 'callContainer', 'deleteFile', 'getTempFileURL', 'Cloud', 'getWXContext',
    'logger', 'CDN', 'getCloudCallSign', 'openapi', 'CloudID', 'getOpenData', 'getVoIPSign', 'database'])
    cloud[name] = wx[name];
  wx.cloud = cloud;
}

module.exports = { installHost };
