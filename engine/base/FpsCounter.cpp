/*
 * Measures a frame rate from the time between ticks. Each tick splits the clock's time into
 * seconds and microseconds and passes them to the update, which adds up frames and time until a
 * second is full. The rate then stays the same until the next full second.
 */
#include "engine/base/FpsCounter.h"

#include "os/foundation/Clock.h"

#include <chrono>

namespace ostrel {
namespace {

constexpr int64_t kMicrosPerSecond = 1000000;

int roundedFps(float fps)
{
    return static_cast<int>(fps + 0.5f);
}

} // namespace

void FpsCounter::reset()
{
    *this = FpsCounter();
}

bool FpsCounter::tick()
{
    using namespace std::chrono;
    const int64_t micros = duration_cast<microseconds>(foundation::clock().wallNow().time_since_epoch()).count();
    int64_t seconds = micros / kMicrosPerSecond;
    int64_t rest = micros % kMicrosPerSecond;
    // Division truncates towards zero, so a time before the epoch leaves a negative rest: -250000
    // becomes second -1 and 750000 microseconds.
    if (rest < 0) {
        rest += kMicrosPerSecond;
        --seconds;
    }
    return update(seconds, rest);
}

bool FpsCounter::update(int64_t seconds, int64_t microseconds)
{
    const int64_t now = seconds * kMicrosPerSecond + microseconds;
    if (!m_lastMicros) {
        m_lastMicros = now;
        return false;
    }
    ++m_frames;
    m_accumulatedMicros += now - *m_lastMicros;
    m_lastMicros = now;
    // Work out the rate only once whole seconds have accumulated.
    if (m_accumulatedMicros < kMicrosPerSecond)
        return false;
    const int oldFps = roundedFps(m_fps);
    // Dividing by the real elapsed time keeps a long interval accurate: 30 frames in 1.2 seconds
    // give 25.
    m_fps = static_cast<float>(m_frames / timevalToSeconds(0, m_accumulatedMicros));
    m_frames = 0;
    m_accumulatedMicros = 0;
    return roundedFps(m_fps) != oldFps;
}

int FpsCounter::fps() const
{
    return roundedFps(m_fps);
}

double timevalToSeconds(int64_t seconds, int64_t microseconds)
{
    return static_cast<double>(seconds) + static_cast<double>(microseconds) * 0.000001;
}

} // namespace ostrel
