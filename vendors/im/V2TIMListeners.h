#pragma once

#include "vendors/im/V2TIMConversation.h"
#include "vendors/im/V2TIMFriendTypes.h"
#include "vendors/im/V2TIMGroupTypes.h"
#include "vendors/im/V2TIMTypes.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The IM SDK's listener interfaces. Listeners are called on the main thread
// and may remove themselves while called. Every operation has an empty
// default, so a listener implements only what it hears.

namespace vendors::im {

// The connection and the account.
class V2TIMSDKListener {
public:
    virtual ~V2TIMSDKListener() = default;
    virtual void onConnecting() {}
    virtual void onConnectSuccess() {}
    virtual void onConnectFailed(int code, const std::string& err) { (void)code, (void)err; }
    // Kicked offline by a login elsewhere, or the signature expired.
    virtual void onKickedOffline() {}
    virtual void onUserSigExpired() {}
    virtual void onSelfInfoUpdated(const V2TIMUserFullInfo& info) { (void)info; }
};

// New, revoked, read and modified messages of the logged-in user.
class V2TIMAdvancedMsgListener {
public:
    virtual ~V2TIMAdvancedMsgListener() = default;
    virtual void onRecvNewMessage(const V2TIMMessage& message) { (void)message; }
    // The other users read the logged-in user's one-to-one messages.
    virtual void onRecvC2CReadReceipt(const std::vector<V2TIMMessageReceipt>& receiptList) { (void)receiptList; }
    // Its sender revoked the message with this id.
    virtual void onRecvMessageRevoked(const std::string& msgID) { (void)msgID; }
    virtual void onRecvMessageModified(const V2TIMMessage& message) { (void)message; }
};

// The logged-in user's conversation list.
class V2TIMConversationListener {
public:
    virtual ~V2TIMConversationListener() = default;
    virtual void onSyncServerStart() {}
    virtual void onSyncServerFinish() {}
    virtual void onSyncServerFailed() {}
    virtual void onNewConversation(const std::vector<V2TIMConversation>& conversationList) { (void)conversationList; }
    virtual void onConversationChanged(const std::vector<V2TIMConversation>& conversationList)
    {
        (void)conversationList;
    }
    virtual void onTotalUnreadMessageCountChanged(uint64_t totalUnreadCount) { (void)totalUnreadCount; }
};

// Events of the logged-in user's groups. opUser is null when no operator is
// known.
class V2TIMGroupListener {
public:
    using MemberList = std::vector<V2TIMGroupMemberInfo>;
    virtual ~V2TIMGroupListener() = default;
    virtual void onMemberEnter(const std::string& groupID, const MemberList& memberList)
    {
        (void)groupID, (void)memberList;
    }
    virtual void onMemberLeave(const std::string& groupID, const V2TIMGroupMemberInfo& member)
    {
        (void)groupID, (void)member;
    }
    virtual void onMemberInvited(const std::string& groupID, const V2TIMGroupMemberInfo* opUser,
        const MemberList& memberList)
    {
        (void)groupID, (void)opUser, (void)memberList;
    }
    virtual void onMemberKicked(const std::string& groupID, const V2TIMGroupMemberInfo* opUser,
        const MemberList& memberList)
    {
        (void)groupID, (void)opUser, (void)memberList;
    }
    virtual void onMemberInfoChanged(const std::string& groupID, const std::vector<std::string>& changedMembers)
    {
        (void)groupID, (void)changedMembers;
    }
    virtual void onGroupCreated(const std::string& groupID) { (void)groupID; }
    virtual void onGroupDismissed(const std::string& groupID, const V2TIMGroupMemberInfo* opUser)
    {
        (void)groupID, (void)opUser;
    }
    virtual void onGroupRecycled(const std::string& groupID, const V2TIMGroupMemberInfo* opUser)
    {
        (void)groupID, (void)opUser;
    }
    virtual void onGroupInfoChanged(const std::string& groupID, const std::vector<V2TIMGroupChangeInfo>& changeInfoList)
    {
        (void)groupID, (void)changeInfoList;
    }
    virtual void onGroupAttributeChanged(const std::string& groupID,
        const std::map<std::string, std::string>& attributes)
    {
        (void)groupID, (void)attributes;
    }
    // A user asks to join a group the logged-in user manages.
    virtual void onReceiveJoinApplication(const std::string& groupID, const V2TIMGroupMemberInfo& member,
        const std::string& opReason)
    {
        (void)groupID, (void)member, (void)opReason;
    }
    // The logged-in user's own request was answered.
    virtual void onApplicationProcessed(const std::string& groupID, const V2TIMGroupMemberInfo* opUser, bool opResult,
        const std::string& opReason)
    {
        (void)groupID, (void)opUser, (void)opResult, (void)opReason;
    }
    virtual void onGrantAdministrator(const std::string& groupID, const V2TIMGroupMemberInfo* opUser,
        const MemberList& memberList)
    {
        (void)groupID, (void)opUser, (void)memberList;
    }
    virtual void onRevokeAdministrator(const std::string& groupID, const V2TIMGroupMemberInfo* opUser,
        const MemberList& memberList)
    {
        (void)groupID, (void)opUser, (void)memberList;
    }
    // The logged-in user left the group.
    virtual void onQuitFromGroup(const std::string& groupID) { (void)groupID; }
    // Custom data the group's server side sent to its members.
    virtual void onReceiveRESTCustomData(const std::string& groupID, const std::string& data)
    {
        (void)groupID, (void)data;
    }
};

// The logged-in user's friends, friend requests and block list.
class V2TIMFriendshipListener {
public:
    virtual ~V2TIMFriendshipListener() = default;
    virtual void onFriendApplicationListAdded(const std::vector<V2TIMFriendApplication>& applicationList)
    {
        (void)applicationList;
    }
    virtual void onFriendApplicationListDeleted(const std::vector<std::string>& userIDList) { (void)userIDList; }
    virtual void onFriendApplicationListRead() {}
    virtual void onFriendListAdded(const std::vector<V2TIMFriendInfo>& infoList) { (void)infoList; }
    virtual void onFriendListDeleted(const std::vector<std::string>& userIDList) { (void)userIDList; }
    virtual void onBlackListAdded(const std::vector<V2TIMFriendInfo>& infoList) { (void)infoList; }
    virtual void onBlackListDeleted(const std::vector<std::string>& userIDList) { (void)userIDList; }
    virtual void onFriendProfileChanged(const std::vector<V2TIMFriendInfo>& infoList) { (void)infoList; }
};

} // namespace vendors::im
