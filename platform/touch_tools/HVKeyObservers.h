#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

// The observers of one observable property of one record object: each gets
// the new value synchronously, on the thread that changed it, in the order
// they were added. A token removes its observer; an observer removed while
// the list is being told is not told again. Main thread.
template<typename Value>
class HVKeyObservers {
public:
    using Observer = std::function<void(const Value&)>;

    uint64_t add(Observer observer)
    {
        m_entries.push_back({ ++m_lastToken, std::move(observer) });
        return m_lastToken;
    }
    void remove(uint64_t token)
    {
        std::erase_if(m_entries, [token](const Entry& entry) { return entry.token == token; });
    }
    void notify(const Value& value) const
    {
        // A copy: an observer may add or remove observers.
        const std::vector<Entry> entries = m_entries;
        for (const Entry& entry : entries) {
            if (contains(entry.token))
                entry.observer(value);
        }
    }
    bool empty() const { return m_entries.empty(); }

private:
    struct Entry {
        uint64_t token = 0;
        Observer observer;
    };
    bool contains(uint64_t token) const
    {
        for (const Entry& entry : m_entries) {
            if (entry.token == token)
                return true;
        }
        return false;
    }

    std::vector<Entry> m_entries;
    uint64_t m_lastToken = 0;
};
