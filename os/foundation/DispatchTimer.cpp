/*
 * Repeats a handler by posting one delayed block at a time to a run loop. resume() schedules the
 * first block; tick() runs the handler, moves m_nextFire on by whole intervals and schedules the
 * next. Blocks already posted are not withdrawn: each carries the generation it was made under,
 * and tick() ignores it once suspend() or cancel() has raised m_generation.
 */
#include "os/foundation/DispatchTimer.h"

#include "os/foundation/Clock.h"

#include <algorithm>

namespace foundation {

std::shared_ptr<DispatchTimer> DispatchTimer::create(std::chrono::nanoseconds interval, Handler handler, RunLoop& loop)
{
    return std::shared_ptr<DispatchTimer>(new DispatchTimer(interval, std::move(handler), loop));
}

// The floor of 100 microseconds keeps the interval positive, which the division in tick() relies
// on.
DispatchTimer::DispatchTimer(std::chrono::nanoseconds interval, Handler handler, RunLoop& loop)
    : m_interval(std::max(interval, std::chrono::nanoseconds(std::chrono::microseconds(100))))
    , m_loop(loop)
    , m_handler(std::move(handler))
{
}

DispatchTimer::~DispatchTimer() = default;

void DispatchTimer::resume()
{
    std::lock_guard lock(m_mutex);
    if (m_state != State::Suspended)
        return;
    m_state = State::Running;
    // Only the first start sets the beat; after a suspend the kept one stands.
    if (!m_nextFire)
        m_nextFire = clock().now();
    scheduleLocked();
}

void DispatchTimer::suspend()
{
    std::lock_guard lock(m_mutex);
    if (m_state != State::Running)
        return;
    m_state = State::Suspended;
    ++m_generation;
}

void DispatchTimer::cancel()
{
    Handler released;
    {
        std::lock_guard lock(m_mutex);
        if (m_state == State::Cancelled)
            return;
        m_state = State::Cancelled;
        ++m_generation;
        released = std::move(m_handler);
        m_handler = nullptr;
    }
    // `released` goes here, outside the lock: what it captured may cancel
    // other timers as it is destroyed.
}

DispatchTimer::State DispatchTimer::state() const
{
    std::lock_guard lock(m_mutex);
    return m_state;
}

void DispatchTimer::scheduleLocked()
{
    const auto delay = std::max(std::chrono::nanoseconds::zero(),
        std::chrono::duration_cast<std::chrono::nanoseconds>(*m_nextFire - clock().now()));
    // A strong reference here would let the timer keep itself alive through its own queued block.
    std::weak_ptr<DispatchTimer> weakTimer = weak_from_this();
    const uint64_t generation = m_generation;
    auto block = [weakTimer, generation] {
        if (auto timer = weakTimer.lock())
            timer->tick(generation);
    };
    if (delay == std::chrono::nanoseconds::zero())
        m_loop.post(std::move(block));
    else
        m_loop.postAfter(delay, std::move(block));
}

void DispatchTimer::tick(uint64_t generation)
{
    Handler handler;
    {
        std::lock_guard lock(m_mutex);
        if (generation != m_generation || m_state != State::Running)
            return;
        // The copy keeps the function alive if the handler cancels its own timer during the call.
        handler = m_handler;
    }
    if (handler)
        handler();
    std::lock_guard lock(m_mutex);
    // Checked again because the handler ran unlocked. If it suspended and resumed the timer,
    // resume() has already scheduled a block, and going on would start a second chain.
    if (generation != m_generation || m_state != State::Running)
        return;
    const auto now = clock().now();
    *m_nextFire += m_interval;
    // With a 10 ms interval, a beat due at 20 and now at 47, the next beat is first 30; behind
    // becomes 2 and the beat 50.
    if (*m_nextFire < now) {
        // Skip the beats the loop missed, keeping the cadence: the next tick
        // is the first beat not in the past.
        const auto behind = (now - *m_nextFire + m_interval - std::chrono::nanoseconds(1)) / m_interval;
        *m_nextFire += m_interval * behind;
    }
    scheduleLocked();
}

} // namespace foundation
