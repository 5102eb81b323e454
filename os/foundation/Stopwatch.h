#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace foundation {

// Time that has run on the process clock while the stopwatch ran, so that a
// countdown or an elapsed-time display keeps real time however late the
// ticks that read it come (a busy main loop skips missed timer beats).
// Made stopped at zero. Not thread-safe: one thread owns it.
class Stopwatch {
public:
    using Duration = std::chrono::steady_clock::duration;
    using TimePoint = std::chrono::steady_clock::time_point;

    // Clears the elapsed time and runs from `since` (now unless told; a
    // moment in the past counts the time since then).
    void restart(TimePoint since);
    void restart();
    // Holds the elapsed time; nothing unless running.
    void suspend();
    // Goes on from the elapsed time held; nothing while running.
    void resume();
    // Stops at zero.
    void reset();

    bool isRunning() const { return m_runningSince.has_value(); }
    // Never negative.
    Duration elapsed() const;
    // How many beats of `period` a clock started with the stopwatch has
    // given, its first beat at once: ⌊elapsed / period⌋ + 1. Zero for a
    // period that is not positive.
    uint64_t beats(Duration period) const;

private:
    Duration m_held {};
    std::optional<TimePoint> m_runningSince;
};

} // namespace foundation
