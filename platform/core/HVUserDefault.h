#pragma once

#include <nlohmann/json_fwd.hpp>

#include <string_view>

namespace foundation {
class UserDefaults;
}

// The SDK's way into the standard user defaults: reads and writes that skip
// a missing key (the empty key) or a missing object (null) instead of
// storing or removing anything, and that write the file at once unless told
// not to. Main thread.
class HVUserDefault {
public:
    static void hv_setObject(const nlohmann::json& object, std::string_view key, bool synchronize = true);
    // The stored object; null when the key is empty or missing.
    static nlohmann::json hv_objectForKey(std::string_view key);
    static void hv_removeObjectForKey(std::string_view key, bool synchronize = true);
    // The stored bool (as the user defaults read one); false when the key is
    // empty or missing.
    static bool hv_boolForKey(std::string_view key);
    static void hv_setBool(bool value, std::string_view key, bool synchronize = true);

    // The defaults in use: foundation::UserDefaults::standard() unless a test
    // set others (nullptr goes back to the standard ones). Test only.
    static foundation::UserDefaults& defaults();
    static void setDefaultsForTesting(foundation::UserDefaults* defaults);
};
