#pragma once

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <string>

// Account-management services the login road calls. Main thread.
class HVAccountHelper {
public:
    // Asks the platform whether the user is a manager (an empty id is left
    // out of the request). The completion runs (on the main queue) only for a
    // reply of code 200 whose data object has "isAdmin", with that value read
    // by isAdminValue; otherwise it is never called.
    static void checkManagementWithUserId(const std::string& userId, std::function<void(bool)> completion);

    // The truth of an "isAdmin" value as the platform's text rule reads it:
    // the value as text (true and false as 1 and 0), leading blanks, then an
    // optional sign and zeros skipped; YES when the next character is Y, y,
    // T, t or a digit 1 to 9. So 1, "true", "2", " 1" and "Yes" are YES; 0,
    // 0.5, "no", "" and null are NO.
    static bool isAdminValue(const nlohmann::json& value);
};
