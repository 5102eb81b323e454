/*
 * Counts screen refreshes down and runs a callback when the count reaches zero. Adding a link
 * hands a shared reference to the DisplayRefresh, which calls refresh until invalidate clears
 * m_valid. A link can be added once; pausing freezes its countdown.
 */
#include "os/host/DisplayLink.h"

#include "os/host/DisplayRefresh.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace host {

std::shared_ptr<DisplayLink> DisplayLink::create(Callback target)
{
    return std::shared_ptr<DisplayLink>(new DisplayLink(std::move(target)));
}

DisplayLink::DisplayLink(Callback target)
    : m_callback(std::move(target))
{
}

bool DisplayLink::addToRunLoop(DisplayRefresh& refresh)
{
    if (!m_valid || m_added)
        return false;
    m_added = true;
    m_refreshesUntilFire = 1;
    refresh.add(shared_from_this());
    return true;
}

bool DisplayLink::addToRunLoop()
{
    return addToRunLoop(DisplayRefresh::main());
}

void DisplayLink::invalidate()
{
    m_valid = false;
    // While firing, the running call owns the callback and drops it after.
    if (!m_firing)
        m_callback = nullptr;
}

bool DisplayLink::setFrameInterval(int interval)
{
    if (interval < 1)
        return false;
    m_frameInterval = interval;
    m_preferredFramesPerSecond = 0;
    // A shorter interval takes effect at once, while a longer one waits for the next firing.
    m_refreshesUntilFire = std::min(m_refreshesUntilFire, interval);
    return true;
}

bool DisplayLink::setPreferredFramesPerSecond(int framesPerSecond)
{
    if (framesPerSecond < 0)
        return false;
    int interval = 1;
    // Halves round up: 24 gives 60 / 24 = 2.5, so 3 refreshes; 25 gives 2.4, so 2.
    if (framesPerSecond > 0 && framesPerSecond < kMaximumFramesPerSecond)
        interval = std::max(1, static_cast<int>(std::lround(double(kMaximumFramesPerSecond) / framesPerSecond)));
    if (!setFrameInterval(interval))
        return false;
    m_preferredFramesPerSecond = framesPerSecond;
    return true;
}

void DisplayLink::refresh(TimePoint timestamp)
{
    if (!m_valid || m_paused || --m_refreshesUntilFire > 0)
        return;
    // Restarted before the callback, so an interval set inside it applies to the new countdown.
    m_refreshesUntilFire = m_frameInterval;
    m_timestamp = timestamp;
    if (!m_callback)
        return;
    m_firing = true;
    m_callback(*this);
    m_firing = false;
    if (!m_valid)
        m_callback = nullptr;
}

} // namespace host
