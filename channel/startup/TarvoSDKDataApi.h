#pragma once

#include <nlohmann/json.hpp>

#include <string>

// Builds the event-reporting records from the identity in TarvoSDKStatus,
// the preset device properties, the super properties and the caller's
// values, and hands each to TarvoSDKDataWebApi. Until an app id is set every
// operation does nothing. Main thread.
class TarvoSDKDataApi {
public:
    static TarvoSDKDataApi& apiTarvoSDKData();

    void initTarvoSDKDataApi(const std::string& appId, const std::string& appKey, const std::string& mode);
    // A first id is stored; any later one (the same included) resets the
    // super properties to the channel pair, rebuilds the presets and clears
    // the role.
    void setTarvoSDKDataAccountIdApi(const std::string& accountId);
    // A different role resets the super properties and rebuilds the presets.
    void setTarvoSDKDataRoleIdApi(const std::string& roleId);
    // params is an object or null.
    void eventTarvoSDKDataApi(const std::string& eventName, const nlohmann::json& params);
    // properties is an object or null; null sends none of the stored ones.
    void setTarvoSDKDataUserPropertyApi(const nlohmann::json& properties);
    void setTarvoSDKDataSuperPropertyApi(const nlohmann::json& properties);

    // The preset properties, built first when empty.
    nlohmann::json getPreSetProperty();
    // A copy of the super properties.
    nlohmann::json getUserPreSetProperty() const;

private:
    TarvoSDKDataApi() = default;
    void resetToChannelSuperProperties();
    static void send(const nlohmann::json& record);
};
