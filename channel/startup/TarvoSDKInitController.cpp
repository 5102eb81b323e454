/*
 * Stores JSON values in a property-list file in Documents and reads them back by key. Saving goes
 * through delete, read back, set the entry and write, so a normal save leaves one entry in the
 * file. Nothing is cached: each call goes to the file again.
 */
#include "channel/startup/TarvoSDKInitController.h"

#include "os/foundation/PropertyList.h"
#include "os/foundation/Sandbox.h"
#include "os/foundation/SystemLog.h"

#include <filesystem>
#include <system_error>

TarvoSDKInitController& TarvoSDKInitController::instance()
{
    static TarvoSDKInitController controller;
    return controller;
}

std::string TarvoSDKInitController::storePath() const
{
    return (std::filesystem::path(foundation::documentsDirectory()) / "TarvoSDKInitInfo.plist").string();
}

void TarvoSDKInitController::saveTarvoSDKInitInfo(const nlohmann::json& reply)
{
    saveTarvoSDKValueByKey("TarvoSDKInitInfo", reply);
}

void TarvoSDKInitController::saveTarvoSDKValueByKey(const std::string& key, const nlohmann::json& value)
{
    const std::string path = storePath();
    // With an error code, exists and remove report failure by their result instead of throwing, so
    // a file system error does not end the save here.
    std::error_code error;
    if (std::filesystem::exists(path, error)) {
        const bool removed = std::filesystem::remove(path, error);
        foundation::systemLog(removed ? " dele initInfo success" : " dele initInfo fail");
    }
    // Read back after the delete: an old file that could not be deleted keeps
    // its other entries.
    nlohmann::json store = nlohmann::json::object();
    if (auto existing = foundation::readPropertyList(path)) {
        foundation::systemLog("TarvoSDK initInfoDic != nil, -" + existing->dump() + "-");
        store = std::move(*existing);
    } else {
        foundation::systemLog("TarvoSDK initInfoDic == nil");
    }
    store[key] = value;
    if (!foundation::writePropertyList(path, store))
        return; // The property-list layer has logged why; initialisation goes on.
}

std::optional<nlohmann::json> TarvoSDKInitController::getTarvoSDKValueByKey(const std::string& key) const
{
    const std::optional<nlohmann::json> store = foundation::readPropertyList(storePath());
    // contains is also false when the root is not a dictionary. The check must come first, because
    // operator[] on a const JSON value requires the key to exist.
    if (!store || !store->contains(key))
        return std::nullopt;
    return (*store)[key];
}
