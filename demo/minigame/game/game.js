// Our mini-game: draws on the screen canvas, keeps a launch counter in
// storage, writes and reads a file, answers touches and the life cycle, and
// loads its second stage as a subpackage. It prints what it sees with
// console.log as "game: ..." lines.

const info = wx.getSystemInfoSync();
console.log('game: started ' + typeof info + ' ' + (GameGlobal === globalThis));

const screen = wx.createCanvas();
const context = screen.getContext('2d');
context.fillStyle = '#ff0000';
context.fillRect(0, 0, screen.width, screen.height);

const runs = Number(wx.getStorageSync('runs') || 0) + 1;
wx.setStorageSync('runs', runs);
console.log('game: runs ' + runs);

const fsm = wx.getFileSystemManager();
const notePath = wx.env.USER_DATA_PATH + '/note.txt';
try {
  fsm.writeFileSync(notePath, 'hello ' + runs, 'utf8');
  console.log('game: file ' + fsm.readFileSync(notePath, 'utf8'));
} catch (error) {
  console.log('game: file failed ' + error.message);
}

wx.onTouchStart((event) => console.log('game: touch ' + event.changedTouches.length));
wx.onHide(() => console.log('game: hide'));
wx.onShow(() => console.log('game: show'));

const launch = wx.getLaunchOptionsSync();
if (launch.subpackage) {
  const task = wx.loadSubpackage({
    name: launch.subpackage,
    success: () => console.log('game: subpackage ok'),
    fail: (result) => console.log('game: subpackage ' + result.errMsg),
  });
  task.onProgressUpdate((p) => console.log('game: progress ' + p.progress));
}

let frames = 0;
function frame() {
  frames += 1;
  if (frames === 30)
    console.log('game: frames ' + frames);
  if (launch.exitAfter && frames === launch.exitAfter) {
    wx.exitMiniProgram({ success: (result) => console.log('game: ' + result.errMsg) });
    return;
  }
  requestAnimationFrame(frame);
}
requestAnimationFrame(frame);
