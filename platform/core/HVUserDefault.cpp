/*
 * Puts a check for empty keys and null objects in front of the user defaults. Each access goes
 * through defaults(), which picks the store anew on every call, so a test's store takes effect at
 * once.
 */
#include "platform/core/HVUserDefault.h"

#include "os/foundation/UserDefaults.h"

#include <nlohmann/json.hpp>

namespace {

// Returns a reference to the pointer itself, so that the setter can assign through it.
foundation::UserDefaults*& testDefaults()
{
    static foundation::UserDefaults* defaults = nullptr;
    return defaults;
}

} // namespace

foundation::UserDefaults& HVUserDefault::defaults()
{
    return testDefaults() ? *testDefaults() : foundation::UserDefaults::standard();
}

void HVUserDefault::setDefaultsForTesting(foundation::UserDefaults* defaults)
{
    testDefaults() = defaults;
}

void HVUserDefault::hv_setObject(const nlohmann::json& object, std::string_view key, bool synchronize)
{
    // A null object leaves the value already stored in place; clearing a key takes
    // hv_removeObjectForKey.
    if (key.empty() || object.is_null())
        return;
    defaults().setObject(std::string(key), object);
    if (synchronize)
        defaults().synchronize();
}

nlohmann::json HVUserDefault::hv_objectForKey(std::string_view key)
{
    return key.empty() ? nlohmann::json() : defaults().objectForKey(key);
}

void HVUserDefault::hv_removeObjectForKey(std::string_view key, bool synchronize)
{
    if (key.empty())
        return;
    defaults().removeObjectForKey(key);
    if (synchronize)
        defaults().synchronize();
}

bool HVUserDefault::hv_boolForKey(std::string_view key)
{
    return !key.empty() && defaults().boolForKey(key);
}

void HVUserDefault::hv_setBool(bool value, std::string_view key, bool synchronize)
{
    // The bool becomes a JSON value that is not null, so only an empty key stops the write.
    hv_setObject(value, key, synchronize);
}
