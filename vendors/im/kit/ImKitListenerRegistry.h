#pragma once

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

namespace vendors::im {

// The IM UI kit's process-wide set of listeners of one kind (the
// conversation-list and chat-screen listeners). It holds them weakly, so a
// listener that goes leaves by itself; a second registration of the same
// object is ignored. Any thread: a lock guards the set.
template<class Listener>
class ImKitListenerRegistry {
public:
    static ImKitListenerRegistry& shared()
    {
        static ImKitListenerRegistry registry;
        return registry;
    }

    void addListener(const std::shared_ptr<Listener>& listener)
    {
        std::lock_guard lock(m_mutex);
        pruneLocked();
        if (!listener || containsLocked(listener.get()))
            return;
        m_listeners.push_back(listener);
    }
    void removeListener(const Listener* listener)
    {
        std::lock_guard lock(m_mutex);
        std::erase_if(m_listeners, [listener](const std::weak_ptr<Listener>& weak) {
            const auto held = weak.lock();
            return !held || held.get() == listener;
        });
    }
    // The listeners still alive, in the order they registered.
    std::vector<std::shared_ptr<Listener>> listeners() const
    {
        std::lock_guard lock(m_mutex);
        std::vector<std::shared_ptr<Listener>> alive;
        for (const auto& weak : m_listeners) {
            if (auto held = weak.lock())
                alive.push_back(std::move(held));
        }
        return alive;
    }

private:
    bool containsLocked(const Listener* listener) const
    {
        return std::any_of(m_listeners.begin(), m_listeners.end(),
            [listener](const std::weak_ptr<Listener>& weak) { return weak.lock().get() == listener; });
    }
    void pruneLocked()
    {
        std::erase_if(m_listeners, [](const std::weak_ptr<Listener>& weak) { return weak.expired(); });
    }

    mutable std::mutex m_mutex;
    std::vector<std::weak_ptr<Listener>> m_listeners;
};

} // namespace vendors::im
