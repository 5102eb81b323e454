#pragma once

#include "os/foundation/NotificationCenter.h"

#include <any>
#include <functional>
#include <string>

// The SDK's notifications on foundation::NotificationCenter::defaultCenter()
// (names in HVNotificationNames.h). An observer is any object, named by its
// address; its selector is the function called with each notification.
// Every registration of an observer is kept so that all of them can be
// removed at once. Main thread.
class HVNotification {
public:
    using Selector = std::function<void(const foundation::Notification&)>;

    // For every notification of the name.
    static void registerNotification(const std::string& name, const void* observer, Selector selector);
    // Only for notifications whose object is `object`: objects that are
    // filtered on are posted as `const void*`, the poster's address.
    static void registerNotification(const std::string& name, const void* observer, Selector selector,
        const void* object);
    // Removes the observer's registrations for the name (any object).
    static void unRegisterNotification(const std::string& name, const void* observer);
    static void unRegisterAllNotificationObserver(const void* observer);

    static void postNotificationName(const std::string& name, std::any object = {}, nlohmann::json userInfo = {});

    // The observers' registrations still kept. Test only.
    static size_t registrationCount(const void* observer);
    // Removes every registration made here. Test only.
    static void resetForTesting();
};
