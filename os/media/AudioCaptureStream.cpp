/*
 * Turns elapsed clock time into a count of due microphone frames; m_taken counts those read or
 * skipped since start().
 */
#include "os/media/AudioCaptureStream.h"

#include "os/foundation/Clock.h"
#include "os/media/Microphone.h"

#include <algorithm>

namespace media {

void AudioCaptureStream::start()
{
    if (m_running)
        return;
    m_running = true;
    m_start = foundation::clock().now();
    m_taken = 0;
}

void AudioCaptureStream::stop()
{
    m_running = false;
}

int64_t AudioCaptureStream::framesDue() const
{
    if (!m_running)
        return 0;
    const auto elapsed = foundation::clock().now() - m_start;
    const int64_t passed = elapsed / kFrameDuration;
    return std::max<int64_t>(0, passed - m_taken);
}

bool AudioCaptureStream::readFrame(int16_t* out)
{
    int64_t due = framesDue();
    if (due <= 0)
        return false;
    // With 25 frames due, 15 are counted as taken without being read, leaving 10, of which this
    // call reads one.
    if (due > kMaxBacklog) {
        m_taken += due - kMaxBacklog;
        due = kMaxBacklog;
    }
    Microphone::source()->read(out, kFrameSamples, kSampleRate, 1);
    ++m_taken;
    return true;
}

} // namespace media
