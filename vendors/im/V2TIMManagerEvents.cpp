/*
 * Sorts incoming event frames by their kind, updates the manager's login and profile state where
 * the kind calls for it, and calls the matching listeners. handleEvent is the entry point: it
 * deals with connection, user status and own-profile events itself and passes the others to a
 * handler per family. The handlers decode the frame into records first and then loop over the
 * listeners. Connection events share m_restoringLink and m_loginUser with the login code, so the
 * order in which these are set decides what listeners hear.
 */
#include "vendors/im/V2TIMManager.h"

#include "vendors/im/ImJsonRead.h"
#include "vendors/im/ImTransport.h"

#include <nlohmann/json.hpp>

#include <optional>

// The service's unasked frames, handed to the listeners. Each handler calls
// a copy of its listener list, since a listener may remove itself.

namespace vendors::im {

namespace {

// The service's status event values.
constexpr int kEventStatusKickedOffline = 0;
// A status other than these two, including the -1 used for a missing one, calls no listener and
// leaves the login as it is.
constexpr int kEventStatusUserSigExpired = 2;

std::optional<V2TIMGroupMemberInfo> eventMember(const nlohmann::json& event, const char* key)
{
    // The order of the tests matters: indexing a const object needs the key to exist, and value()
    // throws on anything but an object. A member counts only if its userID is a string.
    if (!event.contains(key) || !event[key].is_object() || !event[key].value("userID", nlohmann::json()).is_string())
        return std::nullopt;
    return V2TIMGroupMemberInfo::fromJson(event[key]);
}

// Applies the same userID test to each entry and skips those that fail, so three entries of which
// one has a numeric userID give two members. A missing list gives an empty one.
std::vector<V2TIMGroupMemberInfo> eventMembers(const nlohmann::json& event)
{
    std::vector<V2TIMGroupMemberInfo> members;
    if (event.contains("memberList") && event["memberList"].is_array()) {
        for (const auto& member : event["memberList"]) {
            if (member.is_object() && member.value("userID", nlohmann::json()).is_string())
                members.push_back(V2TIMGroupMemberInfo::fromJson(member));
        }
    }
    return members;
}

} // namespace

// The branches are tried in order, and the groupID test comes last as the catch-all for group
// events. A kind that no branch takes is dropped silently.
void V2TIMManager::handleEvent(const nlohmann::json& event)
{
    const std::string kind = imText(event, "event");
    if (kind == "connection") {
        const int state = static_cast<int>(imInt(event, "state", -1));
        if (state == ImTransport::kConnectionLost) {
            // A logged-in user is logged in again on a new connection; the
            // listeners hear it connecting. Without a login there is
            // nothing to come back to.
            if (m_loginUser.empty() || m_loginSig.empty()) {
                reportConnection(ImTransport::kConnectFailed, ImTransport::kNetworkFailure, imText(event, "desc"));
                return;
            }
            // Set before relogin, so that the connected event which follows is held back by the
            // check below.
            m_restoringLink = true;
            relogin();
            return;
        }
        // While logging in again the link is open before the user is back:
        // listeners hear of the connection once the login answered, so what
        // they ask for then is asked of a logged-in user.
        if (state == ImTransport::kConnected && m_restoringLink)
            return;
        reportConnection(state, ImTransport::kNetworkFailure, imText(event, "desc"));
    } else if (kind == "userStatus") {
        const int64_t status = imInt(event, "status", -1);
        const std::vector<V2TIMSDKListener*> listeners = m_sdkListeners;
        for (V2TIMSDKListener* listener : listeners) {
            if (status == kEventStatusKickedOffline)
                listener->onKickedOffline();
            else if (status == kEventStatusUserSigExpired)
                listener->onUserSigExpired();
        }
        // Runs after the listeners were told. With m_loginUser empty, a later lost connection is
        // reported as failed and does not start a new login. Clearing m_restoringLink lets the
        // next connected event through, and the calls and sends still waiting are ended with the
        // same error.
        if (status == kEventStatusKickedOffline || status == kEventStatusUserSigExpired) {
            m_loginUser.clear();
            m_restoringLink = false;
            failHeldCalls(kErrSdkNotLoggedIn, "not logged in", true);
            endSendsUnderWay(kErrSdkNotLoggedIn, "not logged in");
        }
    } else if (kind == "selfInfoUpdated") {
        const V2TIMUserFullInfo info = V2TIMUserFullInfo::fromJson(event.value("profile", nlohmann::json::object()));
        // A field the event leaves out keeps its old value: an update with only a nickname does
        // not touch the face URL. Both are stored before the listeners are called, so they find
        // the new values in place.
        if (info.nickName)
            m_selfNickName = *info.nickName;
        if (info.faceURL)
            m_selfFaceURL = *info.faceURL;
        const std::vector<V2TIMSDKListener*> listeners = m_sdkListeners;
        for (V2TIMSDKListener* listener : listeners)
            listener->onSelfInfoUpdated(info);
    } else if (kind == "newMessage" || kind == "messageRevoked" || kind == "messageModified"
        || kind == "c2cReadReceipt") {
        handleMessageEvent(kind, event);
    } else if (kind == "newConversation" || kind == "conversationChanged" || kind == "totalUnread") {
        // The next two tests match the start of the kind, so "friendListAdded" is taken and a kind
        // with "friend" further in is not.
        handleConversationEvent(kind, event);
    } else if (kind.rfind("friend", 0) == 0 || kind.rfind("blackList", 0) == 0) {
        handleFriendEvent(kind, event);
    } else if (kind.rfind("signaling", 0) == 0) {
        handleSignalingEvent(kind, event);
    } else if (event.value("groupID", nlohmann::json()).is_string()) {
        // The string test is a precondition of handleGroupEvent, which reads the groupID without
        // checking it again.
        handleGroupEvent(kind, event);
    }
}

// States other than the three named here call no listener. The code and description matter for a
// failed connection alone.
void V2TIMManager::reportConnection(int state, int code, const std::string& desc)
{
    const std::vector<V2TIMSDKListener*> listeners = m_sdkListeners;
    for (V2TIMSDKListener* listener : listeners) {
        if (state == ImTransport::kConnecting)
            listener->onConnecting();
        else if (state == ImTransport::kConnected)
            listener->onConnectSuccess();
        else if (state == ImTransport::kConnectFailed)
            listener->onConnectFailed(code, desc);
    }
}

void V2TIMManager::handleMessageEvent(const std::string& kind, const nlohmann::json& event)
{
    const std::vector<V2TIMAdvancedMsgListener*> listeners = m_messageListeners;
    if (kind == "messageRevoked") {
        const std::optional<std::string> msgID = imOptionalText(event, "msgID");
        // Without an id the loop runs over an empty list, which also keeps the empty optional from
        // being dereferenced.
        for (V2TIMAdvancedMsgListener* listener : msgID ? listeners : std::vector<V2TIMAdvancedMsgListener*>())
            listener->onRecvMessageRevoked(*msgID);
        return;
    }
    if (kind == "c2cReadReceipt") {
        std::vector<V2TIMMessageReceipt> receipts;
        if (event.contains("receiptList") && event["receiptList"].is_array()) {
            for (const auto& receipt : event["receiptList"])
                receipts.push_back({ imText(receipt, "userID"), imInt(receipt, "timestamp") });
        }
        for (V2TIMAdvancedMsgListener* listener : listeners)
            listener->onRecvC2CReadReceipt(receipts);
        return;
    }
    std::optional<V2TIMMessage> message = V2TIMMessage::fromJson(event.value("message", nlohmann::json()));
    if (!message)
        return;
    // Must come before the loop, so that the advanced listeners and reportSimpleMessage below see
    // the same completed message.
    completeReceived(*message);
    for (V2TIMAdvancedMsgListener* listener : listeners) {
        if (kind == "newMessage")
            listener->onRecvNewMessage(*message);
        else
            listener->onRecvMessageModified(*message);
    }
    // Simple listeners hear of new messages after the advanced ones; modified messages do not
    // reach them.
    if (kind == "newMessage")
        reportSimpleMessage(*message);
}

void V2TIMManager::handleConversationEvent(const std::string& kind, const nlohmann::json& event)
{
    const std::vector<V2TIMConversationListener*> listeners = m_conversationListeners;
    if (kind == "totalUnread") {
        // A missing count becomes -1 and is not reported, while 0 is a real count and is. The test
        // also guards the unsigned cast, which would turn -1 into 18446744073709551615.
        const int64_t count = imInt(event, "count", -1);
        for (V2TIMConversationListener* listener : count >= 0 ? listeners : std::vector<V2TIMConversationListener*>())
            listener->onTotalUnreadMessageCountChanged(static_cast<uint64_t>(count));
        return;
    }
    std::vector<V2TIMConversation> conversations;
    if (event.contains("conversationList") && event["conversationList"].is_array()) {
        for (const auto& item : event["conversationList"]) {
            if (std::optional<V2TIMConversation> conversation = V2TIMConversation::fromJson(item)) {
                // The same step as in getConversationList, so pushed and fetched conversations
                // show the last message by one rule.
                applyLocalLastMessage(*conversation);
                conversations.push_back(std::move(*conversation));
            }
        }
    }
    for (V2TIMConversationListener* listener : listeners) {
        // handleEvent lets two kinds get this far, so the else branch stands for
        // "conversationChanged". Another kind routed here would be reported as a change.
        if (kind == "newConversation")
            listener->onNewConversation(conversations);
        else
            listener->onConversationChanged(conversations);
    }
}

void V2TIMManager::handleGroupEvent(const std::string& kind, const nlohmann::json& event)
{
    const std::string groupID = event["groupID"];
    const std::optional<V2TIMGroupMemberInfo> opUser = eventMember(event, "opUser");
    // Points into opUser, which must therefore outlive the loop. It is null when the event names
    // no valid operator, and listeners receive that null.
    const V2TIMGroupMemberInfo* op = opUser ? &*opUser : nullptr;
    const std::vector<V2TIMGroupMemberInfo> members = eventMembers(event);
    // Unlike the operator, a missing member becomes a default record, so the listener is still
    // called and finds no user in it.
    const V2TIMGroupMemberInfo member = eventMember(event, "member").value_or(V2TIMGroupMemberInfo {});
    const std::vector<V2TIMGroupListener*> listeners = m_groupListeners;
    // The payloads were decoded above whatever the kind; the chain picks the ones its callback
    // takes. A kind not listed here passes through without a call.
    for (V2TIMGroupListener* listener : listeners) {
        if (kind == "memberEnter")
            listener->onMemberEnter(groupID, members);
        else if (kind == "memberLeave")
            listener->onMemberLeave(groupID, member);
        else if (kind == "memberInvited")
            listener->onMemberInvited(groupID, op, members);
        else if (kind == "memberKicked")
            listener->onMemberKicked(groupID, op, members);
        else if (kind == "memberInfoChanged")
            listener->onMemberInfoChanged(groupID, imTextList(event, "changedMembers"));
        else if (kind == "groupCreated")
            listener->onGroupCreated(groupID);
        else if (kind == "groupDismissed")
            listener->onGroupDismissed(groupID, op);
        else if (kind == "groupRecycled")
            listener->onGroupRecycled(groupID, op);
        else if (kind == "groupInfoChanged") {
            listener->onGroupInfoChanged(groupID,
                imRecords<V2TIMGroupChangeInfo>(event, "changeInfoList", V2TIMGroupChangeInfo::fromJson));
        } else if (kind == "groupAttributeChanged")
            listener->onGroupAttributeChanged(groupID, imTextMap(event, "attributes"));
        else if (kind == "receiveJoinApplication")
            listener->onReceiveJoinApplication(groupID, member, imText(event, "opReason"));
        else if (kind == "applicationProcessed")
            listener->onApplicationProcessed(groupID, op, imBool(event, "opResult"), imText(event, "opReason"));
        else if (kind == "grantAdministrator")
            listener->onGrantAdministrator(groupID, op, members);
        else if (kind == "revokeAdministrator")
            listener->onRevokeAdministrator(groupID, op, members);
        else if (kind == "quitFromGroup")
            listener->onQuitFromGroup(groupID);
        else if (kind == "groupCustomData")
            listener->onReceiveRESTCustomData(groupID, imText(event, "data"));
    }
}

void V2TIMManager::handleFriendEvent(const std::string& kind, const nlohmann::json& event)
{
    // Both payload forms are read up front, and the kind decides which is used: "friendListAdded"
    // passes full records, "friendListDeleted" just the ids. The list the event does not carry is
    // left unused.
    const std::vector<std::string> ids = imTextList(event, "userIDList");
    const std::vector<V2TIMFriendInfo> infos = imRecords<V2TIMFriendInfo>(event, "infoList", V2TIMFriendInfo::fromJson);
    const std::vector<V2TIMFriendshipListener*> listeners = m_friendListeners;
    for (V2TIMFriendshipListener* listener : listeners) {
        if (kind == "friendApplicationListAdded")
            listener->onFriendApplicationListAdded(imRecords<V2TIMFriendApplication>(event, "applicationList", V2TIMFriendApplication::fromJson));
        else if (kind == "friendApplicationListDeleted")
            listener->onFriendApplicationListDeleted(ids);
        else if (kind == "friendApplicationListRead")
            listener->onFriendApplicationListRead();
        else if (kind == "friendListAdded")
            listener->onFriendListAdded(infos);
        else if (kind == "friendListDeleted")
            listener->onFriendListDeleted(ids);
        else if (kind == "blackListAdded")
            listener->onBlackListAdded(infos);
        else if (kind == "blackListDeleted")
            listener->onBlackListDeleted(ids);
        else if (kind == "friendProfileChanged")
            listener->onFriendProfileChanged(infos);
    }
}

} // namespace vendors::im
