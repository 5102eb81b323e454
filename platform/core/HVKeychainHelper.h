#pragma once

#include <optional>
#include <string>
#include <vector>

// The SDK's keychain items: saved passwords per account name (service
// "hv_password") and the device id (service "AppName", account "Identfier"),
// in the app's keychain file (sealed, 0600). Passwords are never logged.
// Callable from any thread.
class HVKeychainHelper {
public:
    static bool setPassword(const std::string& password, const std::string& account);
    static std::optional<std::string> passwordForAccount(const std::string& account);
    static bool deletePasswordForAccount(const std::string& account);
    // The accounts with a saved password, in the order they were first saved.
    static std::vector<std::string> accountsForPassword();

    static bool storedImei(const std::string& deviceId);
    static std::optional<std::string> imei();
    static bool deleteImei();
};
