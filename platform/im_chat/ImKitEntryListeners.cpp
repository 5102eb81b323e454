/*
 * Turns the callbacks of the IM SDK's listeners into notifications on the default centre, by two
 * routes. News made of one value goes through postObject, which wraps it as the notification's
 * object. Group events with several fields go through notify, whose block fills a JSON userInfo
 * using the member converters of ImKitEntryInfo.h; onGroupRecycled takes both routes. The
 * connection callbacks also keep m_linkAway, which linkAway() hands to code that asks between
 * notifications.
 */
#include "platform/im_chat/ImKitEntry.h"

#include "platform/im_chat/ImKitEntryInfo.h"

#include "os/foundation/NotificationCenter.h"

#include <nlohmann/json.hpp>

#include <any>

// The IM entry's listener table beyond messages, status, kicks, dismissals
// and server data: every callback posts on the default centre at once, on
// the thread it came on.

using vendors::im::V2TIMGroupMemberInfo;

namespace {

// The type put into the std::any is part of the contract with observers, since std::any_cast
// matches the exact type only. A list or struct passed by reference is copied into the object, so
// it does not point back at the callback's argument.
void postObject(const char* name, std::any object)
{
    foundation::NotificationCenter::defaultCenter().post(name, std::move(object));
}

} // namespace

void ImKitEntry::onConnecting()
{
    // Set before the post, which is synchronous, so an observer asking linkAway() from its handler
    // already gets the new state.
    m_linkAway = true;
    // The explicit int32_t fixes the type observers cast to; an enum or a long here would make
    // their cast fail.
    postObject(ImKitNotification_TIMConnListener, int32_t(1));
}

void ImKitEntry::onConnectSuccess()
{
    // Cleared before the post for the same reason. A run of connecting, failed, connecting,
    // connected leaves the flag true, true, true, false and posts 1, 2, 1, 0.
    m_linkAway = false;
    postObject(ImKitNotification_TIMConnListener, int32_t(0));
}

void ImKitEntry::onConnectFailed(int, const std::string&)
{
    m_linkAway = true;
    // The code and the message are not passed on.
    postObject(ImKitNotification_TIMConnListener, int32_t(2));
}

void ImKitEntry::onSelfInfoUpdated(const vendors::im::V2TIMUserFullInfo& info)
{
    postObject(ImKitNotification_onSelfInfoUpdated, info);
}

void ImKitEntry::onRecvC2CReadReceipt(const std::vector<vendors::im::V2TIMMessageReceipt>& receiptList)
{
    postObject(ImKitNotification_onRecvMessageReceipts, receiptList);
}

void ImKitEntry::onRecvMessageModified(const vendors::im::V2TIMMessage& message)
{
    postObject(ImKitNotificaiton_TIMMessageModifiedListener, message);
}

void ImKitEntry::onNewConversation(const std::vector<vendors::im::V2TIMConversation>& conversationList)
{
    postObject(ImKitNotification_TIMRefreshListener_Add, conversationList);
}

void ImKitEntry::onConversationChanged(const std::vector<vendors::im::V2TIMConversation>& conversationList)
{
    postObject(ImKitNotification_TIMRefreshListener_Changed, conversationList);
}

void ImKitEntry::onTotalUnreadMessageCountChanged(uint64_t totalUnreadCount)
{
    // Held as uint64_t, so a cast to int or int32_t on the observer's side does not match.
    postObject(ImKitNotifiction_onTotalUnreadMessageCountChanged, totalUnreadCount);
}

void ImKitEntry::onMemberEnter(const std::string& groupID, const MemberList& memberList)
{
    // The block captures the arguments by reference and is good only while this callback runs; it
    // must not be stored.
    notify("V2TIMGroupNotify_onMemberEnter", [&](const ImKitInfoSetter& set) {
        set("groupID", groupID);
        set("memberList", imKitMemberListJson(memberList));
    });
}

void ImKitEntry::onMemberLeave(const std::string& groupID, const V2TIMGroupMemberInfo& member)
{
    // The member comes by reference, so unlike an opUser pointer it cannot be null and "member"
    // always gets an object.
    notify("V2TIMGroupNotify_onMemberLeave", [&](const ImKitInfoSetter& set) {
        set("groupID", groupID);
        set("member", imKitMemberJson(&member));
    });
}

void ImKitEntry::onMemberInvited(const std::string& groupID, const V2TIMGroupMemberInfo* opUser,
    const MemberList& memberList)
{
    // opUser may be null; imKitMemberJson then gives a JSON null and the setter leaves "opUser"
    // out, so observers must not count on that key.
    notify("V2TIMGroupNotify_onMemberInvited", [&](const ImKitInfoSetter& set) {
        set("groupID", groupID);
        set("opUser", imKitMemberJson(opUser));
        set("memberList", imKitMemberListJson(memberList));
    });
}

