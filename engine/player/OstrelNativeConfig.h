#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ostrel {

// How the host app wants the engine run. The facade turns most fields into
// runtime options when the game starts; the rest steer the facade and the
// player directly.
struct OstrelNativeConfig {
    // Shows the FPS board once the game has started.
    bool showFPS = true;
    // "fps.logTime".
    int32_t fpsLogTime = 30;
    // "nativeRender" is "NO" when set, "YES" otherwise.
    bool disableNativeRender = false;
    // "nativeGLBatch" "YES" or "NO".
    bool enableGLBatch = false;
    // Deletes the game cache before the start.
    bool clearCache = false;
    // Seconds; "loadingTimeout" gets the milliseconds.
    uint64_t loadingTimeout = 0;
    // "transparent" "1" or "0".
    bool transparentGameView = false;
    // "preloadPath"; none (the host set no value at all) stores nothing, an
    // empty text is stored as it is unless the host set the option itself,
    // which then stays.
    std::optional<std::string> preloadPath = std::string();
    // Lets the game view cover the screen's cut-out.
    bool useCutout = false;
};

} // namespace ostrel
