#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>

namespace vendors::im {

// A text field of a kit row that cells can follow: assigning a different
// text tells each observer the new one (the same text tells nobody). It reads
// and assigns like a std::string. A copy takes the text, never the
// observers, so rows copied for a chat screen do not drive the cells of the
// list. Main thread.
class ImKitObservedText {
public:
    using Observer = std::function<void(const std::string& text)>;

    ImKitObservedText() = default;
    ImKitObservedText(std::string text)
        : m_text(std::move(text))
    {
    }
    ImKitObservedText(const char* text)
        : m_text(text ? text : "")
    {
    }
    ImKitObservedText(const ImKitObservedText& other)
        : m_text(other.m_text)
    {
    }
    ImKitObservedText& operator=(const ImKitObservedText& other)
    {
        set(other.m_text);
        return *this;
    }
    ImKitObservedText& operator=(std::string text)
    {
        set(std::move(text));
        return *this;
    }
    ImKitObservedText& operator=(const char* text) { return *this = std::string(text ? text : ""); }

    const std::string& value() const { return m_text; }
    operator const std::string&() const { return m_text; }
    bool empty() const { return m_text.empty(); }
    friend bool operator==(const ImKitObservedText& text, const std::string& other) { return text.m_text == other; }

    // The observer hears later changes only; the token removes it.
    uint64_t observe(Observer observer)
    {
        const uint64_t token = m_nextToken++;
        m_observers.emplace(token, std::move(observer));
        return token;
    }
    void removeObserver(uint64_t token) { m_observers.erase(token); }

private:
    void set(std::string text)
    {
        if (text == m_text)
            return;
        m_text = std::move(text);
        // A copy: an observer may stop observing while it is told.
        const std::map<uint64_t, Observer> observers = m_observers;
        for (const auto& [token, observer] : observers) {
            if (m_observers.count(token))
                observer(m_text);
        }
    }

    std::string m_text;
    std::map<uint64_t, Observer> m_observers;
    uint64_t m_nextToken = 1;
};

} // namespace vendors::im
