#include "engine/runtime/Timers.h"

#include "os/foundation/Clock.h"

#include <algorithm>

namespace ostrel {

Timers::~Timers()
{
    clear();
}

uint32_t Timers::add(ScriptFunction* callback, int32_t intervalMs, bool repeat)
{
    if (!callback)
        return 0;
    auto entry = std::make_unique<Entry>();
    entry->id = ++m_lastId;
    entry->interval = intervalMs;
    entry->callback.reset(callback);
    entry->repeat = repeat;
    entry->due = now() + std::chrono::milliseconds(intervalMs);
    m_pending.push_back(std::move(entry));
    return m_lastId;
}

bool Timers::remove(uint32_t id)
{
    // Ids grow with every add and the pending entries always come after the
    // active ones, so an id above the last active one can only be pending.
    const bool inActive = !m_active.empty() && m_active.back()->id >= id;
    auto& list = inActive ? m_active : m_pending;
    for (auto& entry : list) {
        if (entry->id != id)
            continue;
        if (entry->done)
            return false;
        finish(*entry);
        return true;
    }
    return false;
}

void Timers::update()
{
    for (auto& entry : m_pending)
        m_active.push_back(std::move(entry));
    m_pending.clear();

    // One reading for the whole pass: every timer due at its start fires,
    // and a repeating one is next due an interval after it.
    const TimePoint passTime = now();
    bool anyDone = false;
    // By index: a callback may add timers (to the pending list) or end timers
    // (marking them done), but never moves an active entry.
    for (size_t i = 0; i < m_active.size(); ++i) {
        Entry& entry = *m_active[i];
        if (!entry.done && entry.due <= passTime)
            fire(entry, passTime);
        anyDone = anyDone || entry.done;
    }
    if (anyDone)
        removeDoneEntries();
}

void Timers::fire(Entry& entry, TimePoint passTime)
{
    // The callback may end its own timer; the hold keeps it alive for the call.
    ObjectRef<ScriptFunction> hold(entry.callback.get());
    if (hold)
        hold->call(ScriptValueType::Undefined, nullptr, 0, nullptr);
    if (entry.done)
        return;
    if (entry.repeat)
        entry.due = passTime + std::chrono::milliseconds(entry.interval);
    else
        finish(entry);
}

void Timers::pause()
{
    if (!m_pausedAt)
        m_pausedAt = foundation::clock().now();
}

void Timers::resume()
{
    if (!m_pausedAt)
        return;
    m_pausedTotal += foundation::clock().now() - *m_pausedAt;
    m_pausedAt.reset();
}

Timers::TimePoint Timers::now() const
{
    return m_pausedAt.value_or(foundation::clock().now()) - m_pausedTotal;
}

void Timers::finish(Entry& entry)
{
    entry.done = true;
    entry.callback.reset();
}

void Timers::removeDoneEntries()
{
    std::erase_if(m_active, [](const std::unique_ptr<Entry>& entry) { return entry->done; });
}

void Timers::clear()
{
    m_active.clear();
    m_pending.clear();
}

size_t Timers::liveCount() const
{
    auto live = [](const std::unique_ptr<Entry>& entry) { return !entry->done; };
    return static_cast<size_t>(std::count_if(m_active.begin(), m_active.end(), live)
        + std::count_if(m_pending.begin(), m_pending.end(), live));
}

} // namespace ostrel
