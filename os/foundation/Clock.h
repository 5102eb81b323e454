#pragma once

#include <atomic>
#include <chrono>

namespace foundation {

// The time source of the run loop, the queues' timers and animations. Code
// that schedules work reads time through clock() so that tests can install a
// ManualClock and step time by hand.
class Clock {
public:
    virtual ~Clock() = default;

    // Monotonic time, for ordering and measuring; callable from any thread.
    virtual std::chrono::steady_clock::time_point now() const = 0;
    // Calendar time, for dates shown or sent; callable from any thread.
    virtual std::chrono::system_clock::time_point wallNow() const = 0;
};

// The machine's clocks.
class RealClock final : public Clock {
public:
    std::chrono::steady_clock::time_point now() const override;
    std::chrono::system_clock::time_point wallNow() const override;
};

// A clock that stands still until advance() moves it. Both readings start
// where the real clocks are when it is made (or where the caller says) and
// always move together.
class ManualClock final : public Clock {
public:
    ManualClock();
    ManualClock(std::chrono::steady_clock::time_point start, std::chrono::system_clock::time_point wallStart);

    std::chrono::steady_clock::time_point now() const override;
    std::chrono::system_clock::time_point wallNow() const override;

    // Moves both readings forward; callable from any thread. Negative steps are
    // ignored so that time never runs backwards. Work that becomes due runs on
    // the run loop's next turn.
    void advance(std::chrono::nanoseconds step);

private:
    std::chrono::steady_clock::time_point m_start;
    std::chrono::system_clock::time_point m_wallStart;
    std::atomic<std::chrono::nanoseconds::rep> m_elapsed { 0 };
};

// The process-wide clock: the real one unless a test installed another.
Clock& clock();

// Installs a clock for the whole process; nullptr restores the real one. The
// caller keeps ownership and must keep the clock alive while it is installed.
// Install before scheduling work: times already scheduled were read from the
// previous clock.
void setClock(Clock* clock);

} // namespace foundation
