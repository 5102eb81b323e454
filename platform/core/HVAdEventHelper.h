#pragma once

#include <optional>
#include <string>

// Reports ad-conversion events ("active", "register", "pay") to the platform
// API, fire and forget. Main thread.
class HVAdEventHelper {
public:
    // amount: the money of a "pay"; nil or empty sends "".
    static void sendEventWithType(const std::string& type, const std::optional<std::string>& amount);
};
