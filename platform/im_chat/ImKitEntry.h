#pragma once

#include "vendors/im/ImKitConfig.h"
#include "vendors/im/V2TIMListeners.h"
#include "vendors/im/V2TIMManager.h"
#include "vendors/im/V2TIMTypes.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

// Posted on the default centre with the received message
// (vendors::im::V2TIMMessage) as object.
inline constexpr const char* ImKitNotification_TIMMessageListener = "ImKitNotification_TIMMessageListener";
// Posted on the default centre with the id (std::string) of a message its
// sender revoked.
inline constexpr const char* ImKitNotification_TIMMessageRevokeListener = "ImKitNotification_TIMMessageRevokeListener";
// Posted with the group id as object when the player was kicked out of a
// group, and after "V2TIMGroupNotify_onGroupDismissed" when a group went.
inline constexpr const char* ImKitNotification_onKickOffFromGroup = "ImKitNotification_onKickOffFromGroup";
inline constexpr const char* ImKitNotification_onGroupDismissed = "ImKitNotification_onGroupDismissed";
// Posted on the default centre with an int32_t object: 0 when the account
// was logged in on another device, 2 when the user signature expired.
inline constexpr const char* ImKitNotification_TIMUserStatusListener = "ImKitNotification_TIMUserStatusListener";
// The connection as an int32_t object: 0 connected, 1 connecting, 2 failed.
inline constexpr const char* ImKitNotification_TIMConnListener = "ImKitNotification_TIMConnListener";
// The own new profile (vendors::im::V2TIMUserFullInfo).
inline constexpr const char* ImKitNotification_onSelfInfoUpdated = "ImKitNotification_onSelfInfoUpdated";
// New and changed conversations (std::vector<vendors::im::V2TIMConversation>).
inline constexpr const char* ImKitNotification_TIMRefreshListener_Add = "ImKitNotification_TIMRefreshListener_Add";
inline constexpr const char* ImKitNotification_TIMRefreshListener_Changed
    = "ImKitNotification_TIMRefreshListener_Changed";
// The unread total as a uint64_t object. COMPAT: the name's spelling is the
// one observers use.
inline constexpr const char* ImKitNotifiction_onTotalUnreadMessageCountChanged
    = "ImKitNotifiction_onTotalUnreadMessageCountChanged";
// Read receipts (std::vector<vendors::im::V2TIMMessageReceipt>).
inline constexpr const char* ImKitNotification_onRecvMessageReceipts = "ImKitNotification_onRecvMessageReceipts";
// A modified message (vendors::im::V2TIMMessage). COMPAT: spelling as observed.
inline constexpr const char* ImKitNotificaiton_TIMMessageModifiedListener
    = "ImKitNotificaiton_TIMMessageModifiedListener";
// With the group id (std::string) as object.
inline constexpr const char* ImKitNotification_onGroupRecycled = "ImKitNotification_onGroupRecycled";
inline constexpr const char* ImKitNotification_onReceiveJoinApplication = "ImKitNotification_onReceiveJoinApplication";
inline constexpr const char* ImKitNotification_onLeaveFromGroup = "ImKitNotification_onLeaveFromGroup";
// Friend news: lists of applications, friend infos or user ids as object.
inline constexpr const char* ImKitNotification_onFriendApplicationListAdded
    = "ImKitNotification_onFriendApplicationListAdded";
inline constexpr const char* ImKitNotification_onFriendApplicationListDeleted
    = "ImKitNotification_onFriendApplicationListDeleted";
inline constexpr const char* ImKitNotification_onFriendApplicationListRead
    = "ImKitNotification_onFriendApplicationListRead";
inline constexpr const char* ImKitNotification_onFriendListAdded = "ImKitNotification_onFriendListAdded";
inline constexpr const char* ImKitNotification_onFriendListDeleted = "ImKitNotification_onFriendListDeleted";
inline constexpr const char* ImKitNotification_onBlackListAdded = "ImKitNotification_onBlackListAdded";
inline constexpr const char* ImKitNotification_onBlackListDeleted = "ImKitNotification_onBlackListDeleted";
inline constexpr const char* ImKitNotification_onFriendInfoUpdate = "ImKitNotification_onFriendInfoUpdate";

