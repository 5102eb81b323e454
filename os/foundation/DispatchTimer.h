#pragma once

#include "os/foundation/RunLoop.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace foundation {

// A repeating clock in the manner of a dispatch source timer: made
// suspended; resume() starts it with its first tick at once and then one
// tick every interval on the process clock (a test's manual clock drives
// it); suspend() holds it and a later resume() goes on with the beat it
// kept, ticking at once when that beat passed meanwhile; cancel() ends it
// for good. Ticks run on the given run loop (the main queue unless told).
// Beats missed while the loop was busy are skipped, not fired in a burst.
// Releasing the last reference cancels it. Any thread; the handler runs on
// the loop's thread without any lock of the timer held, so it may suspend
// or cancel its own timer.
class DispatchTimer : public std::enable_shared_from_this<DispatchTimer> {
public:
    using Handler = std::function<void()>;
    enum class State { Suspended, Running, Cancelled };

    static std::shared_ptr<DispatchTimer> create(std::chrono::nanoseconds interval, Handler handler,
        RunLoop& loop = RunLoop::main());
    ~DispatchTimer();
    DispatchTimer(const DispatchTimer&) = delete;
    DispatchTimer& operator=(const DispatchTimer&) = delete;

    // Starts or continues the ticks; nothing once cancelled or running.
    void resume();
    // Holds the ticks; nothing unless running.
    void suspend();
    // Ends the timer for good and releases its handler after any tick that
    // is running.
    void cancel();

    State state() const;

private:
    DispatchTimer(std::chrono::nanoseconds interval, Handler handler, RunLoop& loop);
    void scheduleLocked();
    void tick(uint64_t generation);

    const std::chrono::nanoseconds m_interval;
    RunLoop& m_loop;
    mutable std::mutex m_mutex;
    Handler m_handler;
    State m_state = State::Suspended;
    // Renewed by every suspend and cancel, so that a tick scheduled before
    // them never runs.
    uint64_t m_generation = 0;
    std::optional<std::chrono::steady_clock::time_point> m_nextFire;
};

} // namespace foundation
