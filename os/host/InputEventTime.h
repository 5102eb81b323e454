#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

union SDL_Event;

namespace host {

// Maps the times a window system stamps its input events with (milliseconds
// on the server's own clock, wrapping at 32 bits) onto the process clock.
// The host reads events in passes; an event read at once was read when it
// happened, so the smallest gap seen between a pass and the server's time of
// an event it read gives the offset between the two clocks. An event that
// waited in the queue while the game was busy (the release of a click whose
// press the game handled slowly) then keeps the moment it happened.
//
// Thread: main thread.
class ServerEventClock {
public:
    // The process-clock time of an event the server stamped `serverMs`,
    // read by the pass that began at `readAt`: never after `readAt`, never
    // before a time given earlier.
    std::chrono::steady_clock::time_point map(uint32_t serverMs, std::chrono::steady_clock::time_point readAt);

    // A wait longer than this is taken for clocks that parted (a server
    // restarted, a suspended machine), and the offset is measured afresh.
    static constexpr std::chrono::seconds kLongestWait { 30 };

private:
    bool m_known = false;
    uint32_t m_lastServerMs = 0;
    // The server's time without its wraps, in milliseconds.
    int64_t m_serverMs = 0;
    // Process time minus server time at the quickest read seen.
    std::chrono::steady_clock::duration m_offset {};
    std::chrono::steady_clock::time_point m_lastMapped {};
};

// The window system's own time of the mouse event behind an SDL system
// event (SDL_SYSWMEVENT, on X11): the SDL event type it becomes and the
// server's time. Nothing for other events and other window systems.
struct WindowSystemInputTime {
    uint32_t sdlType = 0;
    uint32_t serverMs = 0;
};
std::optional<WindowSystemInputTime> windowSystemInputTime(const SDL_Event& event);

// Asks SDL to hand on the window system's own events, which carry the times
// windowSystemInputTime reads. SDL video must be up.
void receiveWindowSystemEvents();

} // namespace host