// The SDK's door to the IM SDK: set-up, login and logout, and the listeners
// that pass the IM SDK's news on as notifications. Every block it is given
// runs on the main queue. Main thread.
class ImKitEntry final : public vendors::im::V2TIMSDKListener,
                         public vendors::im::V2TIMAdvancedMsgListener,
                         public vendors::im::V2TIMConversationListener,
                         public vendors::im::V2TIMGroupListener,
                         public vendors::im::V2TIMFriendshipListener {
public:
    static ImKitEntry& sharedInstance();

    // Sets the IM SDK up and registers the entry as its listener of every
    // kind. Called once at the first start.
    void setupWithAppId(int32_t appId, int logLevel);
    vendors::im::ImKitConfig& config() { return m_config; }

    // Logs in; on success starts reading the own profile (nick name and face
    // for the chat pages) and calls succ without waiting for it.
    void login(const std::string& userId, const std::string& userSig, vendors::im::V2TIMSucc succ,
        vendors::im::V2TIMFail fail);
    void logout(vendors::im::V2TIMSucc succ, vendors::im::V2TIMFail fail);

    // The IM identity: the application id of the set-up (0 before it), the
    // user id and signature of the latest login call (set even when that
    // login fails), and the own nick name and avatar URL of the latest
    // successful one. Logging out clears none of them.
    uint32_t sdkAppId() const { return m_sdkAppId; }
    const std::string& userID() const { return m_userId; }
    const std::string& userSig() const { return m_userSig; }
    const std::string& nickName() const { return m_nickName; }
    const std::string& faceUrl() const { return m_faceURL; }
    void setNickName(const std::string& nickName) { m_nickName = nickName; }
    void setFaceUrl(const std::string& faceUrl) { m_faceURL = faceUrl; }
    // Whether the kit's error toasts show; true from creation.
    bool enableToast() const { return m_enableToast; }
    // Also switches the kit's error toasts.
    void setEnableToast(bool enable);

    // Posts ImKitNotification_TIMMessageListener, then hands the message to
    // the login helper's title check.
    void onRecvNewMessage(const vendors::im::V2TIMMessage& message) override;
    // Post ImKitNotification_TIMUserStatusListener with 0 and 2.
    void onKickedOffline() override;
    void onUserSigExpired() override;
    // Posts ImKitNotification_TIMMessageRevokeListener with the id.
    void onRecvMessageRevoked(const std::string& msgID) override;

    // The rest of the listener table (ImKitEntryListeners.cpp): each call
    // posts its notification synchronously; the ones without one post
    // nothing.
    void onConnecting() override;
    void onConnectSuccess() override;
    void onConnectFailed(int code, const std::string& err) override;
    // Whether the last connection news was of a link connecting or failed:
    // a page made now cannot reach the IM service until the link is back.
    bool linkAway() const { return m_linkAway; }
    void onSelfInfoUpdated(const vendors::im::V2TIMUserFullInfo& info) override;
    void onRecvC2CReadReceipt(const std::vector<vendors::im::V2TIMMessageReceipt>& receiptList) override;
    void onRecvMessageModified(const vendors::im::V2TIMMessage& message) override;
    void onNewConversation(const std::vector<vendors::im::V2TIMConversation>& conversationList) override;
    void onConversationChanged(const std::vector<vendors::im::V2TIMConversation>& conversationList) override;
    void onTotalUnreadMessageCountChanged(uint64_t totalUnreadCount) override;
    void onMemberEnter(const std::string& groupID, const MemberList& memberList) override;
    void onMemberLeave(const std::string& groupID, const vendors::im::V2TIMGroupMemberInfo& member) override;
    void onMemberInvited(const std::string& groupID, const vendors::im::V2TIMGroupMemberInfo* opUser,
        const MemberList& memberList) override;
    void onGroupRecycled(const std::string& groupID, const vendors::im::V2TIMGroupMemberInfo* opUser) override;
    void onGroupInfoChanged(const std::string& groupID,
        const std::vector<vendors::im::V2TIMGroupChangeInfo>& changeInfoList) override;
    void onGroupAttributeChanged(const std::string& groupID,
        const std::map<std::string, std::string>& attributes) override;
    void onReceiveJoinApplication(const std::string& groupID, const vendors::im::V2TIMGroupMemberInfo& member,
        const std::string& opReason) override;
    void onRevokeAdministrator(const std::string& groupID, const vendors::im::V2TIMGroupMemberInfo* opUser,
        const MemberList& memberList) override;
    void onQuitFromGroup(const std::string& groupID) override;
    void onFriendApplicationListAdded(
        const std::vector<vendors::im::V2TIMFriendApplication>& applicationList) override;
    void onFriendApplicationListDeleted(const std::vector<std::string>& userIDList) override;
    void onFriendApplicationListRead() override;
    void onFriendListAdded(const std::vector<vendors::im::V2TIMFriendInfo>& infoList) override;
    void onFriendListDeleted(const std::vector<std::string>& userIDList) override;
    void onBlackListAdded(const std::vector<vendors::im::V2TIMFriendInfo>& infoList) override;
    void onBlackListDeleted(const std::vector<std::string>& userIDList) override;
    void onFriendProfileChanged(const std::vector<vendors::im::V2TIMFriendInfo>& infoList) override;

    // Posts name with no object and the userInfo the build block fills: its
    // setter keeps a key only with a value.
    using ImKitInfoSetter = std::function<void(const std::string& key, const nlohmann::json& value)>;
    void notify(const std::string& name, const std::function<void(const ImKitInfoSetter&)>& buildInfo);

    // Posts ImKitNotification_onKickOffFromGroup with the group id when the
    // logged-in player is among the kicked.
    void onMemberKicked(const std::string& groupID, const vendors::im::V2TIMGroupMemberInfo* opUser,
        const std::vector<vendors::im::V2TIMGroupMemberInfo>& memberList) override;
    // Posts "V2TIMGroupNotify_onGroupDismissed" {"groupID", "opUser"}, then
    // ImKitNotification_onGroupDismissed with the group id.
    void onGroupDismissed(const std::string& groupID, const vendors::im::V2TIMGroupMemberInfo* opUser) override;
    // Posts "V2TIMGroupNotify_onReceiveRESTCustomData" {"groupID", "data"}.
    void onReceiveRESTCustomData(const std::string& groupID, const std::string& data) override;

    // Stops listening and forgets the user and the configuration; the IM
    // SDK itself is reset by its own call. Test only.
    void resetForTesting();

private:
    // Makes the folders the chat pages copy media into.
    ImKitEntry();
    void readOwnProfile();

    bool m_listening = false;
    uint32_t m_sdkAppId = 0;
    bool m_enableToast = true;
    bool m_linkAway = false;
    vendors::im::ImKitConfig m_config;
    std::string m_userId;
    std::string m_userSig;
    std::string m_nickName;
    std::string m_faceURL;
};
