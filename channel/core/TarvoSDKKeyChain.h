#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Text values of the channel SDK in the device keychain, one item per key
// (the key is both the item's service and its account). A value is stored as
// its UTF-8 bytes. Callable from any thread.
class TarvoSDKKeyChain {
public:
    // The description of the item for the key: its class, service, account
    // and when it can be read.
    static nlohmann::json getTarvoSDKKeychainQuery(std::string_view key);
    // Replaces the item for the key with the value; false when the keychain
    // refuses it.
    static bool saveTarvoSDKKeychainValue(std::string_view value, std::string_view key);
    // The value stored for the key, or nullopt when there is none.
    static std::optional<std::string> readTarvoSDKKeychainValue(std::string_view key);
    static void deleteTarvoSDKKeychainValue(std::string_view key);
    // The value stored for the key; when there is none, the made one is saved
    // first and read back. nullopt when nothing is made or it cannot be saved.
    static std::optional<std::string> readOrSaveTarvoSDKKeychainValue(std::string_view key,
        const std::function<std::optional<std::string>()>& make);
};
