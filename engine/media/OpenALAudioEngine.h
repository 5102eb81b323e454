#pragma once

#include "engine/media/AudioDevice.h"
#include "engine/media/AudioEngine.h"

#include <AL/al.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace ostrel {

class AudioClip;
class AudioVoice;
class NativeAudio;
class OstrelAudioEngineSessionHandler;

// The runtime's audio engine on OpenAL. Sounds are decoded on the main thread
// by tasks that the frame update runs; each clip is decoded once per engine
// and shared by every voice of the same path. At most kSourceCount voices
// sound at once. The engine follows the audio session: an interruption pauses
// all sound and its end resumes it.
//
// Created by the media system at the runtime's start, deleted
// with it. Thread: main thread; the voices' stream threads touch no engine
// field.
class OpenALAudioEngine final : public AudioEngine {
public:
    static constexpr int kSourceCount = 24;

    // `runtimeMode` is the option "runtime.mode" (0, 1 or 2). Without a
    // device nothing ever plays; loads still decode and report.
    OpenALAudioEngine(int runtimeMode, std::unique_ptr<AudioDevice> device);
    ~OpenALAudioEngine() override;
    OpenALAudioEngine(const OpenALAudioEngine&) = delete;
    OpenALAudioEngine& operator=(const OpenALAudioEngine&) = delete;

    // AudioEngine: the frame update, and the runtime's pause and resume
    // (pauseAll, resumeAll).
    void update(float dt) override;
    void pause() override { pauseAll(); }
    void resume() override { resumeAll(); }
    // Where the interruption events go ("AudioInterruptionBegin" and
    // "AudioInterruptionEnd"); without a sink they are dropped.
    void setGlobalEventSink(GlobalEventSink sink) override { m_globalEvents = std::move(sink); }

    // A new stopped voice with volume 1 whose events go to `listener`. The
    // caller owns it and ends it with destroyVoice before freeing it.
    [[nodiscard]] std::unique_ptr<AudioVoice> createVoice(NativeAudio* listener);
    // Releases the voice and forgets it; the caller then frees it.
    void destroyVoice(AudioVoice* voice);
    // The clip of a path (relative paths are in the bundle's resources), made
    // and queued for decoding on first use; the voice waits for the result.
    // Null without a voice. The engine keeps the clip.
    AudioClip* loadClip(const std::string& path, AudioVoice* voice);
    // Starts a voice; `resume` restarts a voice that the engine paused.
    void play(AudioVoice* voice, bool resume);
    // Stops a voice, keeping its position; with `keepForResume` it stays in
    // the active set to be restarted by resumeAll.
    void stopVoice(AudioVoice* voice, bool keepForResume);

    void pauseAll();
    void resumeAll();
    // An audio-session interruption began (true) or ended (false).
    void onInterruption(bool began);
    // The engine object and one voice object per voice, in bytes.
    [[nodiscard]] size_t memoryUsage() const;

    // Queues a task for the next frame update. Any thread.
    void postToMainThread(std::function<void()> task);
    // Hands a source's table entry back.
    void freeSource(ALuint source);

    [[nodiscard]] bool isPaused() const { return m_paused; }
    [[nodiscard]] bool isInterrupted() const { return m_interrupted; }
    [[nodiscard]] int runtimeMode() const { return m_runtimeMode; }
    [[nodiscard]] bool hasDevice() const { return m_device != nullptr; }
    [[nodiscard]] AudioDevice* device() const { return m_device.get(); }
    [[nodiscard]] int sourceCount() const { return m_sourceCount; }
    [[nodiscard]] size_t activeCount() const { return m_active.size(); }
    [[nodiscard]] size_t clipCount() const { return m_clips.size(); }
    [[nodiscard]] bool hasVoice(const AudioVoice* voice) const;
    // The clip of a path as loadClip resolves it, or null when never loaded.
    [[nodiscard]] AudioClip* findClip(const std::string& path) const;
    // The path as the clip map keys it: absolute paths as they are, others
    // inside the bundle's resource folder.
    [[nodiscard]] static std::string absolutePath(const std::string& path);
    // Stores PCM in an OpenAL buffer: in place through the static-buffer
    // extension when OpenAL has it, otherwise by copying. Returns whether the
    // block must be kept alive with the buffer.
    bool attachPcm(ALuint buffer, ALenum format, const void* data, int64_t size, int sampleRate);
    // Makes the engine's context current (the decoder needs it while the
    // engine is paused); nothing without a context.
    void makeContextCurrent();
    // Whether a playing streamed voice has played buffers that its stream
    // thread has not refilled yet. A caller that renders a loopback device by
    // hand waits for this to clear, as the pace of a real device allows.
    [[nodiscard]] bool isStreamRefillPending();

private:
    struct SourceEntry {
        ALuint id = 0;
        bool inUse = false;
    };
    struct PendingEvent {
        AudioVoice* voice;
        uint32_t voiceId;
        int event;
    };

    void sendInterruptionEvent(std::string_view command);

    void generateSources();
    void runPostedTasks();
    [[nodiscard]] bool takeSource(AudioVoice* voice);
    void setUpAudioSession();
    void deliver(const std::vector<PendingEvent>& events);

    int m_runtimeMode;
    bool m_paused = false;
    bool m_pauseEventsPending = false;
    bool m_interrupted = false;
    GlobalEventSink m_globalEvents;
    std::mutex m_tasksMutex;
    std::vector<std::function<void()>> m_tasks;
    std::array<SourceEntry, kSourceCount> m_sources {};
    int m_sourceCount = 0;
    bool m_sourceZeroSeen = false;
    // The device outlives every OpenAL object below it (members are destroyed
    // in reverse order, and the destructor deletes sources and clips first).
    std::unique_ptr<AudioDevice> m_device;
    std::map<std::string, std::unique_ptr<AudioClip>> m_clips;
    // Every voice of this engine, and those playing, waiting to play or held
    // by a pause of the engine.
    std::unordered_set<AudioVoice*> m_voices;
    std::unordered_set<AudioVoice*> m_active;
    using BufferDataStatic = void (*)(ALuint, ALenum, ALvoid*, ALsizei, ALsizei);
    BufferDataStatic m_bufferDataStatic = nullptr;
    std::unique_ptr<OstrelAudioEngineSessionHandler> m_sessionHandler;
    uint32_t m_nextClipId = 1;
};

// Logs and consumes a pending OpenAL error as "AP:<site> alError 0x<code>";
// `site` tells the call sites apart. Any thread.
void probeALError(int site);

} // namespace ostrel
