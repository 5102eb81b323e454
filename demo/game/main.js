// The demo game: a bird flies over hills under a gradient sky and collects
// stars; a tap or click makes it flap upwards with a chirp. Title and score
// are canvas text in Chinese and English; a WebGL canvas with a textured quad
// is drawn into the scene.
(function () {
  "use strict";
  // The display-list scene (displaylist.js) has the screen instead.
  if (window.demoDisplayListActive)
    return;

  var canvas = document.getElementById("stage") || document.createElement("canvas");
  var width = window.innerWidth || 640;
  var height = window.innerHeight || 480;
  canvas.width = width;
  canvas.height = height;
  var ctx = canvas.getContext("2d");
  var sprites = window.demoSprites.make();
  // The WebGL canvas is made before the first frame, while the stage canvas
  // already has its 2D context.
  var quad = window.demoQuad.make(64);

  // The heart is a PNG served next to the page (made by
  // demo/tools/make-heart-png.py); it shows once it has loaded.
  var heart = new Image();
  var heartReady = false;
  var heartShown = false;
  heart.onload = function () { heartReady = true; };
  heart.onerror = function () { console.warn("demo: heart.png did not load"); };
  heart.src = "heart.png";

  // Each flap chirps: flap.wav (made by demo/tools/make-flap-wav.py) plays
  // from its start, also when the previous chirp is still sounding.
  var flapSound = new Audio("flap.wav");
  flapSound.addEventListener("error", function () { console.warn("demo: flap.wav did not load"); });
  flapSound.addEventListener("ended", function () { console.log("demo: flap sound played"); });

  var bird = { x: width * 0.25, y: height * 0.5, vy: 0 };
  var stars = [];
  var clouds = [];
  var score = 0;
  var frame = 0;
  var flapText = 0;

  for (var i = 0; i < 4; i++)
    stars.push({ x: width * (0.45 + i * 0.16), y: height * (0.42 + 0.06 * (i % 3)), phase: i });
  for (var j = 0; j < 3; j++)
    clouds.push({ x: width * (0.1 + j * 0.35), y: height * (0.2 + 0.08 * j), speed: 0.3 + j * 0.15 });

  function flap() {
    flapSound.currentTime = 0;
    flapSound.play();
    bird.vy = -5;
    flapText = 30;
  }
  // A finger flaps on touchstart and cancels the touch, so that its tap
  // makes no click; a desktop's mouse click flaps through "click".
  canvas.addEventListener("touchstart", function (event) {
    flap();
    event.preventDefault();
  });
  canvas.addEventListener("click", flap);

  function drawSky() {
    var sky = ctx.createLinearGradient(0, 0, 0, height);
    sky.addColorStop(0, "#1e3c8c");
    sky.addColorStop(0.6, "#64b4f0");
    sky.addColorStop(1, "#ffd28c");
    ctx.fillStyle = sky;
    ctx.fillRect(0, 0, width, height);

    var sun = ctx.createRadialGradient(width * 0.82, height * 0.7, 4, width * 0.82, height * 0.7, height * 0.18);
    sun.addColorStop(0, "rgba(255, 250, 200, 1)");
    sun.addColorStop(1, "rgba(255, 180, 80, 0)");
    ctx.fillStyle = sun;
    ctx.fillRect(width * 0.82 - height * 0.18, height * 0.52, height * 0.36, height * 0.36);
  }

  function drawHills() {
    ctx.fillStyle = "#2e7d32";
    ctx.beginPath();
    ctx.moveTo(0, height);
    for (var x = 0; x < width + 16; x += 16) {
      var at = Math.min(x, width);
      ctx.lineTo(at, height * 0.86 + Math.sin((at + frame * 2) / 60) * height * 0.03);
    }
    ctx.lineTo(width, height);
    ctx.closePath();
    ctx.fill();
  }

  function drawText() {
    ctx.textAlign = "center";
    ctx.textBaseline = "top";
    var titleSize = Math.max(18, Math.round(height * 0.09));
    ctx.font = "bold " + titleSize + "px sans-serif";
    ctx.fillStyle = "rgba(0, 0, 0, 0.4)";
    ctx.fillText("Ostrel 演示 Demo", width / 2 + 2, height * 0.05 + 2);
    ctx.fillStyle = "#ffffff";
    ctx.fillText("Ostrel 演示 Demo", width / 2, height * 0.05);

    var small = Math.max(12, Math.round(height * 0.045));
    ctx.font = small + "px sans-serif";
    ctx.fillStyle = "#fff59d";
    ctx.fillText("点击屏幕让小鸟飞 · Tap to flap", width / 2, height * 0.05 + titleSize * 1.25);

    ctx.textAlign = "left";
    ctx.font = "bold " + small + "px sans-serif";
    ctx.fillStyle = "#ffffff";
    ctx.fillText("得分 Score: " + score, 12, height - small * 1.6);
    if (flapText > 0) {
      ctx.fillStyle = "#ffeb3b";
      ctx.fillText("飞! Flap!", bird.x + 30, bird.y - 30);
    }
  }

  function update() {
    frame += 1;
    if (flapText > 0)
      flapText -= 1;
    // The bird bobs gently on its own and falls after a flap.
    bird.vy += 0.25;
    bird.y += bird.vy;
    var rest = height * 0.5 + Math.sin(frame / 20) * height * 0.08;
    if (bird.y > rest) {
      bird.y = rest;
      bird.vy = 0;
    }
    if (bird.y < 30)
      bird.y = 30;
    for (var k = 0; k < clouds.length; k++) {
      clouds[k].x -= clouds[k].speed;
      if (clouds[k].x < -sprites.cloud.width)
        clouds[k].x = width;
    }
    for (var s = 0; s < stars.length; s++) {
      var star = stars[s];
      star.x -= 2;
      var dx = star.x - bird.x, dy = star.y - bird.y;
      if (dx * dx + dy * dy < 36 * 36) {
        score += 10;
        star.x = width + 40;
        star.y = height * (0.38 + Math.random() * 0.2);
      } else if (star.x < -40) {
        star.x = width + 40;
      }
    }
  }

  function draw() {
    drawSky();
    ctx.globalAlpha = 0.9;
    for (var k = 0; k < clouds.length; k++)
      ctx.drawImage(sprites.cloud.image, clouds[k].x, clouds[k].y);
    ctx.globalAlpha = 1;
    drawHills();
    for (var s = 0; s < stars.length; s++) {
      var star = stars[s];
      var bob = Math.sin(frame / 10 + star.phase) * 4;
      ctx.drawImage(sprites.star.image, star.x - 16, star.y - 16 + bob);
    }
    ctx.drawImage(sprites.bird.image, bird.x - 24, bird.y - 24, 48, 48);
    if (quad)
      ctx.drawImage(quad.canvas, 12, 64);
    if (heartReady) {
      for (var h = 0; h < 3; h++)
        ctx.drawImage(heart, width - 36 - h * 30, 10, 26, 26);
      // Said once: from this frame on the whole scene is on the screen.
      if (!heartShown) {
        heartShown = true;
        console.log("demo: hearts shown");
      }
    }
    drawText();
  }

  function onFrame() {
    update();
    draw();
    window.requestAnimationFrame(onFrame);
  }

  console.log("demo: started, " + width + "x" + height);
  draw();
  window.requestAnimationFrame(onFrame);
})();
