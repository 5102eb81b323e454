#pragma once

#include <nlohmann/json.hpp>

#include <string>

// One reward-ad request: the game's ids for it, the ad order id the channel
// server issues and the zone configuration returned for it.
class TarvoSDKAdParams {
public:
    std::string userIdTarvoSDK;
    std::string cpOidTarvoSDK;
    std::string serverIdTarvoSDK;
    std::string serverNameTarvoSDK;
    std::string roleIdTarvoSDK;
    std::string roleNameTarvoSDK;
    std::string rewardIdTarvoSDK;
    std::string rewardNameTarvoSDK;
    std::string rewardCountTarvoSDK;
    std::string ivZoneIdTarvoSDK;
    std::string extInfoTarvoSDK1;
    std::string adOidTarvoSDK;
    nlohmann::json adconfigsTarvoSDK;
};
