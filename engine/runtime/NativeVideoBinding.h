#pragma once

namespace ostrel {

class ScriptClass;

// The script class "NativeVideo" over the engine's NativeVideo: scripts
// construct it with new (no arguments) and call "load", "play", "pause",
// "addEventListener" (type, listener) and "removeEventListener" (type,
// listener); properties "width" and "height" (32-bit integers), "volume" and
// "currentTime" (numbers; NaN is written as 0), "duration" (read only) and
// "src" (text, null until set). Every function returns undefined. Main thread
// only.
extern const ScriptClass kNativeVideoClass;

} // namespace ostrel
