#pragma once

#include <functional>
#include <string>

// Account-management services the login road calls. Main thread.
class HVAccountHelper {
public:
    // Asks the platform whether the user is a manager. The completion runs
    // (on the main queue) only for a reply of code 200 whose data has
    // "isAdmin", with that value's truth; otherwise it is never called.
    static void checkManagementWithUserId(const std::string& userId, std::function<void(bool)> completion);
};
