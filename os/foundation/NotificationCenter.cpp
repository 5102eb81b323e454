/*
 * Keeps a list of registrations and calls the matching ones on the posting thread. post copies
 * their shared pointers under the mutex, releases it, and asks isRegistered before each call, so
 * an observer can itself add, remove or post without deadlock. The mutex guards the list, the next
 * id and each registration's removed flag.
 */
#include "os/foundation/NotificationCenter.h"

#include <algorithm>

namespace foundation {

NotificationCenter& NotificationCenter::defaultCenter()
{
    // Leaked on purpose: observers may be removed by objects destroyed at exit.
    static NotificationCenter* center = new NotificationCenter;
    return *center;
}

ObserverToken NotificationCenter::addObserver(std::string name, Observer observer)
{
    auto registration = std::make_shared<Registration>();
    registration->name = std::move(name);
    registration->observer = std::move(observer);
    std::lock_guard lock(m_mutex);
    // Ids start at 1, so a default token with id 0 matches no registration.
    registration->id = m_nextId++;
    m_registrations.push_back(registration);
    return { registration->id };
}

void NotificationCenter::removeObserver(ObserverToken token)
{
    // Keep this outside the locked block: captures whose destructors call the centre would
    // otherwise deadlock on the mutex.
    std::shared_ptr<Registration> removed;
    {
        std::lock_guard lock(m_mutex);
        auto it = std::find_if(m_registrations.begin(), m_registrations.end(),
            [&](const auto& registration) { return registration->id == token.id; });
        if (it == m_registrations.end())
            return;
        removed = std::move(*it);
        removed->removed = true;
        m_registrations.erase(it);
    }
    // A post under way may still hold the registration; the observer and its
    // captures go when the last holder lets go, outside the lock.
}

bool NotificationCenter::isRegistered(const Registration& registration) const
{
    std::lock_guard lock(m_mutex);
    return !registration.removed;
}

void NotificationCenter::post(const std::string& name, nlohmann::json userInfo)
{
    post(name, std::any(), std::move(userInfo));
}

void NotificationCenter::post(const std::string& name, std::any object, nlohmann::json userInfo)
{
    std::vector<std::shared_ptr<Registration>> observers;
    {
        std::lock_guard lock(m_mutex);
        for (const auto& registration : m_registrations) {
            if (registration->name == name)
                observers.push_back(registration);
        }
    }
    const Notification notification { name, std::move(userInfo), std::move(object) };
    for (const auto& registration : observers) {
        // Checked anew each time, because an earlier observer of this post may have removed this
        // one.
        if (isRegistered(*registration))
            registration->observer(notification);
    }
}

} // namespace foundation
