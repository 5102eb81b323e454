/*
 * Offers static calls that pass their arguments unchanged to the one TarvoSDKDataApi object and
 * keeps no state of its own. initTarvoSDKData has to come first, since the other calls do nothing
 * until an app id is set.
 */
#pragma once

#include "channel/startup/TarvoSDKDataApi.h"

#include <nlohmann/json.hpp>

#include <string>

// The event-reporting calls of the channel SDK and the host app; each
// forwards to TarvoSDKDataApi. Main thread.
class TarvoSDKData {
public:
    static void initTarvoSDKData(const std::string& appId, const std::string& appKey, const std::string& mode)
    {
        forward().initTarvoSDKDataApi(appId, appKey, mode);
    }
    static void setTarvoSDKDataAccountId(const std::string& accountId) { forward().setTarvoSDKDataAccountIdApi(accountId); }
    static void setTarvoSDKDataRoleId(const std::string& roleId) { forward().setTarvoSDKDataRoleIdApi(roleId); }
    // The nullptr default becomes JSON null, which adds nothing to the event when the values are
    // merged.
    static void eventTarvoSDKData(const std::string& eventName, const nlohmann::json& params = nullptr)
    {
        forward().eventTarvoSDKDataApi(eventName, params);
    }
    static void setTarvoSDKDataUserProperty(const nlohmann::json& properties) { forward().setTarvoSDKDataUserPropertyApi(properties); }
    static void setTarvoSDKDataSuperProperty(const nlohmann::json& properties) { forward().setTarvoSDKDataSuperPropertyApi(properties); }

private:
    static TarvoSDKDataApi& forward() { return TarvoSDKDataApi::apiTarvoSDKData(); }
};
