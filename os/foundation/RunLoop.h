#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace foundation {

class RunLoop;

// Whether a timer fires once or keeps firing at its interval.
enum class TimerRepeat { Once, Repeating };

// A timer scheduled on a run loop. The run loop keeps it while it is valid;
// the handle returned by scheduleTimer is only needed to invalidate it.
class Timer : public std::enable_shared_from_this<Timer> {
public:
    using Callback = std::function<void(Timer&)>;

    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    // Stops the timer for good: it never fires again and its callback (with
    // what it captured) is released, after the current call when the callback
    // invalidates its own timer. Callable from any thread, any number of times.
    void invalidate();
    // False once invalidated, and after a one-shot timer has fired.
    bool isValid() const;
    // Moves the next firing to `date` on the process clock (the past fires
    // on the loop's next turn); a repeating timer then goes on at its
    // interval from there. time_point::max() parks it until the date is set
    // again. Callable from the timer's own callback; nothing once invalid.
    // Any thread, while the timer's loop lives.
    void setFireDate(std::chrono::steady_clock::time_point date);

private:
    friend class RunLoop;
    Timer(std::chrono::nanoseconds interval, TimerRepeat repeat, Callback callback);
    // Calls the callback unless invalidated; true when it ran.
    bool fire();

    uint64_t epoch() const;

    const std::chrono::nanoseconds m_interval;
    const TimerRepeat m_repeat;
    mutable std::mutex m_mutex;
    // The loop the timer is scheduled on, and the count of its fire-date
    // changes: a schedule entry of an older count is stale and dropped.
    RunLoop* m_loop = nullptr;
    uint64_t m_epoch = 0;
    bool m_valid = true;
    bool m_firing = false;
    Callback m_callback;
};

// A thread's loop of work: blocks posted to it (in order), delayed blocks and
// timers (in order of their fire time on the process clock). The main thread's
// loop is the main queue that everything touching scripts, GL, views and SDK
// state runs on.
//
// Blocks and timer callbacks must not throw. They run without any lock of the
// loop held, so they may post, schedule, invalidate or run a nested loop.
class RunLoop {
public:
    using Block = std::function<void()>;
    using Duration = std::chrono::nanoseconds;

    // A loop bound to the thread that creates it.
    RunLoop();
    // Invalidates the timers still scheduled and drops pending blocks unrun.
    ~RunLoop();
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // The main thread's loop, which lives as long as the process. It is bound
    // to the process's initial thread until bindToCurrentThread says otherwise.
    static RunLoop& main();
    // True on the thread the main loop is bound to. Any thread.
    static bool isMainThread();
    // Makes the calling thread the one that runs this loop.
    void bindToCurrentThread();

    // Runs the block on a later turn of the loop, after the blocks posted
    // before it. Any thread; wakes the loop when it is waiting.
    void post(Block block);
    // Runs the block on the first turn after the delay has passed on the
    // process clock. Any thread.
    void postAfter(Duration delay, Block block);
    // Fires the callback after each interval (once, or until invalidated). A
    // repeating timer is rescheduled from its planned time; beats missed while
    // the loop was busy are skipped, not fired in a burst. Intervals shorter
    // than 0.1 ms are raised to it. Any thread.
    std::shared_ptr<Timer> scheduleTimer(Duration interval, TimerRepeat repeat, Timer::Callback callback);

    // One turn, on the loop's thread: waits up to maxWait (real time) for work,
    // then runs the blocks posted before the turn began and the delayed blocks
    // and timers due at that moment. Work they post runs on a later turn.
    // Returns true when a block or timer ran.
    bool runOnce(std::chrono::milliseconds maxWait);
    // Runs turns until done() is true or the timeout (real time) has passed;
    // returns done()'s last answer. On the loop's thread.
    bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);
    // Runs turns until stop(). On the loop's thread.
    void run();
    // Ends run() after its current turn. A stop asked for while run() is not
    // running ends the next turn's wait, so the next run() returns after one
    // turn and the next runOnce() does not wait. Any thread.
    void stop();

private:
    friend class Timer;
    struct Scheduled {
        Block block;
        std::shared_ptr<Timer> timer;
        uint64_t epoch = 0;
    };
    using ScheduleKey = std::pair<std::chrono::steady_clock::time_point, uint64_t>;
    struct Turn {
        std::deque<Block> blocks;
        std::deque<std::pair<ScheduleKey, Scheduled>> due;
        bool stopped = false;
    };

    Turn takeTurn(std::chrono::milliseconds maxWait);
    bool runTurn(Turn& turn);
    bool hasReadyWorkLocked(std::chrono::steady_clock::time_point now) const;
    void waitLocked(std::unique_lock<std::mutex>& lock, std::chrono::steady_clock::time_point realDeadline);
    bool runScheduled(const ScheduleKey& key, Scheduled& scheduled);
    void schedule(std::chrono::steady_clock::time_point fireTime, Scheduled scheduled);

    std::atomic<long> m_threadId;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Block> m_queue;
    std::map<ScheduleKey, Scheduled> m_schedule;
    uint64_t m_nextSequence = 0;
    bool m_stopRequested = false;
};

// The main queue's dispatch: RunLoop::main().post / postAfter. Any thread.
void dispatchMainAsync(RunLoop::Block block);
void dispatchMainAfter(RunLoop::Duration delay, RunLoop::Block block);

} // namespace foundation
