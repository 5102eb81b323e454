// The demo game's entry script. For now it reports that it runs and counts
// its frames through the console; drawing comes with the canvas.
(function () {
  "use strict";

  var frames = 0;
  var started = Date.now();

  console.log("demo: script loaded, " + (window.innerWidth || 0) + "x" + (window.innerHeight || 0));

  function onFrame() {
    frames += 1;
    if (frames % 60 === 0) {
      var seconds = (Date.now() - started) / 1000;
      console.log("demo: " + frames + " frames in " + seconds.toFixed(1) + " s");
    }
    window.requestAnimationFrame(onFrame);
  }

  if (typeof window.requestAnimationFrame === "function") {
    window.requestAnimationFrame(onFrame);
  } else {
    console.warn("demo: no requestAnimationFrame");
  }
})();
