#pragma once

#include <nlohmann/json.hpp>

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace foundation {

// A posted notification: its name, the object it is about (any value the
// poster chooses, empty when none; observers read it with std::any_cast) and
// a dictionary of details.
struct Notification {
    std::string name;
    nlohmann::json userInfo;
    std::any object;
};

// Names one registration with a notification centre; 0 names none.
struct ObserverToken {
    uint64_t id = 0;
    bool operator==(const ObserverToken&) const = default;
};

// Delivers named notifications to the observers registered for the name.
class NotificationCenter {
public:
    using Observer = std::function<void(const Notification&)>;

    // The process's centre, which lives as long as the process.
    static NotificationCenter& defaultCenter();

    NotificationCenter() = default;
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // Registers the observer for notifications of that name; it stays until
    // removed. Any thread. Observers must not throw.
    ObserverToken addObserver(std::string name, Observer observer);
    // Unregisters; unknown or already removed tokens are ignored. Any thread,
    // also from inside an observer. An observer removed on the posting thread
    // (by itself or another observer) is not called by the rest of that post;
    // one removed by another thread while a post is under way may be called
    // once more by that post.
    void removeObserver(ObserverToken token);
    // Calls the observers registered for the name when the post begins, in
    // the order they registered, on the calling thread, before returning.
    void post(const std::string& name, nlohmann::json userInfo = {});
    // The same, carrying an object beside the details.
    void post(const std::string& name, std::any object, nlohmann::json userInfo = {});

private:
    struct Registration {
        uint64_t id = 0;
        std::string name;
        Observer observer;
        bool removed = false; // guarded by the centre's mutex
    };

    bool isRegistered(const Registration& registration) const;

    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<Registration>> m_registrations;
    uint64_t m_nextId = 1;
};

} // namespace foundation
