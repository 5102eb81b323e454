#pragma once

#include "vendors/trtc/TRTCCloudDef.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vendors::trtc {

// What a room client reports, on the main thread. Every call is optional.
class TRTCCloudDelegate {
public:
    virtual ~TRTCCloudDelegate() = default;

    // The end of an enter: the milliseconds it took (at least 1), or a
    // negative error code.
    virtual void onEnterRoom(int64_t result) { (void)result; }
    // The room is left: 0 by exitRoom, 1 because the link to the service
    // ended (the client then enters it again by itself, and onEnterRoom
    // reports the return).
    virtual void onExitRoom(int reason) { (void)reason; }
    virtual void onSwitchRole(int errorCode, const std::string& errorMessage)
    {
        (void)errorCode;
        (void)errorMessage;
    }
    virtual void onRemoteUserEnterRoom(const std::string& userId) { (void)userId; }
    // reason: 0 left, 1 link dropped.
    virtual void onRemoteUserLeaveRoom(const std::string& userId, int reason)
    {
        (void)userId;
        (void)reason;
    }
    virtual void onUserAudioAvailable(const std::string& userId, bool available)
    {
        (void)userId;
        (void)available;
    }
    // Every evaluation interval while evaluation is on: the remote users
    // who sent sound in the interval and the local user (empty id) while
    // its audio runs, and the volume of the remote mix.
    virtual void onUserVoiceVolume(const std::vector<TRTCVolumeInfo>& userVolumes, uint32_t totalVolume)
    {
        (void)userVolumes;
        (void)totalVolume;
    }
    virtual void onError(int errorCode, const std::string& errorMessage)
    {
        (void)errorCode;
        (void)errorMessage;
    }
};

// The sound as it passes through the client, 20 ms frames of 48 kHz mono
// 16-bit samples, on the client's sound thread (never the main thread; keep
// the work short): the own capture after effects and capture volume, and the
// mix that goes to the speaker.
class TRTCAudioFrameDelegate {
public:
    virtual ~TRTCAudioFrameDelegate() = default;
    virtual void onLocalProcessedAudioFrame(const int16_t* samples, int count)
    {
        (void)samples;
        (void)count;
    }
    virtual void onMixedPlayAudioFrame(const int16_t* samples, int count)
    {
        (void)samples;
        (void)count;
    }
};

} // namespace vendors::trtc
