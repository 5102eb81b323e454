#pragma once

#include "engine/script/ScriptObject.h"
#include "engine/script/ScriptRefs.h"

#include <cstdint>
#include <memory>
#include <string>

namespace ostrel {

class AudioVoice;
class OpenALAudioEngine;
class ResourceCache;

// The native side of the script class "NativeAudio": one sound that a script
// loads from a file path and plays, pauses, stops and seeks. It keeps the
// script-visible state (playing, loaded, autoplay, loop, a position and a
// volume waiting for the next play) and reports what happens by calling the
// methods of the event table on the script's callback object.
//
// Each load makes a new voice of the runtime's audio engine, owned here. The
// engine reports the load result, the end and time updates through
// onPlayerEvent during its frame update.
//
// Thread: main thread only.
class NativeAudio final : public ScriptObject {
public:
    enum Event : int {
        kEventCanplay = 0,
        kEventEnd = 1,
        kEventError = 2,
        kEventTimeUpdate = 3,
        kEventPlay = 4,
        kEventPause = 5,
        kEventStop = 6,
        kEventWaiting = 7,
        kEventSeeking = 8,
        kEventSeeked = 9,
    };
    // The callback method of each event number.
    static const char* eventName(int event);

    // `engine` is the runtime's audio engine (null when it has none that
    // plays voices: nothing then loads or plays) and `cache` its resource
    // cache (null without a network). Both outlive the scripts that use the
    // sound; neither is owned.
    NativeAudio(OpenALAudioEngine* engine, ResourceCache* cache);
    // destroy(), then lets go of the callback object. Calls no script.
    ~NativeAudio() override;

    // Starts loading the file at `path` (absolute, or relative to the bundle's
    // resources) into a new voice; the result arrives as "onCanplay" or
    // "onError" in a later frame.
    void load(const std::string& path);
    void play();
    void pause();
    void stop();
    // Drops the callback object and the voice; later calls find no voice.
    void destroy();
    // The script's own download of the file failed: marks the sound failed
    // and reports "onError".
    void onLoadError();
    // Null (or no object) clears it. The object is protected while held.
    void setCallbackObject(ScriptObject* object);
    // Counts requests for time updates: +1 for true, -1 for false.
    void setTimeCallback(bool on);
    void setCurrentTime(float seconds);
    void setVolume(float volume);

    // An event of the engine (or of this object's own operations) for a
    // voice; events of a voice other than the current one are ignored.
    void onPlayerEvent(AudioVoice* voice, int event);

    [[nodiscard]] float duration() const;
    [[nodiscard]] float currentTime() const;
    [[nodiscard]] float volume() const;
    [[nodiscard]] bool autoplay() const { return m_autoplay; }
    void setAutoplay(bool on) { m_autoplay = on; }
    [[nodiscard]] bool loop() const { return m_loop; }
    void setLoop(bool on) { m_loop = on; }
    [[nodiscard]] bool isPaused() const { return !m_playing; }
    [[nodiscard]] int32_t loadState() const { return m_loadState; }
    [[nodiscard]] AudioVoice* voice() const { return m_voice.get(); }
    [[nodiscard]] ScriptObject* callbackObject() const { return m_callback.get(); }

private:
    [[nodiscard]] std::string filePathFor(const std::string& path, int runtimeMode) const;
    void startPlayback();
    void report(int event) { onPlayerEvent(m_voice.get(), event); }
    void destroyVoice();

    OpenALAudioEngine* m_engine = nullptr;
    ResourceCache* m_cache = nullptr;
    ScriptRef<ScriptObject> m_callback;
    std::unique_ptr<AudioVoice> m_voice;
    bool m_playPending = false;
    bool m_autoplay = false;
    bool m_loop = false;
    bool m_playing = false;
    int32_t m_loadState = 0; // 0 not loaded, 2 loaded, 3 failed
    float m_pendingPosition = 0;
    float m_volume = -1; // below 0: not set
    int32_t m_timeUpdateRequests = 0;
};

} // namespace ostrel
