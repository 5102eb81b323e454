/*
 * Keeps the login values in the user defaults and the process's one HVGlobal. The stored values
 * have no copy in memory: getters read the defaults on each call and check the type found. State
 * and style are saved as plain integers, so renumbering their enums would change the meaning of
 * values already stored.
 */
#include "platform/core/HVGlobal.h"

#include "platform/core/HVUserDefault.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace {

constexpr const char* kLoginAccountKey = "HVLoginAccountKey";
constexpr const char* kLoginTokenKey = "HVLoginTokenKey";
constexpr const char* kLoginStateKey = "HVLoginStateKey";
constexpr const char* kLoginStyleKey = "HVLoginStyleKey";

std::optional<std::string> storedText(const char* key)
{
    const nlohmann::json value = HVUserDefault::hv_objectForKey(key);
    // The type is tested first because get<std::string>() throws on a JSON value of another type.
    if (!value.is_string())
        return std::nullopt;
    return value.get<std::string>();
}

void storeText(const char* key, const std::optional<std::string>& text)
{
    // Only nullopt removes the key; an empty text is still written.
    if (text)
        HVUserDefault::hv_setObject(*text, key);
    else
        HVUserDefault::hv_removeObjectForKey(key);
}

// The stored number's integer value when it lies in [low, high], else 0.
int64_t storedNumber(const char* key, int64_t low, int64_t high)
{
    const nlohmann::json value = HVUserDefault::hv_objectForKey(key);
    if (!value.is_number())
        return 0;
    // The range is tested on the double, before the cast, because casting an out-of-range double
    // to int64_t is undefined. With the range 1 to 4, 2.9 gives 2, while 0.5 and 5 give 0.
    const double number = std::trunc(value.get<double>());
    return number >= low && number <= high ? static_cast<int64_t>(number) : 0;
}

} // namespace

HVGlobal& HVGlobal::global()
{
    // Leaked on purpose: pages may read the login state until the process ends.
    static HVGlobal* instance = new HVGlobal;
    return *instance;
}

void HVGlobal::resetForTesting()
{
    // Sets the fields directly, since setUserInfo would raise the generation only when the record
    // changes.
    global().m_gameInfo = nullptr;
    global().m_userInfo = nullptr;
    // Whatever a test left under way belongs to no later test's login.
    ++global().m_loginGeneration;
}

std::optional<std::string> HVGlobal::loginAccount() const
{
    return storedText(kLoginAccountKey);
}

void HVGlobal::setLoginAccount(const std::optional<std::string>& account)
{
    storeText(kLoginAccountKey, account);
}

std::optional<std::string> HVGlobal::loginToken() const
{
    return storedText(kLoginTokenKey);
}

void HVGlobal::setLoginToken(const std::optional<std::string>& token)
{
    storeText(kLoginTokenKey, token);
}

HVLoginState HVGlobal::loginState() const
{
    // The bounds are the first and last real states, and 0 is HVLoginStateNone. A state added
    // after HVLoginStateInGame must raise the upper bound, or it reads back as none.
    return static_cast<HVLoginState>(storedNumber(kLoginStateKey, HVLoginStateLoggedOut, HVLoginStateInGame));
}

void HVGlobal::setLoginState(HVLoginState state)
{
    HVUserDefault::hv_setObject(static_cast<int64_t>(state), kLoginStateKey);
}

HVLoginStyle HVGlobal::loginStyle() const
{
    return static_cast<HVLoginStyle>(storedNumber(kLoginStyleKey, HVLoginStyleAccount, HVLoginStyleMobile));
}

void HVGlobal::setLoginStyle(HVLoginStyle style)
{
    HVUserDefault::hv_setObject(static_cast<int64_t>(style), kLoginStyleKey);
}
