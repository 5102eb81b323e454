/*
 * Calls the registered updaters in the order they were added, while they may change the list. The
 * list and the copy run() walks share each entry, so a removal shows in both.
 */
#include "engine/render/displaylist/UpdateCallbackList.h"

#include <algorithm>

namespace ostrel {

UpdateCallbackList& UpdateCallbackList::shared()
{
    static UpdateCallbackList list;
    return list;
}

void UpdateCallbackList::add(DisplayNode* target, Update update)
{
    // Duplicates are kept: a target added twice is called twice per run and needs two removals.
    m_entries.push_back(std::make_shared<Entry>(Entry { target, std::move(update), false }));
}

void UpdateCallbackList::remove(DisplayNode* target)
{
    const auto found = std::find_if(m_entries.begin(), m_entries.end(), [target](const auto& entry) { return entry->target == target; });
    if (found == m_entries.end())
        return;
    (*found)->removed = true;
    m_entries.erase(found);
}

bool UpdateCallbackList::contains(const DisplayNode* target) const
{
    return std::any_of(m_entries.begin(), m_entries.end(), [target](const auto& entry) { return entry->target == target; });
}

void UpdateCallbackList::run(float elapsedMilliseconds)
{
    // The copy also keeps an updater alive that removes itself while running.
    const std::vector<std::shared_ptr<Entry>> snapshot = m_entries;
    for (const auto& entry : snapshot) {
        if (!entry->removed)
            entry->update(elapsedMilliseconds);
    }
}

} // namespace ostrel
