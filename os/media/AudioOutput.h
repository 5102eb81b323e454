#pragma once

#include <cstdint>
#include <memory>

namespace media {

// Streams 16-bit PCM to a sound device of its own through OpenAL: a device
// and context that belong to this output alone, made current only on the
// calling thread for the length of each call (the thread-local context
// extension), so the context that other code made current for the process
// is never changed.
//
// Thread: one thread at a time; any thread.
class AudioOutput {
public:
    // Opens the default device for sound of 1 or 2 channels at the rate.
    // Null (with a system-log line saying why) when there is no device or the
    // thread-local context extension is missing: the caller then plays
    // without sound.
    [[nodiscard]] static std::unique_ptr<AudioOutput> open(int channels, int sampleRate);
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    int channels() const { return m_channels; }
    int sampleRate() const { return m_sampleRate; }

    // Buffers that may be queued now (played buffers are reclaimed first).
    int freeBuffers();
    // Buffers there are, queued or free.
    int bufferCount() const;
    // Queues `frames` frames of interleaved samples behind what is queued.
    // False when no buffer is free.
    bool queue(const int16_t* samples, int64_t frames);
    // Plays what is queued, and restarts a source that ran dry. Nothing
    // when nothing is queued.
    void play();
    // Holds playback where it is; play() goes on from there.
    void pause();
    // Stops and drops everything queued.
    void flush();
    // 0..1.
    void setGain(float gain);

    struct Device;

private:
    explicit AudioOutput(std::unique_ptr<Device> device, int channels, int sampleRate);

    std::unique_ptr<Device> m_device;
    int m_channels = 0;
    int m_sampleRate = 0;
};

} // namespace media
