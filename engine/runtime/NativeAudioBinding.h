#pragma once

namespace ostrel {

class ScriptClass;

// The script class "NativeAudio" over the engine's NativeAudio: scripts
// construct it with new (no arguments) and call "load", "play", "pause",
// "stop", "destroy", "onLoadError", "setCallbackObject" and
// "onSetTimeCallback"; properties "duration", "currentTime", "volume",
// "autoplay", "loop", "paused" and "buffered" (always 0). Every function
// returns undefined. Main thread only.
extern const ScriptClass kNativeAudioClass;

} // namespace ostrel
