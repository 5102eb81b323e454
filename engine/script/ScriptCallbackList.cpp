#include "engine/script/ScriptCallbackList.h"

#include "engine/script/ScriptHolder.h"

#include <algorithm>

namespace ostrel {

ScriptCallbackList::~ScriptCallbackList()
{
    // A dispatch that is running on this list learns that it is gone.
    if (m_dispatchDestroyed)
        *m_dispatchDestroyed = true;
    clear();
}

bool ScriptCallbackList::contains(const Entry& entry) const
{
    return std::find(m_entries.begin(), m_entries.end(), entry) != m_entries.end();
}

void ScriptCallbackList::add(ScriptFunction* callback, ScriptObject* thisObject)
{
    Entry entry{callback, thisObject};
    if (!callback || contains(entry))
        return;
    if (thisObject)
        thisObject->protect();
    callback->protect();
    m_entries.push_back(entry);
}

void ScriptCallbackList::remove(ScriptFunction* callback, ScriptObject* thisObject)
{
    if (!callback)
        return;
    auto it = std::find(m_entries.begin(), m_entries.end(), Entry{callback, thisObject});
    if (it == m_entries.end())
        return;
    m_entries.erase(it);
    callback->unprotect();
    if (thisObject)
        thisObject->unprotect();
}

void ScriptCallbackList::dispatch(size_t argumentCount, const ScriptValue* arguments)
{
    // The copy holds its own protects, so a pair that a listener removes (or
    // the list's owner going away) cannot free a callback that is still to be
    // compared or called.
    std::vector<Entry> snapshot = m_entries;
    for (const Entry& entry : snapshot) {
        entry.callback->protect();
        if (entry.thisObject)
            entry.thisObject->protect();
    }
    bool destroyed = false;
    bool* outer = m_dispatchDestroyed;
    m_dispatchDestroyed = &destroyed;
    for (const Entry& entry : snapshot) {
        if (destroyed)
            break;
        if (contains(entry))
            entry.callback->call(ScriptValueType::Undefined, entry.thisObject, argumentCount, arguments);
    }
    if (destroyed) {
        if (outer)
            *outer = true;
    } else {
        m_dispatchDestroyed = outer;
    }
    for (const Entry& entry : snapshot) {
        entry.callback->unprotect();
        if (entry.thisObject)
            entry.thisObject->unprotect();
    }
}

void ScriptCallbackList::clear()
{
    std::vector<Entry> entries;
    entries.swap(m_entries);
    for (const Entry& entry : entries) {
        entry.callback->unprotect();
        if (entry.thisObject)
            entry.thisObject->unprotect();
    }
}

} // namespace ostrel
