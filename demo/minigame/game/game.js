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

let ticks = 0;
let ticksAtTouch = null;
wx.onTouchStart((event) => {
  const since = ticksAtTouch === null ? '' : ' ticks ' + (ticks - ticksAtTouch);
  ticksAtTouch = ticks;
  console.log('game: touch ' + event.changedTouches.length + since);
});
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

if (launch.fps)
  wx.setPreferredFramesPerSecond(launch.fps);
if (launch.probe)
  console.log('game: line height ' + (wx.getTextLineHeight({ fontSize: 20, text: 'Ag' }) > 0));

// A WebGL canvas drawn into the screen canvas every frame: green first, blue
// from the 40th frame on.
const world = launch.webgl ? wx.createCanvas() : null;
const gl = world ? world.getContext('webgl') : null;
if (world)
  console.log('game: webgl ' + (gl !== null));

function drawWorld() {
  if (!gl)
    return;
  if (frames < 40)
    gl.clearColor(0, 1, 0, 1);
  else
    gl.clearColor(0, 0, 1, 1);
  gl.clear(gl.COLOR_BUFFER_BIT);
  context.drawImage(world, 0, 0, screen.width, screen.height);
}

let frames = 0;
function frame() {
  frames += 1;
  ticks += 1;
  drawWorld();
  if (frames === 30)
    console.log('game: frames ' + frames);
  if (launch.exitAfter && frames === launch.exitAfter) {
    wx.exitMiniProgram({ success: (result) => console.log('game: ' + result.errMsg) });
    return;
  }
  requestAnimationFrame(frame);
}
requestAnimationFrame(frame);