void ImKitEntry::onGroupRecycled(const std::string& groupID, const V2TIMGroupMemberInfo* opUser)
{
    // The detailed post goes first, so its observers have run before those of the plain one below.
    notify("V2TIMGroupNotify_onGroupRecycled", [&](const ImKitInfoSetter& set) {
        set("groupID", groupID);
        set("opUser", imKitMemberJson(opUser));
    });
    // Carries the group id alone; who recycled the group is found only in the userInfo above.
    postObject(ImKitNotification_onGroupRecycled, groupID);
}

void ImKitEntry::onGroupInfoChanged(const std::string& groupID,
    const std::vector<vendors::im::V2TIMGroupChangeInfo>& changeInfoList)
{
    // Starting from array() makes an empty change list an empty array; a default json would stay
    // null.
    nlohmann::json changes = nlohmann::json::array();
    // A braced list of pairs that each begin with a string becomes a JSON object, so each change
    // is one {"type", "key", "value"} entry.
    for (const auto& change : changeInfoList)
        changes.push_back({ { "type", change.type }, { "key", change.key }, { "value", change.value } });
    notify("V2TIMGroupNotify_onGroupInfoChanged", [&](const ImKitInfoSetter& set) {
        set("groupID", groupID);
        set("changeInfoList", changes);
    });
}

void ImKitEntry::onGroupAttributeChanged(const std::string& groupID,
    const std::map<std::string, std::string>& attributes)
{
    // The map becomes a JSON object keyed by attribute name, and an empty map an empty object.
    notify("V2TIMGroupNotify_onGroupAttributeChanged", [&](const ImKitInfoSetter& set) {
        set("groupID", groupID);
        set("attributes", nlohmann::json(attributes));
    });
}

void ImKitEntry::onReceiveJoinApplication(const std::string& groupID, const V2TIMGroupMemberInfo&, const std::string&)
{
    // The applicant and the reason are not passed on.
    postObject(ImKitNotification_onReceiveJoinApplication, groupID);
}

void ImKitEntry::onRevokeAdministrator(const std::string& groupID, const V2TIMGroupMemberInfo* opUser,
    const MemberList& memberList)
{
    notify("V2TIMGroupNotify_onRevokeAdministrator", [&](const ImKitInfoSetter& set) {
        set("groupID", groupID);
        set("opUser", imKitMemberJson(opUser));
        set("memberList", imKitMemberListJson(memberList));
    });
}

void ImKitEntry::onQuitFromGroup(const std::string& groupID)
{
    // Goes out as a plain group id under the "leave" name; onMemberLeave uses a different name and
    // a userInfo.
    postObject(ImKitNotification_onLeaveFromGroup, groupID);
}

void ImKitEntry::onFriendApplicationListAdded(const std::vector<vendors::im::V2TIMFriendApplication>& applicationList)
{
    postObject(ImKitNotification_onFriendApplicationListAdded, applicationList);
}

void ImKitEntry::onFriendApplicationListDeleted(const std::vector<std::string>& userIDList)
{
    // Deletions carry user ids where additions carry whole records, so the two need different
    // casts.
    postObject(ImKitNotification_onFriendApplicationListDeleted, userIDList);
}

void ImKitEntry::onFriendApplicationListRead()
{
    // There is nothing to pass on, so the object is an empty std::any and a cast on it fails.
    postObject(ImKitNotification_onFriendApplicationListRead, std::any());
}

void ImKitEntry::onFriendListAdded(const std::vector<vendors::im::V2TIMFriendInfo>& infoList)
{
    postObject(ImKitNotification_onFriendListAdded, infoList);
}

void ImKitEntry::onFriendListDeleted(const std::vector<std::string>& userIDList)
{
    postObject(ImKitNotification_onFriendListDeleted, userIDList);
}

void ImKitEntry::onBlackListAdded(const std::vector<vendors::im::V2TIMFriendInfo>& infoList)
{
    postObject(ImKitNotification_onBlackListAdded, infoList);
}

void ImKitEntry::onBlackListDeleted(const std::vector<std::string>& userIDList)
{
    postObject(ImKitNotification_onBlackListDeleted, userIDList);
}

void ImKitEntry::onFriendProfileChanged(const std::vector<vendors::im::V2TIMFriendInfo>& infoList)
{
    postObject(ImKitNotification_onFriendInfoUpdate, infoList);
}
