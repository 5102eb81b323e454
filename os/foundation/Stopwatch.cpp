/*
 * Keeps elapsed time as a held sum plus, while m_runningSince is set, the span from that moment to
 * now.
 */
#include "os/foundation/Stopwatch.h"

#include "os/foundation/Clock.h"

#include <algorithm>

namespace foundation {

void Stopwatch::restart(TimePoint since)
{
    m_held = {};
    m_runningSince = since;
}

void Stopwatch::restart()
{
    restart(clock().now());
}

void Stopwatch::suspend()
{
    if (!m_runningSince)
        return;
    // Must precede the reset, since elapsed() counts the running span only while m_runningSince is
    // set.
    m_held = elapsed();
    m_runningSince.reset();
}

void Stopwatch::resume()
{
    if (!m_runningSince)
        m_runningSince = clock().now();
}

void Stopwatch::reset()
{
    m_held = {};
    m_runningSince.reset();
}

Stopwatch::Duration Stopwatch::elapsed() const
{
    Duration total = m_held;
    // A start still in the future adds zero.
    if (m_runningSince)
        total += std::max(Duration {}, clock().now() - *m_runningSince);
    return total;
}

uint64_t Stopwatch::beats(Duration period) const
{
    if (period <= Duration {})
        return 0;
    // With a period of 1 s, 2.5 s elapsed gives 2 + 1 = 3.
    return static_cast<uint64_t>(elapsed() / period) + 1;
}

} // namespace foundation
