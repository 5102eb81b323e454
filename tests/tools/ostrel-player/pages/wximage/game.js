// A mini-game that loads a picture of its own package by the three ways a
// game names it ("images/sprite.png", "./images/…", "/images/…"), and one
// that climbs out of the package, printing each as "game: ..." lines; then
// draws the picture over the whole screen canvas and asks to exit.

const print = (text) => console.log('game: ' + text);
const screen = wx.createCanvas();
const context = screen.getContext('2d');
context.fillStyle = '#000000';
context.fillRect(0, 0, screen.width, screen.height);

const names = ['images/sprite.png', './images/sprite.png', '/images/sprite.png', '../outside.png'];
let pending = names.length;
let loaded = null;
names.forEach((name) => {
  const image = wx.createImage();
  image.onload = () => {
    print(name + ' loaded ' + image.width + 'x' + image.height);
    loaded = loaded || image;
    finished();
  };
  image.onerror = () => {
    print(name + ' failed');
    finished();
  };
  image.src = name;
});

function finished() {
  if (--pending > 0)
    return;
  if (loaded)
    context.drawImage(loaded, 0, 0, screen.width, screen.height);
  // Exits once the picture has been on the screen for a few frames.
  const nextFrame = typeof requestAnimationFrame === 'function' ? requestAnimationFrame : (f) => setTimeout(f, 16);
  let frames = 0;
  const tick = () => {
    if (++frames < 10) {
      nextFrame(tick);
      return;
    }
    print('done');
    wx.exitMiniProgram({});
  };
  nextFrame(tick);
}
