#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class TarvoSDKAdParams;

// The channel server's three reward-ad requests: the ad zone's
// configuration, the ad order and the action reports. Replies reach the
// completions on the main queue; a transport error or a reply that is not
// JSON leaves the completion uncalled. Main thread.
class TarvoSDKRewardAdModel {
public:
    using ReplyBlock = std::function<void(const nlohmann::json& reply)>;

    static TarvoSDKRewardAdModel& instance();

    // Asks for the zone's configuration. A successful answer also makes its
    // configured zone id the one every later ad order carries.
    void getTarvoSDKAdConfigs(const std::string& zoneId, ReplyBlock adConfigCb);
    // Asks for an ad order for the request, whose zone id is first replaced by
    // the zone of the last successful configuration ("(null)" before one).
    void createTarvoSDKAdOid(const std::shared_ptr<TarvoSDKAdParams>& params, ReplyBlock adOidCb);
    // Reports one action on the ad; the reply is ignored.
    void postTarvoSDKActions(const std::string& type, const std::string& oid, const std::string& zoneId);

    std::optional<std::string> ivZoneIdTarvoSDK;

private:
    TarvoSDKRewardAdModel() = default;
};
