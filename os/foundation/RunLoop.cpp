#include "os/foundation/RunLoop.h"

#include "os/foundation/Clock.h"
#include "os/foundation/Thread.h"

#include <algorithm>
#include <unistd.h>

namespace foundation {
namespace {

using std::chrono::steady_clock;

constexpr RunLoop::Duration kMinimumTimerInterval = std::chrono::microseconds(100);
// run() waits this long per turn at most; stop() and post() wake it earlier.
constexpr std::chrono::milliseconds kRunTurnWait = std::chrono::hours(1);
// runUntil polls its predicate at least this often, since what it waits for
// may change on another thread without posting to the loop.
constexpr std::chrono::milliseconds kRunUntilPoll = std::chrono::milliseconds(10);

long callingThreadId()
{
    thread_local const long id = currentThreadId();
    return id;
}

// The first fire time after now on the timer's beat that started at planned.
steady_clock::time_point nextBeat(steady_clock::time_point planned, RunLoop::Duration interval,
    steady_clock::time_point now)
{
    if (planned + interval > now) // the common case: the loop kept up
        return planned + interval;
    auto missed = (now - planned) / interval;
    return planned + interval * (missed + 1);
}

} // namespace

Timer::Timer(std::chrono::nanoseconds interval, TimerRepeat repeat, Callback callback)
    : m_interval(interval)
    , m_repeat(repeat)
    , m_callback(std::move(callback))
{
}

void Timer::invalidate()
{
    Callback released;
    {
        std::lock_guard lock(m_mutex);
        m_valid = false;
        // While firing, the running call owns the callback and drops it after.
        if (!m_firing)
            released = std::move(m_callback);
    }
    // The callback's captures are destroyed here, outside the lock.
}

bool Timer::isValid() const
{
    std::lock_guard lock(m_mutex);
    return m_valid;
}

uint64_t Timer::epoch() const
{
    std::lock_guard lock(m_mutex);
    return m_epoch;
}

void Timer::setFireDate(std::chrono::steady_clock::time_point date)
{
    RunLoop* loop = nullptr;
    uint64_t epoch = 0;
    {
        std::lock_guard lock(m_mutex);
        if (!m_valid || !m_loop)
            return;
        loop = m_loop;
        epoch = ++m_epoch;
    }
    // A parked timer keeps no entry: only a later date wakes it.
    if (date == std::chrono::steady_clock::time_point::max())
        return;
    loop->schedule(date, { nullptr, shared_from_this(), epoch });
}

bool Timer::fire()
{
    Callback callback;
    {
        std::lock_guard lock(m_mutex);
        if (!m_valid || !m_callback)
            return false;
        callback = std::move(m_callback);
        m_firing = true;
    }
    callback(*this);
    std::lock_guard lock(m_mutex);
    m_firing = false;
    if (m_valid)
        m_callback = std::move(callback);
    return true;
}

RunLoop::RunLoop()
    : m_threadId(callingThreadId())
{
}

RunLoop::~RunLoop()
{
    for (auto& [key, scheduled] : m_schedule) {
        if (scheduled.timer)
            scheduled.timer->invalidate();
    }
}

RunLoop& RunLoop::main()
{
    // Leaked on purpose: other threads may post to the main loop while static
    // objects are destroyed at exit.
    static RunLoop* mainLoop = [] {
        auto* loop = new RunLoop;
        // On Linux the process's initial thread has the process id as its id.
        loop->m_threadId = static_cast<long>(::getpid());
        return loop;
    }();
    return *mainLoop;
}

bool RunLoop::isMainThread()
{
    return main().m_threadId.load() == callingThreadId();
}

void RunLoop::bindToCurrentThread()
{
    m_threadId = callingThreadId();
}

void RunLoop::post(Block block)
{
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(block));
    }
    m_wake.notify_one();
}

void RunLoop::postAfter(Duration delay, Block block)
{
    schedule(clock().now() + std::max(delay, Duration::zero()), { std::move(block), nullptr });
}

std::shared_ptr<Timer> RunLoop::scheduleTimer(Duration interval, TimerRepeat repeat, Timer::Callback callback)
{
    interval = std::max(interval, kMinimumTimerInterval);
    std::shared_ptr<Timer> timer(new Timer(interval, repeat, std::move(callback)));
    timer->m_loop = this;
    schedule(clock().now() + interval, { nullptr, timer, 0 });
    return timer;
}

