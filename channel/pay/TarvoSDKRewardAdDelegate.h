/*
 * Declares, as pure virtual methods, the callbacks by which an app follows a reward ad from
 * loading to closing and the reward, so a receiver has to implement even those it ignores.
 */
#pragma once

#include <nlohmann/json.hpp>

// The app's receiver of reward-ad events, which the facade relays from the
// adapter unchanged. Main thread.
class TarvoSDKRewardAdDelegate {
public:
    // Virtual, so that deleting a receiver through this base runs its own destructor.
    virtual ~TarvoSDKRewardAdDelegate() = default;

    virtual void TarvoSDKRewardWillLoad() = 0;
    virtual void TarvoSDKRewardAdDidLoad() = 0;
    // The JSON's shape is not fixed here, so check for a member before reading it.
    virtual void TarvoSDKRewardAdDidLoadFail(const nlohmann::json& error) = 0;
    virtual void TarvoSDKRewardAdWillShow() = 0;
    virtual void TarvoSDKRewardAdDidShow() = 0;
    virtual void TarvoSDKRewardAdshowFail(const nlohmann::json& error) = 0;
    virtual void TarvoSDKRewardAdStartPlay() = 0;
    virtual void TarvoSDKRewardAdDidCilck() = 0;
    virtual void TarvoSDKRewardAdWillLeaveApp() = 0;
    virtual void TarvoSDKRewardAdSkip() = 0;
    virtual void TarvoSDKRewardAdDidEndPlay() = 0;
    virtual void TarvoSDKRewardADWillClose() = 0;
    virtual void TarvoSDKRewardAdDidClose() = 0;
    virtual void TarvoSDKRewardAdDidRewardUserWithReward(const nlohmann::json& reward) = 0;
    virtual void TarvoSDKRewardAdDontReward(const nlohmann::json& reason) = 0;
};
