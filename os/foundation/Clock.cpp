/*
 * Gives the process one replaceable time source: readers go through an atomic pointer, and while
 * it is null they get the real clock.
 */
#include "os/foundation/Clock.h"

namespace foundation {
namespace {

std::atomic<Clock*>& installedClock()
{
    static std::atomic<Clock*> installed { nullptr };
    return installed;
}

} // namespace

std::chrono::steady_clock::time_point RealClock::now() const
{
    return std::chrono::steady_clock::now();
}

std::chrono::system_clock::time_point RealClock::wallNow() const
{
    return std::chrono::system_clock::now();
}

ManualClock::ManualClock()
    : ManualClock(std::chrono::steady_clock::now(), std::chrono::system_clock::now())
{
}

ManualClock::ManualClock(std::chrono::steady_clock::time_point start, std::chrono::system_clock::time_point wallStart)
    : m_start(start)
    , m_wallStart(wallStart)
{
}

std::chrono::steady_clock::time_point ManualClock::now() const
{
    return m_start + std::chrono::nanoseconds(m_elapsed.load());
}

std::chrono::system_clock::time_point ManualClock::wallNow() const
{
    auto elapsed = std::chrono::nanoseconds(m_elapsed.load());
    // The system clock may tick more coarsely than a nanosecond, so the cast can drop a remainder.
    // It converts the whole sum, so many small steps do not add up rounding losses.
    return m_wallStart + std::chrono::duration_cast<std::chrono::system_clock::duration>(elapsed);
}

void ManualClock::advance(std::chrono::nanoseconds step)
{
    if (step.count() > 0)
        m_elapsed.fetch_add(step.count());
}

Clock& clock()
{
    static RealClock realClock;
    // Loaded once, so that a setClock between the test and the use cannot bring in a null.
    Clock* installed = installedClock().load();
    return installed ? *installed : realClock;
}

void setClock(Clock* clock)
{
    installedClock().store(clock);
}

} // namespace foundation
