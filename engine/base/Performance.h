#pragma once

#include <chrono>

namespace ostrel {

// The runtime's performance clock: milliseconds since the game started, on
// the process's monotonic clock. Main thread.
class Performance {
public:
    Performance() = default;

    // Sets the origin to now.
    void start();

    // Milliseconds since the origin, with sub-millisecond precision; 0 before
    // start().
    [[nodiscard]] double now() const;

private:
    std::chrono::steady_clock::time_point m_origin;
    bool m_started = false;
};

} // namespace ostrel
