/*
 * Keeps a table from each observer's address to the names and tokens it registered with the
 * default notification centre, so that a caller can unregister without holding tokens. Registering
 * goes through add and unregistering through remove, which change the centre and the table
 * together. Posting goes straight to the centre.
 */
#include "platform/core/HVNotification.h"

#include <map>
#include <utility>
#include <vector>

namespace {

using Registrations = std::map<const void*, std::vector<std::pair<std::string, foundation::ObserverToken>>>;

Registrations& registrations()
{
    static Registrations kept;
    return kept;
}

void add(const std::string& name, const void* observer, foundation::NotificationCenter::Observer callback)
{
    // A null observer or an empty selector is ignored silently.
    if (!observer || !callback)
        return;
    const foundation::ObserverToken token
        = foundation::NotificationCenter::defaultCenter().addObserver(name, std::move(callback));
    // Registering a name again adds a second entry instead of replacing the first; unregistering
    // that name drops both.
    registrations()[observer].emplace_back(name, token);
}

// Removes the observer's registrations that the filter picks.
template<class Filter>
void remove(const void* observer, Filter picks)
{
    auto found = registrations().find(observer);
    if (found == registrations().end())
        return;
    auto& kept = found->second;
    for (auto it = kept.begin(); it != kept.end();) {
        if (picks(it->first)) {
            foundation::NotificationCenter::defaultCenter().removeObserver(it->second);
            // erase returns the next entry, so the iterator steps forward by itself only when an
            // entry is kept.
            it = kept.erase(it);
        } else {
            ++it;
        }
    }
    // An emptied entry must leave the table, or the loop in resetForTesting would never end.
    if (kept.empty())
        registrations().erase(found);
}

} // namespace

void HVNotification::registerNotification(const std::string& name, const void* observer, Selector selector)
{
    add(name, observer, std::move(selector));
}

void HVNotification::registerNotification(const std::string& name, const void* observer, Selector selector,
    const void* object)
{
    if (!object) {
        add(name, observer, std::move(selector));
        return;
    }
    add(name, observer, [selector = std::move(selector), object](const foundation::Notification& notification) {
        // This form of any_cast gives null instead of throwing, and matches only an object stored
        // as exactly const void*; a typed pointer to the same address is filtered out.
        const auto* posted = std::any_cast<const void*>(&notification.object);
        if (posted && *posted == object)
            selector(notification);
    });
}

void HVNotification::unRegisterNotification(const std::string& name, const void* observer)
{
    remove(observer, [&](const std::string& registered) { return registered == name; });
}

void HVNotification::unRegisterAllNotificationObserver(const void* observer)
{
    remove(observer, [](const std::string&) { return true; });
}

void HVNotification::postNotificationName(const std::string& name, std::any object, nlohmann::json userInfo)
{
    foundation::NotificationCenter::defaultCenter().post(name, std::move(object), std::move(userInfo));
}

size_t HVNotification::registrationCount(const void* observer)
{
    auto found = registrations().find(observer);
    return found == registrations().end() ? 0 : found->second.size();
}

void HVNotification::resetForTesting()
{
    while (!registrations().empty())
        unRegisterAllNotificationObserver(registrations().begin()->first);
}
