#pragma once

#include "vendors/im/V2TIMTypes.h"

#include <string>
#include <vector>

// Signalling and the simple group messages of the IM SDK: their listener
// interfaces, called on the main thread like the others, with empty
// defaults.

namespace vendors::im {

// How urgently the service should pass a group message on when a group is
// busy. The stand-in passes every message on at once.
enum V2TIMMessagePriority {
    V2TIM_PRIORITY_DEFAULT = 0,
    V2TIM_PRIORITY_HIGH = 1,
    V2TIM_PRIORITY_NORMAL = 2,
    V2TIM_PRIORITY_LOW = 3,
};

// What a signalling record says happened to an invitation.
enum V2TIMSignalingActionType {
    SignalingActionType_Invite = 1,
    SignalingActionType_Cancel_Invite = 2,
    SignalingActionType_Accept_Invite = 3,
    SignalingActionType_Reject_Invite = 4,
    SignalingActionType_Invite_Timeout = 5,
};

// The signalling record a message carries (V2TIMManager::getSignallingInfo).
struct V2TIMSignalingInfo {
    std::string inviteID;
    std::string inviter;
    std::vector<std::string> inviteeList;
    std::string groupID;
    // The invitation's or the answer's data text.
    std::string data;
    int timeout = 0; // seconds; 0 for none
    V2TIMSignalingActionType actionType = SignalingActionType_Invite;
};

// Invitations between users: the invitee hears a new invitation and its
// cancellation; the inviter (and any other invitee) hears each answer.
class V2TIMSignalingListener {
public:
    virtual ~V2TIMSignalingListener() = default;
    virtual void onReceiveNewInvitation(const std::string& inviteID, const std::string& inviter,
        const std::string& groupID, const std::vector<std::string>& inviteeList, const std::string& data)
    {
        (void)inviteID, (void)inviter, (void)groupID, (void)inviteeList, (void)data;
    }
    virtual void onInviteeAccepted(const std::string& inviteID, const std::string& invitee, const std::string& data)
    {
        (void)inviteID, (void)invitee, (void)data;
    }
    virtual void onInviteeRejected(const std::string& inviteID, const std::string& invitee, const std::string& data)
    {
        (void)inviteID, (void)invitee, (void)data;
    }
    virtual void onInvitationCancelled(const std::string& inviteID, const std::string& inviter,
        const std::string& data)
    {
        (void)inviteID, (void)inviter, (void)data;
    }
};

// Text and custom messages of groups as plain values, beside the message
// listener's whole messages.
class V2TIMSimpleMsgListener {
public:
    virtual ~V2TIMSimpleMsgListener() = default;
    virtual void onRecvGroupTextMessage(const std::string& msgID, const std::string& groupID,
        const V2TIMGroupMemberInfo& sender, const std::string& text)
    {
        (void)msgID, (void)groupID, (void)sender, (void)text;
    }
    virtual void onRecvGroupCustomMessage(const std::string& msgID, const std::string& groupID,
        const V2TIMGroupMemberInfo& sender, const std::string& customData)
    {
        (void)msgID, (void)groupID, (void)sender, (void)customData;
    }
};

} // namespace vendors::im
