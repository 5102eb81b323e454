#pragma once

#include <functional>
#include <map>
#include <utility>

namespace vendors::im {

// A value whose observers hear its current value when they start watching
// and every new value after, in the order they started; the kit's view
// models expose their state this way. An observer may stop watching (itself
// or another) from inside a call. Main thread.
template<class T>
class ImKitObservable {
public:
    using Observer = std::function<void(const T&)>;

    ImKitObservable() = default;
    explicit ImKitObservable(T value)
        : m_value(std::move(value))
    {
    }
    ImKitObservable(const ImKitObservable&) = delete;
    ImKitObservable& operator=(const ImKitObservable&) = delete;

    const T& value() const { return m_value; }
    void set(T value)
    {
        m_value = std::move(value);
        // A copy: observers may come and go during the calls.
        const std::map<int, Observer> observers = m_observers;
        for (const auto& [token, observer] : observers) {
            if (m_observers.count(token))
                observer(m_value);
        }
    }

    // Calls the observer with the current value at once; returns the token
    // for removeObserver.
    int observe(Observer observer)
    {
        const int token = m_nextToken++;
        m_observers.emplace(token, observer);
        observer(m_value);
        return token;
    }
    void removeObserver(int token) { m_observers.erase(token); }

private:
    T m_value {};
    std::map<int, Observer> m_observers;
    int m_nextToken = 1;
};

} // namespace vendors::im
