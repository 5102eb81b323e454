#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

// Keeps the last init reply of the channel server in the property-list file
// "TarvoSDKInitInfo.plist" in Documents, as the single entry
// "TarvoSDKInitInfo". Nothing reads it back at run time; it is there for
// whoever looks at the installation. Main thread.
class TarvoSDKInitController {
public:
    static TarvoSDKInitController& instance();

    void saveTarvoSDKInitInfo(const nlohmann::json& reply);
    // Replaces the file with one holding only this entry: the old file is
    // deleted first, so the file always holds the last entry written. A
    // failed delete or write is logged and the caller goes on.
    void saveTarvoSDKValueByKey(const std::string& key, const nlohmann::json& value);
    // The stored value; none when the file or the key is missing.
    std::optional<nlohmann::json> getTarvoSDKValueByKey(const std::string& key) const;

private:
    std::string storePath() const;
};
