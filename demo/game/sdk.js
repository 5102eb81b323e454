// The game's calls to the app around it, as a published game makes them:
// "init" and "login" at start, the role data, a sign copied to the pasteboard
// and a saved picture once logged in, and a purchase from the shop corner
// (a tap in the bottom-left corner reports the role and buys gems). The app answers on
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

  // The shop corner; taps while a purchase is being opened are ignored.
  let lastPurchase = 0;
  const canvas = document.getElementById('stage');
  if (canvas) {
    canvas.addEventListener('touchstart', function (event) {
      const touch = event && event.changedTouches && event.changedTouches[0];
      if (!touch || touch.clientX > 100 || touch.clientY < window.innerHeight - 100)
        return;
      const now = Date.now();
      if (now - lastPurchase < 5000)
        return;
      lastPurchase = now;
      console.log('demo: shop corner tapped');
      call('update', Object.assign({ living: 1 }, role));
      window.demoSdk.recharge();
    });
  }

  call('sendToNative', 'hello from the demo');
  call('init', '');
})();
