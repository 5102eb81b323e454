#pragma once

#include "engine/media/AudioEngine.h"

#include <functional>
#include <memory>

namespace ostrel {

class NativeContext;

// Holder of the runtime's audio engine: makes it on its first start and
// deletes it with itself; forwards the frame update, pause and resume to it.
// Without an audio engine every operation does nothing.
//
// Owned by the runtime context from its start to its stop. Main thread only.
class MediaSystem {
public:
    // Makes the audio engine for a runtime; null when none can be made. The
    // audio service installs it; without one the media system has no engine.
    using AudioEngineFactory = std::function<std::unique_ptr<AudioEngine>(NativeContext& context)>;
    // Installs the factory (an empty function removes it). Main thread.
    static void setAudioEngineFactory(AudioEngineFactory factory);

    // The context must outlive the media system.
    explicit MediaSystem(NativeContext& context);
    virtual ~MediaSystem();
    MediaSystem(const MediaSystem&) = delete;
    MediaSystem& operator=(const MediaSystem&) = delete;

    // Makes the audio engine on the first call. Returns true.
    virtual bool start();

    // The audio engine, or null. No ownership passes.
    [[nodiscard]] AudioEngine* getAudioEngine() const { return m_audioEngine.get(); }
    void update(float dt);
    void pause();
    void resume();

private:
    NativeContext& m_context;
    std::unique_ptr<AudioEngine> m_audioEngine;
    bool m_started = false;
};

} // namespace ostrel
