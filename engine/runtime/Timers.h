#pragma once

#include "engine/script/ScriptHolder.h"
#include "engine/script/ScriptRefs.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace ostrel {

// The script's timers (setTimeout and setInterval of the built-in scripts),
// run once per frame by the runtime's tick. A timer is due once its delay has
// passed on the process clock since it was added (for a repeating timer:
// since the update in which it last fired); an update calls every due timer
// once, so a repeating timer of interval 0 fires in every frame. Time is
// measured from the moment a timer is set, not from the start of the frame
// that sets it, so the work a frame did before setting a timer never counts
// towards its delay. Time while the timers are paused does not count either.
//
// Timers added while an update runs wait until the next update; a timer
// removed while an update runs is skipped when the pass reaches it.
//
// Owned by the runtime context from its start to its stop; destroying the
// timers drops every callback. Main thread only.
class Timers {
public:
    Timers() = default;
    ~Timers();
    Timers(const Timers&) = delete;
    Timers& operator=(const Timers&) = delete;

    // Adds a timer that fires `intervalMs` after now and, with `repeat`, again
    // every `intervalMs`. The callback is kept protected until the timer ends.
    // Returns its id (ids start at 1 and are never reused in a run); 0 for a
    // null callback, which adds nothing.
    uint32_t add(ScriptFunction* callback, int32_t intervalMs, bool repeat);

    // Ends the timer with that id and drops its callback. True when a live
    // timer had the id; an unknown or ended id changes nothing.
    bool remove(uint32_t id);

    // Calls the callbacks of the timers that are due now, in the order their
    // timers were added, with no this and no arguments. A callback that
    // throws is reported by the script engine; its timer goes on as usual.
    void update();

    // Stops the timers' time while the runtime is paused, so that a pause
    // neither brings timers forward nor counts towards their delays. Pausing
    // twice or resuming without a pause changes nothing.
    void pause();
    void resume();

    // Drops every timer and its callback.
    void clear();

    // Timers not yet ended, for tests and diagnostics.
    [[nodiscard]] size_t liveCount() const;

private:
    using TimePoint = std::chrono::steady_clock::time_point;

    struct Entry {
        uint32_t id = 0;
        int32_t interval = 0;
        ScriptRef<ScriptFunction> callback;
        bool repeat = false;
        bool done = false;
        // When the timer is next due, on the timers' own time (now()).
        TimePoint due;
    };

    // The process clock less the time spent paused; it stands still while
    // paused.
    [[nodiscard]] TimePoint now() const;
    // Ends the entry: done, callback dropped.
    static void finish(Entry& entry);
    void fire(Entry& entry, TimePoint passTime);
    void removeDoneEntries();

    uint32_t m_lastId = 0;
    std::vector<std::unique_ptr<Entry>> m_active;
    std::vector<std::unique_ptr<Entry>> m_pending;
    std::chrono::steady_clock::duration m_pausedTotal {};
    std::optional<TimePoint> m_pausedAt;
};

} // namespace ostrel
