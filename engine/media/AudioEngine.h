#pragma once

#include <functional>
#include <string_view>

namespace ostrel {

// What the runtime drives of the audio engine: one update per frame and the
// pause and resume of the game. The audio service implements it.
class AudioEngine {
public:
    // Sends a global event ("AudioInterruptionBegin", …) to the game's
    // scripts; `data` is JSON text or empty.
    using GlobalEventSink = std::function<void(std::string_view command, std::string_view data)>;

    virtual ~AudioEngine() = default;
    // `dt` is the frame delta in seconds.
    virtual void update(float dt) = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    // The runtime hands every engine its way to the game's global events
    // once it has made it; an engine that sends none ignores it.
    virtual void setGlobalEventSink(GlobalEventSink) {}
};

} // namespace ostrel
