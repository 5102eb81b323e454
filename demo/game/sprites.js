// The demo's sprites: small pictures drawn once with canvas shapes into
// offscreen canvases, then stamped with drawImage every frame.
(function () {
  "use strict";

  function makeSprite(width, height, paint) {
    var canvas = document.createElement("canvas");
    canvas.width = width;
    canvas.height = height;
    var context = canvas.getContext("2d");
    paint(context, width, height);
    return { image: canvas, width: width, height: height };
  }

  // A round yellow bird with an eye, a beak and a wing.
  function paintBird(c, w, h) {
    var body = c.createRadialGradient(w * 0.4, h * 0.35, 2, w / 2, h / 2, w / 2);
    body.addColorStop(0, "#fff59d");
    body.addColorStop(1, "#f9a825");
    c.fillStyle = body;
    c.beginPath();
    c.arc(w / 2, h / 2, w / 2 - 2, 0, Math.PI * 2, false);
    c.fill();
    c.fillStyle = "#ef6c00";
    c.beginPath();
    c.moveTo(w - 6, h / 2 - 5);
    c.lineTo(w, h / 2);
    c.lineTo(w - 6, h / 2 + 5);
    c.closePath();
    c.fill();
    c.fillStyle = "#ffffff";
    c.beginPath();
    c.arc(w * 0.66, h * 0.38, 6, 0, Math.PI * 2, false);
    c.fill();
    c.fillStyle = "#212121";
    c.beginPath();
    c.arc(w * 0.7, h * 0.38, 3, 0, Math.PI * 2, false);
    c.fill();
    c.fillStyle = "#fbc02d";
    c.beginPath();
    c.moveTo(w * 0.2, h * 0.55);
    c.lineTo(w * 0.5, h * 0.55);
    c.lineTo(w * 0.3, h * 0.8);
    c.closePath();
    c.fill();
  }

  // A five-pointed star, the thing the bird collects.
  function paintStar(c, w, h) {
    var cx = w / 2, cy = h / 2, outer = w / 2 - 1, inner = outer * 0.45;
    c.beginPath();
    for (var i = 0; i < 10; i++) {
      var r = i % 2 === 0 ? outer : inner;
      var a = -Math.PI / 2 + i * Math.PI / 5;
      var x = cx + Math.cos(a) * r, y = cy + Math.sin(a) * r;
      if (i === 0)
        c.moveTo(x, y);
      else
        c.lineTo(x, y);
    }
    c.closePath();
    var fill = c.createLinearGradient(0, 0, 0, h);
    fill.addColorStop(0, "#ffee58");
    fill.addColorStop(1, "#ff8f00");
    c.fillStyle = fill;
    c.fill();
    c.strokeStyle = "#e65100";
    c.lineWidth = 2;
    c.stroke();
  }

  // A white cloud of three circles; the game draws it slightly transparent.
  function paintCloud(c, w, h) {
    c.fillStyle = "#f7fbff";
    c.beginPath();
    c.arc(w * 0.3, h * 0.6, h * 0.35, 0, Math.PI * 2, false);
    c.fill();
    c.beginPath();
    c.arc(w * 0.55, h * 0.45, h * 0.42, 0, Math.PI * 2, false);
    c.fill();
    c.beginPath();
    c.arc(w * 0.75, h * 0.62, h * 0.3, 0, Math.PI * 2, false);
    c.fill();
    c.fillRect(w * 0.3, h * 0.6, w * 0.45, h * 0.32);
  }

  window.demoSprites = {
    make: function () {
      return {
        bird: makeSprite(48, 48, paintBird),
        star: makeSprite(32, 32, paintStar),
        cloud: makeSprite(120, 60, paintCloud)
      };
    }
  };
})();
