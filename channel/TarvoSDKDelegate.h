#pragma once

#include <nlohmann/json_fwd.hpp>

// The app's receiver of the channel SDK's results. Each of the first eight
// methods takes one result dictionary whose code (under the table value of
// TarvoSDKcode) is "0" for success. Called on the main thread.
class TarvoSDKDelegate {
public:
    virtual ~TarvoSDKDelegate() = default;

    virtual void initTarvoSDKSuccess(const nlohmann::json& result) = 0;
    virtual void initTarvoSDKFail(const nlohmann::json& result) = 0;
    virtual void loginTarvoSDKSuccess(const nlohmann::json& result) = 0;
    virtual void loginTarvoSDKFail(const nlohmann::json& result) = 0;
    virtual void logoutTarvoSDKSuccess(const nlohmann::json& result) = 0;
    virtual void logoutTarvoSDKFail(const nlohmann::json& result) = 0;
    virtual void RegchargTarvoSDKSuccess(const nlohmann::json& result) = 0;
    virtual void RegchargTarvoSDKFail(const nlohmann::json& result) = 0;
    virtual void openTarvoSDKUserCenter() = 0;
    virtual void closeTarvoSDKUserCenter() = 0;
};
