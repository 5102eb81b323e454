#pragma once

#include <nlohmann/json_fwd.hpp>

// What a reward-ad adapter reports about its video, in the order the events
// can come. The error, reward and reason objects are the adapter's. Main
// thread.
class TarvoSDKRewardAdProxyDelegate {
public:
    virtual ~TarvoSDKRewardAdProxyDelegate() = default;

    virtual void TarvoSDKRewardProxyWillLoad() = 0;
    virtual void TarvoSDKRewardAdProxyDidLoad() = 0;
    virtual void TarvoSDKRewardAdProxyDidLoadFail(const nlohmann::json& error) = 0;
    virtual void TarvoSDKRewardAdProxyWillShow() = 0;
    virtual void TarvoSDKRewardAdProxyDidShow() = 0;
    virtual void TarvoSDKRewardAdProxyshowFail(const nlohmann::json& error) = 0;
    virtual void TarvoSDKRewardAdProxyStartPlay() = 0;
    virtual void TarvoSDKRewardAdProxyDidCilck() = 0;
    virtual void TarvoSDKRewardAdProxyWillLeaveApp() = 0;
    virtual void TarvoSDKRewardAdProxySkip() = 0;
    virtual void TarvoSDKRewardAdProxyDidEndPlay() = 0;
    virtual void TarvoSDKRewardADProxyWillClose() = 0;
    virtual void TarvoSDKRewardAdProxyDidClose() = 0;
    virtual void TarvoSDKRewardAdProxyDidRewardUserWithReward(const nlohmann::json& reward) = 0;
    virtual void TarvoSDKRewardAdProxyDontReward(const nlohmann::json& reason) = 0;
};
