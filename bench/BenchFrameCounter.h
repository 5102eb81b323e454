#pragma once

// The script the frame-rate benchmarks add to the pages they serve: it counts
// the page's animation frames and prints "bench: first frame" at the first,
// then "bench: N frames in T ms" once a second.

namespace bench {

// Loaded before the page's own scripts.
inline constexpr const char* kFrameCounterScript = R"js((function () {
  var frames = 0, start = 0;
  function count(now) {
    requestAnimationFrame(count);
    if (!start) {
      start = now;
      console.log("bench: first frame");
      return;
    }
    ++frames;
    if (now - start >= 1000) {
      console.log("bench: " + frames + " frames in " + (now - start).toFixed(1) + " ms");
      frames = 0;
      start = now;
    }
  }
  requestAnimationFrame(count);
})();
)js";

} // namespace bench
