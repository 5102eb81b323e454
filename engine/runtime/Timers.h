#pragma once

#include "engine/runtime/ScriptHolder.h"
#include "engine/runtime/ScriptRefs.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace ostrel {

// The script's timers (setTimeout and setInterval of the built-in scripts),
// run once per frame by the runtime's tick. A timer counts down whole
// milliseconds of frame time; a due timer fires at most once per update, so a
// repeating timer of interval 0 fires in every frame.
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

    // Adds a timer that fires after `intervalMs` and, with `repeat`, again
    // every `intervalMs`. The callback is kept protected until the timer ends.
    // Returns its id (ids start at 1 and are never reused in a run); 0 for a
    // null callback, which adds nothing.
    uint32_t add(ScriptFunction* callback, int32_t intervalMs, bool repeat);

    // Ends the timer with that id and drops its callback. True when a live
    // timer had the id; an unknown or ended id changes nothing.
    bool remove(uint32_t id);

    // Advances every timer by `dt` seconds (taken as whole milliseconds,
    // truncated) and calls the callbacks that fall due, in the order their
    // timers were added, with no this and no arguments. A callback that
    // throws is reported by the script engine; its timer goes on as usual.
    void update(double dt);

    // Drops every timer and its callback.
    void clear();

    // Timers not yet ended, for tests and diagnostics.
    [[nodiscard]] size_t liveCount() const;

private:
    struct Entry {
        uint32_t id = 0;
        int32_t interval = 0;
        ScriptRef<ScriptFunction> callback;
        bool repeat = false;
        bool done = false;
        int32_t remaining = 0;
    };

    // Ends the entry: done, callback dropped.
    static void finish(Entry& entry);
    void fire(Entry& entry);
    void removeDoneEntries();

    uint32_t m_lastId = 0;
    std::vector<std::unique_ptr<Entry>> m_active;
    std::vector<std::unique_ptr<Entry>> m_pending;
};

} // namespace ostrel
