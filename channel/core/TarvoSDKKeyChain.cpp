/*
 * Keeps text values in the device keychain, passing the key twice to each call because it serves
 * as both identifiers. Saving and reading convert between text and bytes, and the read-or-save
 * method is built from those two.
 */
#include "channel/core/TarvoSDKKeyChain.h"

#include "os/foundation/Keychain.h"

nlohmann::json TarvoSDKKeyChain::getTarvoSDKKeychainQuery(std::string_view key)
{
    return {
        { "class", "genericPassword" },
        { "service", key },
        { "account", key },
        { "accessible", "afterFirstUnlock" },
    };
}

bool TarvoSDKKeyChain::saveTarvoSDKKeychainValue(std::string_view value, std::string_view key)
{
    return foundation::Keychain::shared().write(key, key, foundation::Bytes(value.begin(), value.end()));
}

std::optional<std::string> TarvoSDKKeyChain::readTarvoSDKKeychainValue(std::string_view key)
{
    auto bytes = foundation::Keychain::shared().read(key, key);
    // An item that exists but holds no bytes comes back as an empty string, which callers can tell
    // from nullopt.
    if (!bytes)
        return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

void TarvoSDKKeyChain::deleteTarvoSDKKeychainValue(std::string_view key)
{
    foundation::Keychain::shared().remove(key, key);
}

std::optional<std::string> TarvoSDKKeyChain::readOrSaveTarvoSDKKeychainValue(std::string_view key,
    const std::function<std::optional<std::string>()>& make)
{
    // A stored value wins, so make is not even called when there is one.
    if (auto stored = readTarvoSDKKeychainValue(key))
        return stored;
    auto made = make();
    if (!made || !saveTarvoSDKKeychainValue(*made, key))
        return std::nullopt;
    return readTarvoSDKKeychainValue(key);
}
