#pragma once

#include "vendors/trtc/TRTCCloudDef.h"
#include "vendors/voice_scenario/VoiceRoomRecords.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vendors::voice_scenario {

// What the voice-room client reports, on the main thread. Every call is
// optional.
class VoiceRoomClientDelegate {
public:
    virtual ~VoiceRoomClientDelegate() = default;

    virtual void onError(int code, const std::string& message) { (void)code, (void)message; }
    virtual void onWarning(int code, const std::string& message) { (void)code, (void)message; }
    virtual void onDebugLog(const std::string& message) { (void)message; }
    // The owner ended the room; the client has left it already.
    virtual void onRoomDestroy(const std::string& roomId) { (void)roomId; }
    virtual void onRoomInfoChange(const RoomInfo& info) { (void)info; }
    // The whole seat list, after entering and after every change.
    virtual void onSeatListChange(const std::vector<SeatInfo>& seats) { (void)seats; }
    virtual void onAnchorEnterSeat(int index, const UserInfo& user) { (void)index, (void)user; }
    virtual void onAnchorLeaveSeat(int index, const UserInfo& user) { (void)index, (void)user; }
    virtual void onSeatMute(int index, bool isMute) { (void)index, (void)isMute; }
    virtual void onSeatClose(int index, bool isClose) { (void)index, (void)isClose; }
    // A remote user's audio stopped (YES) or started (NO).
    virtual void onUserMicrophoneMute(const std::string& userId, bool mute) { (void)userId, (void)mute; }
    virtual void onAudienceEnter(const UserInfo& user) { (void)user; }
    virtual void onAudienceExit(const UserInfo& user) { (void)user; }
    // The local user's entry has an empty user id.
    virtual void onUserVolumeUpdate(const std::vector<trtc::TRTCVolumeInfo>& userVolumes, uint32_t totalVolume)
    {
        (void)userVolumes, (void)totalVolume;
    }
    virtual void onRecvRoomTextMsg(const std::string& message, const UserInfo& user) { (void)message, (void)user; }
    virtual void onRecvRoomCustomMsg(const std::string& command, const std::string& message, const UserInfo& user)
    {
        (void)command, (void)message, (void)user;
    }
    virtual void onReceiveNewInvitation(const std::string& identifier, const std::string& inviter,
        const std::string& cmd, const std::string& content)
    {
        (void)identifier, (void)inviter, (void)cmd, (void)content;
    }
    virtual void onInviteeAccepted(const std::string& identifier, const std::string& invitee)
    {
        (void)identifier, (void)invitee;
    }
    virtual void onInviteeRejected(const std::string& identifier, const std::string& invitee)
    {
        (void)identifier, (void)invitee;
    }
    virtual void onInvitationCancelled(const std::string& identifier, const std::string& invitee)
    {
        (void)identifier, (void)invitee;
    }
    // The audio room's link broke; the client is entering it again.
    virtual void onAudioRoomLost() {}
    // Back in the audio room after onAudioRoomLost.
    virtual void onAudioRoomBack() {}
    // The client stopped trying to get back into the audio room.
    virtual void onAudioRoomGivenUp(int code, const std::string& message) { (void)code, (void)message; }
    // A role switch or microphone start failed (the audio room is out of
    // reach); message says so for the player.
    virtual void onLocalAudioFailed(int code, const std::string& message) { (void)code, (void)message; }
};

} // namespace vendors::voice_scenario
