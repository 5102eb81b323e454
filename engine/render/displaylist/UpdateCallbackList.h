#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace ostrel {

class DisplayNode;

// The process-wide ordered list of per-frame updaters, one per running
// particle system. run() walks a snapshot of the list: an updater may run
// script that deletes nodes or starts and stops systems, so one removed
// during the walk is not called any more and one added waits for the next
// run. Main thread only.
class UpdateCallbackList {
public:
    using Update = std::function<void(float elapsedMilliseconds)>;

    static UpdateCallbackList& shared();

    void add(DisplayNode* target, Update update);
    // Removes the first updater of the target, if any.
    void remove(DisplayNode* target);
    bool contains(const DisplayNode* target) const;
    size_t size() const { return m_entries.size(); }
    // Calls every updater in order with the elapsed time.
    void run(float elapsedMilliseconds);

private:
    struct Entry {
        DisplayNode* target = nullptr;
        Update update;
        bool removed = false;
    };

    std::vector<std::shared_ptr<Entry>> m_entries;
};

} // namespace ostrel
