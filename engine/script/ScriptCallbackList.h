#pragma once

#include "engine/script/ScriptValue.h"

#include <cstddef>
#include <vector>

namespace ostrel {

class ScriptFunction;
class ScriptObject;

// Listeners of one event: (callback, this) pairs. Every listed pair holds a
// protect on its callback and on its non-null this-object. Main thread only.
class ScriptCallbackList {
public:
    ScriptCallbackList() = default;
    ScriptCallbackList(const ScriptCallbackList&) = delete;
    ScriptCallbackList& operator=(const ScriptCallbackList&) = delete;
    ~ScriptCallbackList();

    // Nothing when the callback is null or the pair is already listed.
    void add(ScriptFunction* callback, ScriptObject* thisObject);
    // Removes the first equal pair; nothing when none is listed.
    void remove(ScriptFunction* callback, ScriptObject* thisObject);
    // Calls every listed pair in order, discarding results. Pairs added during
    // the dispatch are not called; pairs removed during it are skipped.
    void dispatch(size_t argumentCount, const ScriptValue* arguments);
    // Unprotects every pair and empties the list.
    void clear();

    size_t size() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.empty(); }

private:
    struct Entry {
        ScriptFunction* callback;
        ScriptObject* thisObject;
        bool operator==(const Entry&) const = default;
    };
    bool contains(const Entry& entry) const;

    std::vector<Entry> m_entries;
    // Set while a dispatch runs: the destructor marks it so the dispatch
    // stops touching the list.
    bool* m_dispatchDestroyed = nullptr;
};

} // namespace ostrel
