// Logs each touch the game receives, phase and point, so that a run's log
// shows where the player's fingers (and the touch tools' presses) landed:
// "demo: touchstart 120,48".
(function () {
  "use strict";
  var canvas = document.getElementById("stage") || document.createElement("canvas");
  ["touchstart", "touchmove", "touchend", "touchcancel"].forEach(function (type) {
    canvas.addEventListener(type, function (event) {
      var touches = (event && event.changedTouches) || [];
      for (var i = 0; i < touches.length; i++)
        console.log("demo: " + type + " " + Math.round(touches[i].clientX) + "," + Math.round(touches[i].clientY));
    });
  });
})();
