#pragma once

#include <chrono>
#include <cstdint>

namespace media {

// The microphone as a stream of 20 ms frames of 48 kHz mono 16-bit samples,
// paced by the process clock: every 20 ms that pass after start() make one
// frame due, read from Microphone::source() when it is taken. A reader that
// falls behind (a busy main thread) takes the frames it owes, up to
// kMaxBacklog; older ones are skipped as a sound card drops what nobody
// read.
//
// Thread: main thread.
class AudioCaptureStream {
public:
    static constexpr int kSampleRate = 48000;
    static constexpr int kFrameSamples = 960;
    static constexpr std::chrono::milliseconds kFrameDuration { 20 };
    static constexpr int64_t kMaxBacklog = 10;

    void start();
    void stop();
    bool isRunning() const { return m_running; }

    // Frames due now and not yet taken.
    int64_t framesDue() const;
    // Takes the oldest due frame into `out` (kFrameSamples samples); false
    // when none is due or the stream is stopped.
    bool readFrame(int16_t* out);

private:
    bool m_running = false;
    std::chrono::steady_clock::time_point m_start;
    int64_t m_taken = 0;
};

} // namespace media
