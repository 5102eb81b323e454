// The game's calls to the app around it, as a published game makes them:
// "init" and "login" at start, the role data, a sign copied to the pasteboard
// and a saved picture once logged in, and a purchase. The app answers on
// sdkLoginResultListener and sendToJS; the demo logs what comes back. Under
// a host without these interfaces (ostrel-player) the calls only reach its log.
(function () {
  'use strict';
  const host = window.ExternalInterface;
  if (!host || typeof host.call !== 'function')
    return;

  function call(name, value) {
    host.call(name, typeof value === 'string' ? value : JSON.stringify(value));
  }

  const role = { account: 'demo-account', playerName: 'Demo', level: 1, serverId: '1', serverName: 'Demo server' };

  window.demoSdk = {
    recharge() {
      call('recharge', Object.assign({ itemName: '60 gems', price: 6, productId: 'p1', extend: '' }, role));
    },
  };

  window.sdkLoginResultListener = function (text) {
    console.log('demo: sdkLoginResultListener ' + String(text).replace(/\s+/g, ' '));
    let result;
    try {
      result = JSON.parse(text);
    } catch (error) {
      return;
    }
    if (result.loginstate === 6) {
      call('login', '');
    } else if (result.loginstate === 1) {
      call('update', Object.assign({ living: 1 }, role));
      call('copySign', 'demo-sign-' + result.userid);
      call('screenShot', '');
      window.demoSdk.recharge();
    }
  };

  window.sendToJS = function (text) {
    console.log('demo: sendToJS ' + text);
  };

  call('sendToNative', 'hello from the demo');
  call('init', '');
})();
