#pragma once

#include "engine/media/ALBuffer.h"

#include <AL/al.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace media {
class AudioDecoder;
}

namespace ostrel {

class AudioVoice;
class OpenALAudioEngine;

// One decoded sound file, shared by every voice that plays the same path and
// kept for the life of its engine. Sounds of up to kMaxMemoryPcmBytes of PCM
// are decoded whole into an OpenAL buffer; longer ones keep their first three
// stream buffers of PCM here and are streamed from the file by each voice.
//
// Owned by its engine (the clip map). Thread: main thread only; a voice
// copies what its stream thread needs before starting it.
class AudioClip {
public:
    enum State : int32_t { kStateCreated = 0, kStateDecoding = 1, kStateReady = 2, kStateFailed = 3 };
    // The largest PCM size held in memory; one byte more streams.
    static constexpr int64_t kMaxMemoryPcmBytes = 1048576;
    static constexpr int kStreamBufferCount = 3;

    AudioClip(OpenALAudioEngine& engine, std::string path, uint32_t id);
    // Frees the PCM and deletes the OpenAL buffer; the engine's context must
    // be current.
    ~AudioClip();
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    // Decodes the file (a task the engine posts; main thread), then posts
    // notifyLoaded unless one is posted already.
    void decode();
    // Queue a voice for starting, or for the load result. Once the clip is
    // decoded the result is posted for the next frame.
    void addPlayWaiter(AudioVoice* voice);
    void addLoadWaiter(AudioVoice* voice);
    // Forgets the voice in both waiter lists.
    void removeWaiter(AudioVoice* voice);
    // Starts the play waiters (when ready) and reports the load result to the
    // load waiters' listeners.
    void notifyLoaded();

    [[nodiscard]] const std::string& path() const { return m_path; }
    [[nodiscard]] uint32_t id() const { return m_id; }
    [[nodiscard]] State state() const { return m_state; }
    [[nodiscard]] bool isDecoded() const { return m_decoded; }
    [[nodiscard]] bool isStreamed() const { return m_streamed; }
    [[nodiscard]] ALenum format() const { return m_format; }
    [[nodiscard]] int channels() const { return m_channels; }
    [[nodiscard]] int sampleRate() const { return m_sampleRate; }
    [[nodiscard]] int bytesPerFrame() const { return m_bytesPerFrame; }
    [[nodiscard]] int64_t pcmSize() const { return m_pcmSize; }
    [[nodiscard]] float duration() const { return m_duration; }
    [[nodiscard]] ALuint buffer() const { return m_buffer.id(); }
    [[nodiscard]] int framesPerStreamBuffer() const { return m_framesPerStreamBuffer; }
    [[nodiscard]] int bytesPerStreamBuffer() const { return m_bytesPerStreamBuffer; }
    [[nodiscard]] const std::vector<uint8_t>& streamBuffer(int index) const { return m_streamBuffers[index]; }
    [[nodiscard]] int streamBufferBytes(int index) const { return m_streamBufferBytes[index]; }

private:
    [[nodiscard]] bool decodeFile();
    [[nodiscard]] bool loadIntoMemory(media::AudioDecoder& decoder);
    [[nodiscard]] bool loadStreamBuffers(media::AudioDecoder& decoder);
    void addWaiter(std::vector<AudioVoice*>& list, AudioVoice* voice, const char* invalidStateMessage);
    void postNotification();

    OpenALAudioEngine& m_engine;
    std::string m_path;
    uint32_t m_id;
    State m_state = kStateCreated;
    bool m_decoded = false;
    bool m_notificationPosted = false;
    bool m_streamed = false;
    ALenum m_format = AL_FORMAT_MONO16;
    int m_channels = 0;
    int m_sampleRate = 0;
    int m_bytesPerFrame = 0;
    // 64 bits, so that a long file can never look small enough for memory.
    int64_t m_pcmSize = 0;
    float m_duration = 0;
    // In-memory form. The PCM block is kept only where OpenAL plays it in
    // place (the static-buffer extension); otherwise it is copied and freed.
    std::vector<uint8_t> m_pcm;
    ALBuffer m_buffer;
    // Streamed form.
    int m_framesPerStreamBuffer = 0;
    int m_bytesPerStreamBuffer = 0;
    std::array<std::vector<uint8_t>, kStreamBufferCount> m_streamBuffers;
    std::array<int, kStreamBufferCount> m_streamBufferBytes {};
    std::vector<AudioVoice*> m_playWaiters;
    std::vector<AudioVoice*> m_loadWaiters;
};

} // namespace ostrel
