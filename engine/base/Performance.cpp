/*
 * Measures the time since start() as fractional milliseconds, going through whole nanoseconds:
 * 1,500,000 ns reads as 1.5.
 */
#include "engine/base/Performance.h"

#include "os/foundation/Clock.h"

namespace ostrel {

void Performance::start()
{
    m_origin = foundation::clock().now();
    m_started = true;
}

double Performance::now() const
{
    if (!m_started)
        return 0;
    const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(foundation::clock().now() - m_origin);
    return static_cast<double>(elapsed.count()) / 1000000.0;
}

} // namespace ostrel