void RunLoop::schedule(steady_clock::time_point fireTime, Scheduled scheduled)
{
    {
        std::lock_guard lock(m_mutex);
        m_schedule.emplace(ScheduleKey { fireTime, m_nextSequence++ }, std::move(scheduled));
    }
    m_wake.notify_one();
}

bool RunLoop::runOnce(std::chrono::milliseconds maxWait)
{
    Turn turn = takeTurn(maxWait);
    return runTurn(turn);
}

bool RunLoop::runTurn(Turn& turn)
{
    bool ran = false;
    for (auto& block : turn.blocks) {
        block();
        ran = true;
    }
    for (auto& [key, scheduled] : turn.due)
        ran = runScheduled(key, scheduled) || ran;
    return ran;
}

RunLoop::Turn RunLoop::takeTurn(std::chrono::milliseconds maxWait)
{
    Turn turn;
    std::unique_lock lock(m_mutex);
    if (m_stopRequested) {
        m_stopRequested = false;
        turn.stopped = true;
    } else {
        waitLocked(lock, steady_clock::now() + maxWait);
        turn.stopped = std::exchange(m_stopRequested, false);
    }
    turn.blocks.swap(m_queue);
    auto now = clock().now();
    while (!m_schedule.empty() && m_schedule.begin()->first.first <= now) {
        auto node = m_schedule.extract(m_schedule.begin());
        turn.due.emplace_back(node.key(), std::move(node.mapped()));
    }
    return turn;
}

bool RunLoop::hasReadyWorkLocked(steady_clock::time_point now) const
{
    return !m_queue.empty() || (!m_schedule.empty() && m_schedule.begin()->first.first <= now);
}

void RunLoop::waitLocked(std::unique_lock<std::mutex>& lock, steady_clock::time_point realDeadline)
{
    for (;;) {
        auto now = clock().now();
        if (m_stopRequested || hasReadyWorkLocked(now))
            return;
        auto realNow = steady_clock::now();
        if (realNow >= realDeadline)
            return;
        auto wakeAt = realDeadline;
        // The next fire time is on the process clock; wait that long in real
        // time. A manual clock does not move while we wait, so the turn simply
        // ends at the deadline.
        if (!m_schedule.empty()) {
            auto untilFire = m_schedule.begin()->first.first - now;
            if (untilFire < realDeadline - realNow)
                wakeAt = realNow + untilFire;
        }
        m_wake.wait_until(lock, wakeAt);
    }
}

bool RunLoop::runScheduled(const ScheduleKey& key, Scheduled& scheduled)
{
    if (scheduled.block) {
        scheduled.block();
        return true;
    }
    Timer& timer = *scheduled.timer;
    // An entry made before the timer's fire date last changed is stale.
    if (scheduled.epoch != timer.epoch())
        return false;
    if (!timer.fire())
        return false;
    if (timer.m_repeat == TimerRepeat::Once) {
        // A one-shot timer given a new date in its own callback fires again
        // then.
        if (scheduled.epoch == timer.epoch())
            timer.invalidate();
    } else if (timer.isValid() && scheduled.epoch == timer.epoch())
        schedule(nextBeat(key.first, timer.m_interval, clock().now()), std::move(scheduled));
    return true;
}

bool RunLoop::runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    auto deadline = steady_clock::now() + timeout;
    while (!done()) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - steady_clock::now());
        if (left <= std::chrono::milliseconds::zero())
            return false;
        runOnce(std::min(left, kRunUntilPoll));
    }
    return true;
}

void RunLoop::run()
{
    for (;;) {
        Turn turn = takeTurn(kRunTurnWait);
        runTurn(turn);
        if (turn.stopped)
            return;
    }
}

void RunLoop::stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopRequested = true;
    }
    m_wake.notify_one();
}

void dispatchMainAsync(RunLoop::Block block)
{
    RunLoop::main().post(std::move(block));
}

void dispatchMainAfter(RunLoop::Duration delay, RunLoop::Block block)
{
    RunLoop::main().postAfter(delay, std::move(block));
}

} // namespace foundation
