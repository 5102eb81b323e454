// A mini-game that calls the common wx functions and prints what it gets as
// "game: ..." lines: the system facts, the screen canvas, stored keys, two
// requests to the test's server and a long sound played, paused, sought,
// stopped and played from near its end to its end, beside a sound whose file
// is missing. It asks to exit once everything has answered.

const launch = wx.getLaunchOptionsSync();
const server = launch.server;
const print = (text) => console.log('game: ' + text);

const info = wx.getSystemInfoSync();
print('window ' + info.windowWidth + 'x' + info.windowHeight + ' screen ' + info.screenWidth + 'x' + info.screenHeight +
  ' ratio ' + info.pixelRatio + ' status bar ' + info.statusBarHeight);
print('safe area ' + JSON.stringify(info.safeArea));
print('sdk ' + (typeof info.SDKVersion === 'string' && info.SDKVersion !== ''));
wx.getSystemInfo({ success: (result) => print('async window ' + result.windowWidth + 'x' + result.windowHeight + ' ' + result.errMsg) });

// The screen canvas fills the window: left half red, right half blue.
const screen = wx.createCanvas();
const offscreen = wx.createCanvas();
print('canvas ' + screen.width + 'x' + screen.height + ' offscreen ' + offscreen.width + 'x' + offscreen.height);
const context = screen.getContext('2d');
context.fillStyle = '#ff0000';
context.fillRect(0, 0, screen.width / 2, screen.height);
context.fillStyle = '#0000ff';
context.fillRect(screen.width / 2, 0, screen.width / 2, screen.height);

wx.clearStorageSync();
wx.setStorageSync('alpha', 1);
wx.setStorageSync('beta', { x: [1] });
wx.setStorageSync('名字', 'Ada');
print('keys ' + wx.getStorageInfoSync().keys.sort().join(','));

let pending = 4;
function finished() {
  pending -= 1;
  if (pending > 0)
    return;
  print('done');
  wx.exitMiniProgram({});
}

let requests = 4;
function answered(name) {
  return {
    success: (result) => print(name + ' ' + result.statusCode + ' ' + JSON.stringify(result.data)),
    fail: (result) => print(name + ' failed ' + result.errMsg),
    complete: () => { if (--requests === 0) finished(); },
  };
}
wx.request(Object.assign({ url: server + '/query', data: { name: '小 明', n: 3, tags: 'a&b=c' } }, answered('get')));
wx.request(Object.assign({ url: server + '/query?page=2#top', data: 'plain=1' }, answered('get more')));
wx.request(Object.assign({ url: server + '/submit', method: 'POST', data: { score: 7, name: '小明' } }, answered('post')));
wx.request(Object.assign({ url: server + '/form', method: 'POST', header: { 'Content-Type': 'application/x-www-form-urlencoded' },
  data: { a: 1, b: 'x y' } }, answered('form')));

// The sound: every listener is registered and each event is noted; the
// game reacts to them to walk through pause, seek, stop and the end.
const sound = wx.createInnerAudioContext();
const seen = [];
sound.volume = 0.5;
sound.startTime = 0;
print('sound before load ' + [sound.volume, sound.paused, sound.src === '', sound.duration].join(' '));
let plays = 0;
const reactions = {
  Canplay: () => {
    print('sound ready ' + sound.duration.toFixed(1) + ' paused ' + sound.paused);
    sound.play();
  },
  Play: () => {
    plays += 1;
    if (plays === 2)
      sound.stop();
  },
  TimeUpdate: () => {
    sound.offTimeUpdate();
    sound.pause();
  },
  Pause: () => sound.seek(0.1),
  Seeked: () => sound.play(),
  Stop: () => {
    print('sound stopped at ' + sound.currentTime + ' paused ' + sound.paused);
    // The last play starts half a second before the end, so the sound ends
    // soon; the steps before it rely on the sound still playing when the
    // game reacts, which its length leaves room for, however far the sound
    // runs ahead of the game's frames.
    sound.startTime = sound.duration - 0.5;
    sound.play();
  },
  Ended: () => {
    print('sound events ' + seen.join(','));
    print('sound volume ' + sound.volume);
    sound.destroy();
    finished();
  },
  Error: (error) => print('sound error ' + JSON.stringify(error)),
};
for (const name of ['Canplay', 'Play', 'Pause', 'Stop', 'Ended', 'TimeUpdate', 'Error', 'Waiting', 'Seeking', 'Seeked']) {
  sound['on' + name]((event) => {
    seen.push(name);
    if (reactions[name])
      reactions[name](event);
  });
}
sound.src = 'sounds/beep.wav';

// A sound whose file is not there reports an error, and only that.
const missing = wx.createInnerAudioContext();
const missingSeen = [];
for (const name of ['Canplay', 'Play', 'Waiting', 'Error']) {
  missing['on' + name]((event) => {
    missingSeen.push(name + (event && event.errCode ? ' ' + event.errCode : ''));
    if (name === 'Error') {
      print('missing events ' + missingSeen.join(','));
      finished();
    }
  });
}
missing.src = 'sounds/missing.wav';
missing.play();

// A sound from the server; a listener removed with its off form hears
// nothing.
const quiet = wx.createInnerAudioContext();
const unheard = () => print('quiet heard canplay');
quiet.onCanplay(unheard);
quiet.offCanplay(unheard);
quiet.onCanplay(() => {
  print('quiet ready ' + quiet.duration.toFixed(1));
  quiet.destroy();
  finished();
});
quiet.src = server + '/beep.wav';
