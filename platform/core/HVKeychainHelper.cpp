/*
 * Stores and fetches text in the process-wide keychain, where a service and an account together
 * name one item. The password and device-id methods share the two helpers below and differ in the
 * service they pass, so a player's account name cannot collide with the device id. No state is
 * kept here.
 */
#include "platform/core/HVKeychainHelper.h"

#include "os/foundation/Keychain.h"

namespace {

constexpr const char* kPasswordService = "hv_password";
// These texts, spelling included, are the address of items already stored; a changed letter would
// leave them unreachable.
constexpr const char* kDeviceService = "AppName";
constexpr const char* kDeviceAccount = "Identfier";

bool write(const char* service, const std::string& account, const std::string& value)
{
    return foundation::Keychain::shared().write(service, account, foundation::Bytes(value.begin(), value.end()));
}

std::optional<std::string> read(const char* service, const std::string& account)
{
    auto data = foundation::Keychain::shared().read(service, account);
    // A missing item stays distinct from a stored empty text, which comes back as "".
    if (!data)
        return std::nullopt;
    return std::string(data->begin(), data->end());
}

} // namespace

bool HVKeychainHelper::setPassword(const std::string& password, const std::string& account)
{
    return write(kPasswordService, account, password);
}

std::optional<std::string> HVKeychainHelper::passwordForAccount(const std::string& account)
{
    return read(kPasswordService, account);
}

bool HVKeychainHelper::deletePasswordForAccount(const std::string& account)
{
    return foundation::Keychain::shared().remove(kPasswordService, account);
}

std::vector<std::string> HVKeychainHelper::accountsForPassword()
{
    return foundation::Keychain::shared().accounts(kPasswordService);
}

bool HVKeychainHelper::storedImei(const std::string& deviceId)
{
    return write(kDeviceService, kDeviceAccount, deviceId);
}

std::optional<std::string> HVKeychainHelper::imei()
{
    return read(kDeviceService, kDeviceAccount);
}

bool HVKeychainHelper::deleteImei()
{
    return foundation::Keychain::shared().remove(kDeviceService, kDeviceAccount);
}
