#pragma once

#include <nlohmann/json_fwd.hpp>

// What a channel branch reports to the facade. Each of the first eight
// methods takes the branch's result dictionary. Called on the main thread.
class TarvoSDKBranchDelegate {
public:
    virtual ~TarvoSDKBranchDelegate() = default;

    virtual void channel_initTarvoSDKSuccess(const nlohmann::json& result) = 0;
    virtual void channel_initTarvoSDKFail(const nlohmann::json& result) = 0;
    virtual void channel_loginTarvoSDKSuccess(const nlohmann::json& result) = 0;
    virtual void channel_loginTarvoSDKFail(const nlohmann::json& result) = 0;
    virtual void channel_logoutTarvoSDKSuccess(const nlohmann::json& result) = 0;
    virtual void channel_logoutTarvoSDKFail(const nlohmann::json& result) = 0;
    virtual void channel_RegchargTarvoSDKSuccess(const nlohmann::json& result) = 0;
    virtual void channel_RegchargTarvoSDKFail(const nlohmann::json& result) = 0;
    virtual void channel_openTarvoSDKUserCenter() = 0;
    virtual void channel_closeTarvoSDKUserCenter() = 0;
};
