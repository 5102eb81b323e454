#pragma once

#include "engine/media/ALBuffer.h"

#include <AL/al.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace media {
class AudioDecoder;
}

namespace ostrel {

class AudioClip;
class NativeAudio;
class OpenALAudioEngine;

// One playback of a clip on one OpenAL source. A clip held in memory plays
// its buffer; a streamed clip plays three small buffers that the voice's own
// stream thread refills from the file while the voice is started.
//
// Created by OpenALAudioEngine::createVoice, owned by its NativeAudio, ended
// with OpenALAudioEngine::destroyVoice before it is freed. Thread: main
// thread, except the stream thread, which shares only the atomics below, the
// wait condition and the source's buffer queue.
class AudioVoice {
public:
    AudioVoice(OpenALAudioEngine* engine, NativeAudio* listener, uint32_t id);
    // Halts the voice (joining its stream thread); the engine must have
    // released it already when it still exists.
    ~AudioVoice();
    AudioVoice(const AudioVoice&) = delete;
    AudioVoice& operator=(const AudioVoice&) = delete;

    // Configures and starts the source (the voice has a source and a ready
    // clip). False, with the failure logged, when it cannot start.
    [[nodiscard]] bool start();
    // Halts the voice and hands its source back to the engine.
    void releaseSource();
    // Stops the stream thread and the source, leaves the clip's waiter lists
    // and unbinds the clip. Nothing when already stopped.
    void halt();
    // releaseSource, halt, and deletes the stream buffers.
    void release();
    // The position in seconds.
    [[nodiscard]] float currentTime();
    // Moves to `seconds` (negative is 0). True when applied at once; false
    // when stored for the next start or clamped to the end.
    bool seek(float seconds);
    // True once a started voice's source has stopped (the position returns to
    // 0), or when the voice has no source.
    [[nodiscard]] bool isFinished();

    // Engine-side state, read and written by OpenALAudioEngine and NativeAudio.
    [[nodiscard]] OpenALAudioEngine* engine() const { return m_engine; }
    void detachEngine() { m_engine = nullptr; }
    [[nodiscard]] AudioClip* clip() const { return m_clip; }
    void setClip(AudioClip* clip) { m_clip = clip; }
    [[nodiscard]] NativeAudio* listener() const { return m_listener; }
    [[nodiscard]] const std::string& path() const { return m_path; }
    void setPath(std::string path) { m_path = std::move(path); }
    [[nodiscard]] uint32_t id() const { return m_id; }
    [[nodiscard]] float volume() const { return m_volume; }
    // Stores the volume and applies it to a started voice's source at once.
    void setVolume(float volume);
    [[nodiscard]] ALuint source() const { return m_source; }
    void setSource(ALuint source) { m_source = source; }
    [[nodiscard]] bool isStopped() const { return m_stopped.load(); }
    void setStopped(bool stopped) { m_stopped.store(stopped); }
    [[nodiscard]] bool isStarted() const { return m_started; }
    [[nodiscard]] bool isStreaming() const { return m_streaming; }
    // Whether the stream thread runs: it refills the source until the file
    // ends or the voice halts.
    [[nodiscard]] bool isStreamThreadRunning() const { return m_streamThread && !m_streamThreadFinished.load(); }
    [[nodiscard]] bool isPausedByEngine() const { return m_pausedByEngine; }
    void setPausedByEngine(bool paused) { m_pausedByEngine = paused; }
    void setPositionPending() { m_positionPending.store(true); }
    void setPosition(float seconds) { m_position.store(seconds); }
    // Takes the time-update flag that the stream thread sets.
    [[nodiscard]] bool takeTimeUpdateDue() { return m_timeUpdateDue.exchange(false); }

private:
    // What the stream thread needs of the clip, copied when it starts so the
    // thread never reads the clip itself.
    struct StreamParams {
        std::string path;
        ALuint source = 0;
        ALenum format = 0;
        int channels = 0;
        int sampleRate = 0;
        int bytesPerFrame = 0;
        int framesPerBuffer = 0;
        float duration = 0;
    };

    // Fills the three buffers from the clip's first stream buffers (unless a
    // position is pending); `startFrame` receives the file frame where the
    // stream thread goes on, or -1 when the thread must seek and fill itself.
    [[nodiscard]] bool prepareStreamed(int64_t& startFrame);
    [[nodiscard]] bool startMemory();
    // Stores PCM in stream buffer `index`; a failing buffer is replaced by a
    // new one and tried once more.
    [[nodiscard]] bool fillBuffer(int index, ALenum format, const void* data, int bytes, int sampleRate, int site);
    void launchStreamThread(int64_t startFrame);
    void streamThread(StreamParams params, int64_t startFrame);
    [[nodiscard]] bool primeStream(const StreamParams& params, media::AudioDecoder& decoder, std::vector<int16_t>& pcm);
    [[nodiscard]] bool refillOne(const StreamParams& params, media::AudioDecoder& decoder, std::vector<int16_t>& pcm);
    void stopStreamThread();

    OpenALAudioEngine* m_engine;
    AudioClip* m_clip = nullptr;
    NativeAudio* m_listener;
    std::string m_path;
    uint32_t m_id;
    float m_volume = 1.0f;
    ALuint m_source = 0;
    bool m_started = false;
    bool m_pausedByEngine = false;
    bool m_streaming = false;
    bool m_streamBuffersCreated = false;
    // Shared with the stream thread: each is written by one side and polled
    // by the other.
    std::atomic<bool> m_stopped { true };
    std::atomic<bool> m_positionPending { false };
    std::atomic<bool> m_timeUpdateDue { false };
    std::atomic<bool> m_streamThreadFinished { false };
    std::atomic<float> m_position { 0.0f };
    // The stream thread's view of the last position it reported.
    float m_reportedPosition = 0;
    std::array<ALBuffer, 3> m_streamBuffers;
    std::unique_ptr<std::thread> m_streamThread;
    std::mutex m_waitMutex;
    std::condition_variable m_wait;
    std::mutex m_startMutex;
};

} // namespace ostrel
