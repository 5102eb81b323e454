/*
 * Receives group, message, invitation and audio-room callbacks in one object and passes them to
 * the room client it points to. The IM events for members, attributes and messages name their
 * group, while the TRTC ones carry no room id and so can only mean the room the client is in. The
 * object doesn't own the client, so detach() must run before the client is destroyed.
 */
#pragma once

#include "vendors/im/V2TIMListeners.h"
#include "vendors/im/V2TIMSignaling.h"
#include "vendors/trtc/TRTCCloudDelegate.h"
#include "vendors/voice_scenario/VoiceRoomClient.h"

// Include only from the client's sources.

namespace vendors::voice_scenario {

// Hears the IM and TRTC clients for one room client and hands each event to
// it, until the room client goes (detach).
class VoiceRoomClient::Listener final : public im::V2TIMGroupListener,
                                        public im::V2TIMSimpleMsgListener,
                                        public im::V2TIMSignalingListener,
                                        public trtc::TRTCCloudDelegate {
public:
    explicit Listener(VoiceRoomClient* client)
        : m_client(client)
    {
    }
    // Clears only the pointer: the SDKs may still hold this object and call it, so a handler has
    // to test m_client before using it.
    void detach() { m_client = nullptr; }

    void onMemberEnter(const std::string& groupID, const MemberList& memberList) override;
    void onMemberLeave(const std::string& groupID, const im::V2TIMGroupMemberInfo& member) override;
    // The operator comes as a pointer here, not a reference as in onMemberLeave, so allow for
    // null.
    void onGroupDismissed(const std::string& groupID, const im::V2TIMGroupMemberInfo* opUser) override;
    void onGroupRecycled(const std::string& groupID, const im::V2TIMGroupMemberInfo* opUser) override;
    // The values are JSON texts of the kind SeatInfo::fromAttribute and RoomInfo::fromAttribute
    // read.
    void onGroupAttributeChanged(const std::string& groupID,
        const std::map<std::string, std::string>& attributes) override;

    void onRecvGroupTextMessage(const std::string& msgID, const std::string& groupID,
        const im::V2TIMGroupMemberInfo& sender, const std::string& text) override;
    void onRecvGroupCustomMessage(const std::string& msgID, const std::string& groupID,
        const im::V2TIMGroupMemberInfo& sender, const std::string& customData) override;

    void onReceiveNewInvitation(const std::string& inviteID, const std::string& inviter, const std::string& groupID,
        const std::vector<std::string>& inviteeList, const std::string& data) override;
    // No group id comes with an answer; inviteID is what ties it to its invitation.
    void onInviteeAccepted(const std::string& inviteID, const std::string& invitee, const std::string& data) override;
    void onInviteeRejected(const std::string& inviteID, const std::string& invitee, const std::string& data) override;
    void onInvitationCancelled(const std::string& inviteID, const std::string& inviter,
        const std::string& data) override;

    // A negative result is an error code, not a join time.
    void onEnterRoom(int64_t result) override;
    void onExitRoom(int reason) override;
    void onSwitchRole(int errorCode, const std::string& errorMessage) override;
    void onRemoteUserEnterRoom(const std::string& userId) override;
    void onRemoteUserLeaveRoom(const std::string& userId, int reason) override;
    void onUserAudioAvailable(const std::string& userId, bool available) override;
    void onUserVoiceVolume(const std::vector<trtc::TRTCVolumeInfo>& userVolumes, uint32_t totalVolume) override;
    void onError(int errorCode, const std::string& errorMessage) override;

private:
    VoiceRoomClient* m_client = nullptr;
};

} // namespace vendors::voice_scenario
