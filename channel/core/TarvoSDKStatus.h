#pragma once

#include <nlohmann/json.hpp>

#include <string>

// The process-wide reporting identity and the channel ids that the channel
// SDK's parts read and write. Never saved. Main thread.
class TarvoSDKStatus {
public:
    static TarvoSDKStatus& statusTarvoSDK();

    // While it is empty every event-reporting operation does nothing.
    bool hasReportAppId() const { return !biAppIdTarvoSDK.empty(); }

    std::string regTimeTarvoSDK;
    std::string channelIdTarvoSDK;
    std::string channelUserIdTarvoSDK;
    std::string biModeTarvoSDK;
    std::string biAppIdTarvoSDK;
    std::string biAppKeyTarvoSDK;
    std::string biRoleIdTarvoSDK;
    std::string biAccountIdTarvoSDK;
    nlohmann::json biSuperParamsTarvoSDK = nlohmann::json::object();
    nlohmann::json biUserParamsTarvoSDK = nlohmann::json::object();
    nlohmann::json biPreSetParamsTarvoSDK = nlohmann::json::object();
};
