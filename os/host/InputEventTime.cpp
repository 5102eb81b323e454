/*
 * Finds when an X11 mouse event happened, on the process clock, rather than when it was read. SDL
 * queues the system events that windowSystemInputTime unpacks only once receiveWindowSystemEvents
 * has enabled them. ServerEventClock then maps the stamp, carrying its offset and unwrapped count
 * from call to call, so events must be mapped in order.
 */
#include "os/host/InputEventTime.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include <algorithm>

namespace host {

using std::chrono::steady_clock;

steady_clock::time_point ServerEventClock::map(uint32_t serverMs, steady_clock::time_point readAt)
{
    // The difference of two 32-bit times read as signed carries the count
    // across a wrap.
    if (m_known)
        m_serverMs += static_cast<int32_t>(serverMs - m_lastServerMs);
    else
        m_serverMs = serverMs;
    m_lastServerMs = serverMs;
    const steady_clock::duration server = std::chrono::milliseconds(m_serverMs);
    const steady_clock::duration wait = readAt.time_since_epoch() - (server + m_offset);
    // A negative wait means this read was quicker than any behind the offset, so the offset
    // shrinks: with offset 1000 ms, stamp 500 and read at 1480, the wait is -20 and the offset
    // becomes 980.
    if (!m_known || wait < steady_clock::duration::zero() || wait > kLongestWait) {
        m_offset = readAt.time_since_epoch() - server;
        m_known = true;
    }
    // The cap at readAt is applied last, so it wins over the earlier result.
    const steady_clock::time_point mapped = std::min(readAt, std::max(m_lastMapped, steady_clock::time_point(server + m_offset)));
    m_lastMapped = mapped;
    return mapped;
}

std::optional<WindowSystemInputTime> windowSystemInputTime(const SDL_Event& event)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    if (event.type != SDL_SYSWMEVENT || !event.syswm.msg || event.syswm.msg->subsystem != SDL_SYSWM_X11)
        return std::nullopt;
    const XEvent& x = event.syswm.msg->msg.x11.event;
    switch (x.type) {
    case ButtonPress:
    case ButtonRelease:
        // Buttons 4 to 7 are the wheel's, which SDL makes wheel events of.
        if (x.xbutton.button >= 4 && x.xbutton.button <= 7)
            return std::nullopt;
        return WindowSystemInputTime { x.type == ButtonPress ? uint32_t(SDL_MOUSEBUTTONDOWN) : uint32_t(SDL_MOUSEBUTTONUP),
            static_cast<uint32_t>(x.xbutton.time) };
    case MotionNotify:
        return WindowSystemInputTime { SDL_MOUSEMOTION, static_cast<uint32_t>(x.xmotion.time) };
    default:
        break;
    }
#else
    (void)event;
#endif
    return std::nullopt;
}

void receiveWindowSystemEvents()
{
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

} // namespace host
