#pragma once

#include "tools/standin-server/ImGroupStore.h"
#include "tools/standin-server/ImMediaStore.h"
#include "tools/standin-server/Service.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace standin {

class ImSession;
class Router;

// The path of the IM service's WebSocket endpoint.
inline constexpr std::string_view kImWebSocketPath = "/im/ws";
// The IM service's part of the stand-in's control endpoint.
inline constexpr std::string_view kImControlPrefix = "/channel-control/im/";

// The IM service the client SDK's IM stand-in talks to over one WebSocket per
// client, in JSON text frames.
//
// Requests carry an "id" that the reply repeats, with "code" (0 on success)
// and "desc":
//   {"id", "op": "login", "userId", "userSig"}
//   {"id", "op": "logout"}
//   {"id", "op": "getUsersInfo", "userIds": [...]}  → "users": [profile...]
//   {"id", "op": "setSelfInfo", "info": {profile fields}}
//   {"id", "op": "sendMessage", "receiver" | "groupID", "message": {message
//     fields}}  → "message": the message as stored and delivered
//   {"id", "op": "revokeMessage", "msgID"}
//   {"id", "op": "getHistory", "userID" | "groupID", "count", "lastMsgID"}
//     → "messages": the conversation's messages, newest first, from the one
//     before lastMsgID (from the newest without it), at most count; a
//     revoked one has "revoked": true. Only members read a group's.
//   {"id", "op": "upload", "kind": "image" | "file", "data": Base64 piece,
//     "uploadID" (after the first piece), "last"}  → "uploadID", and "uuid"
//     after the last piece (ImMediaStore); a message names its files by it:
//     "images": [{"uuid"}] or "media": {"uuid", "snapshotUUID"}
//   {"id", "op": "deleteMessages", "msgIDList"}: gone from this user's history
//   {"id", "op": "markAsRead", "userID" | "groupID"}
//   {"id", "op": "getConversationList", "nextSeq", "count"}  →
//     "conversationList", "nextSeq", "isFinished"
//   {"id", "op": "getConversation" | "deleteConversation", "conversationID"}
//   {"id", "op": "setConversationDraft", "conversationID", "draftText"}
//   {"id", "op": "pinConversation", "conversationID", "isPinned"}
//   {"id", "op": "getGroupsInfo", "groupIDList"}  → "results": [{"resultCode",
//     "resultMsg", "info"}]
//   {"id", "op": "setGroupInfo", "groupID", "info"}; "setGroupReceiveMessageOpt"
//     {"groupID", "opt"}; "getGroupMemberList" {"groupID", "filter",
//     "nextSeq"} → "memberList", "nextSeq"; "getGroupMembersInfo" {"groupID",
//     "memberList"} → "memberList"; "joinGroup" {"groupID", "message"};
//     "quitGroup", "dismissGroup" {"groupID"}; "kickGroupMember" {"groupID",
//     "memberList"} → "resultList": [{"userID", "result": 1 removed, 2 no
//     member}]; "getJoinedGroupList" → "groupList": [info]; "setGroupMemberRole" {"groupID", "userID", "role"};
//     "getGroupApplicationList" → "applicationList", "unreadCount";
//     "answerGroupApplication" {"groupID", "userID", "accept", "reason"}
//   {"id", "op": "getFriendList", "userIDList" (all when absent)} → "infoList"
//   {"id", "op": "createGroup", "info": {"groupID" (made up when empty),
//     "groupType", "groupName", "faceURL", "introduction", "notification",
//     "groupAddOpt"}} → "groupID"; the creator owns it; an "AVChatRoom"
//     takes anyone and is nobody's conversation (ImServiceAttributes.cpp)
//   {"id", "op": "initGroupAttributes" | "setGroupAttributes", "groupID",
//     "attributes": {key: text}}, "deleteGroupAttributes" {"groupID", "keys"
//     (all when absent or empty)}, "getGroupAttributes" {"groupID", "keys"}
//     → "attributes": members only; each change sends every member
//     {"event": "groupAttributeChanged", "groupID", "attributes": all}
//   {"id", "op": "invite", "inviteID" (the client's), "inviteeList",
//     "groupID", "data"}, "acceptInvitation" | "rejectInvitation" |
//     "cancelInvitation" {"inviteID", "data"}: invitees hear
//     "signalingNewInvitation" {"inviteID", "inviter", "groupID",
//     "inviteeList", "data"} and "signalingInvitationCancelled" {"inviteID",
//     "inviter", "data"}; the inviter and the other invitees hear
//     "signalingInviteeAccepted" | "signalingInviteeRejected" {"inviteID",
//     "invitee", "data"}. Only a waiting invitee answers, only the inviter
//     cancels (ImServiceSignalling.cpp). An invite with "onlineUserOnly"
//     false (and its "timeout") is also stored: the invitation and each
//     answer or cancel become a custom message from the one who acted in the
//     one-to-one conversation of inviter and invitee, whose data is the
//     record {"businessID": 1, "inviteID", "inviter", "actionType" (1
//     invite, 2 cancel, 3 accept, 4 reject), "inviteeList", "data",
//     "timeout", "groupID"}
// A conversation is {"conversationID": "c2c_<user>" | "group_<group>",
// "userID" | "groupID", "groupType", "showName", "faceUrl", "recvOpt",
// "unreadCount", "lastMessage", "draftText", "draftTimestamp", "isPinned",
// "orderKey", "groupAtInfoList": [{"seq", "atType"}]}; a pinned
// conversation's order key is above every unpinned one's; getConversation of
// a group the user has not joined gives its name and picture without
// messages; a new message, a read mark, a draft or a pin sends the user
// {"event": "newConversation" (the first time) | "conversationChanged",
// "conversationList"} and {"event": "totalUnread", "count"}; the reader of
// one-to-one messages sends their sender {"event": "c2cReadReceipt",
// "receiptList": [{"userID", "timestamp"}]}. Group changes reach the members as events named after the
// group listener's calls ("memberEnter", "memberLeave", "groupInfoChanged",
// "receiveJoinApplication", "applicationProcessed", "grantAdministrator",
// "revokeAdministrator", "quitFromGroup", "groupRecycled", ...).
//
// A profile is {"userID", "nickName", "faceURL", "selfSignature",
// "customInfo": {key: text}}. Events come unasked:
//   {"event": "userStatus", "status": 0 kicked offline | 2 signature expired}
//   {"event": "newMessage", "message": {"msgID", "sender", "nickName",
//     "faceURL", "timestamp", "elemType": "text" | "custom", "text", "data",
//     "cloudCustomData", and "groupID" or "userID" for a sent message}}
//   {"event": "messageRevoked", "msgID"}
//
// The service decides who sent a message: whatever sender a client writes,
// a sent message carries the signed-in user of its connection with that
// user's profile names, and gets the service's id and time. Into a group
// only members send, and into an all-muted group only its owner and admins;
// a message to a user reaches that user's connections, one to a group every
// other member's. Only the sender revokes a message, and only for 120
// seconds after it was sent; the other side of the conversation hears of it.
// A send that carries its device's "localKey" is stored once: the same key
// from the same sender again (its first reply was lost) is answered with the
// message kept the first time. A "ping" is answered {"code": 0}.
//
// A login is accepted when its signature is the one the login model issues
// for the user with the scenario's secret (signatureFor). A repeated login of
// the same user on one connection succeeds at once; a login of another user
// on it moves the connection to that user. A login of a user who is online
// on another connection kicks that connection offline (its status event 0).
//
// Scenario: {"secret": "…", "profiles": {userId: {profile fields}},
// "groups": {see ImGroupStore}, "friends": {userId: [userId...]}}; the
// stand-in program takes it from the "im" object of the platform scenario.
//
// The control endpoint (mounted at kImControlPrefix), each a POST of a JSON
// object, answered {} or 400:
//   "failLogin" {"userId" (any user when absent), "code", "desc"}: the next
//     fresh login of that user fails with that code;
//   "userStatus" {"userId", "status"}: every connection of the user gets the
//     status event;
//   "drop" {"userId"}: every connection of the user is cut without a close,
//     as a failing network does; a client that comes back logs in again;
//   "hold" {"userId", "held"}: true holds everything the user's open
//     connections would write, answers and events, while their calls take
//     effect, as a service that hangs or a link left half-open; false writes
//     what waited. A connection made later is not held;
//   "offline" {"userId", "offline"}: true cuts the user's connections as
//     "drop" does and answers the user's logins as a failing network would
//     (code 6002, so the client tries again later) until false lifts it;
//   "message" {"sender", "receiver" (every logged-in connection when absent)
//     or "groupID", "elemType" (any kind a client sends), "text", "data",
//     "faceIndex", "images" or "media" as the service stores them,
//     "cloudCustomData"}: a message as any user; a group message reaches the
//     group's other members and stays in the group's history. An image
//     message may give "picture" (a picture file in Base64) instead of
//     "images": the service keeps it as the sender's upload, as a client's
//     send does, and the message carries its sizes;
//   "cutMedia" {"uuid" (an upload's id, as its URLs name it), "bytes",
//     "times"}: the next "times" fetches of the upload's files give only its
//     first "bytes" bytes, complete as HTTP answers, as a transfer that
//     broke off would leave them; later fetches give them whole.
//   "fail" {"op", "userId" (any user when absent), "code", "desc", "every"
//     (true: every call, else the next one)}: calls of that operation by
//     that user fail with that code and description; login keeps its own
//     "failLogin".
//   "kick" {"groupID", "opUser" (optional), "memberList": [userId...]}: the
//     members leave the group; every member before the kick hears
//     {"event": "memberKicked", "groupID", "opUser", "memberList"};
//   "dismiss" {"groupID", "opUser" (optional)}: the group goes; its members
//     hear {"event": "groupDismissed", "groupID", "opUser"};
//   "groupCustomData" {"groupID", "data", "toUser" (optional)}: the members,
//     or only the user "toUser" when it is given and not empty, hear
//     {"event": "groupCustomData", "groupID", "data"}.
//   "joinApplication" {"groupID", "fromUser", "requestMsg"}: the user asks to
//     join as joinGroup does into a group that needs approval;
//   "recycle" {"groupID", "opUser"}: the group goes, its members hear
//     "groupRecycled"; "quit" {"groupID", "userID"}: the user leaves;
//   "role" {"groupID", "userID", "role" (200 or 300), "opUser"}: the
//     members hear "grantAdministrator" or "revokeAdministrator";
//   "modifyMessage" {"msgID", "text", "data", "cloudCustomData"}: the
//     stored message changes and its conversation hears "messageModified";
//   "delay" {"op", "userId" (any user when absent), "ms", "every"}: calls
//     of that operation are answered that much later.
// An operator is sent as {"userID"}; an event without one has no "opUser".
// GET "logins" lists the login attempts {"userId", "code"}; GET "state" gives
// {"groups", "messages" (stored, with their cloud data), "calls": [{"userId",
// "op", "code"}]} for a test or script to check.
//
// Sessions call in on the server's thread; the control methods may be called
// from any thread.
class ImService final : public Service {
public:
    explicit ImService(nlohmann::json scenario);

    // Seconds since 1970 for message times and the revoke limit; the system
    // clock unless a test sets its own. Call before serving.
    void setClock(std::function<int64_t()> nowSeconds) { m_now = std::move(nowSeconds); }

    // The signature the login model issues for an IM user: lower-case hex
    // HMAC-SHA256 of the user id under the secret.
    [[nodiscard]] static std::string signatureFor(const std::string& secret, const std::string& userId);

    [[nodiscard]] Response handle(const Request& request, std::string_view subPath) override;

    // Control operations; any thread. False when the arguments are unusable.
    bool failNextLogin(const nlohmann::json& rule);
    bool addFailure(const nlohmann::json& rule);
    // "kick", "dismiss" and "groupCustomData" of the control endpoint.
    bool groupControl(const std::string& operation, const nlohmann::json& body);
    [[nodiscard]] nlohmann::json state() const;
    // Cuts every connection of the user, as a network failure would.
    bool dropUser(const std::string& userId);
    // Answers now the user's calls of op that a "delay" holds.
    bool releaseDelayed(const std::string& userId, const std::string& op);
    // The "hold" control: the user's open connections write nothing (the
    // answers to their calls and the events for them wait, while the calls
    // take effect) until let go, when what waited goes out in order.
    bool holdAnswers(const std::string& userId, bool held);
    // The "offline" control: holds the user's link down, or lets it back.
    bool setUserOffline(const std::string& userId, bool offline);
    bool raiseUserStatus(const std::string& userId, int status);
    // baseUrl ("http://host:port") is where the service is reached, for the
    // URLs of a picture the message uploads.
    bool postMessage(const nlohmann::json& message, const std::string& baseUrl = {});
    [[nodiscard]] nlohmann::json loginAttempts() const;
    [[nodiscard]] std::optional<nlohmann::json> profileOf(const std::string& userId) const;

    // The platform server's view of the groups, for its chat tools; any
    // thread. A copy of the group's record (ImGroupStore), none when it does
    // not exist.
    [[nodiscard]] std::optional<nlohmann::json> groupRecord(const std::string& groupId) const;
    // Every group's record, in id order.
    [[nodiscard]] nlohmann::json groupRecords() const;
    // Whether the user's request to join the group waits for an answer.
    [[nodiscard]] bool hasWaitingApplication(const std::string& groupId, const std::string& userId) const;
    // Makes a group owned by owner from a seed of the scenario's form, with
    // the avatar (Base64 of an image) stored among the owner's uploads and
    // served under baseUrl as the group's face URL. The error text instead
    // when the avatar is no image or the id is taken.
    struct CreatedGroup {
        std::string groupId;
        std::string error;
    };
    CreatedGroup createGroup(const std::string& groupId, const std::string& owner, nlohmann::json seed,
        const std::string& avatarBase64, const std::string& baseUrl);

    // For the sessions; server thread. The reply frame's fields.
    nlohmann::json login(const std::shared_ptr<ImSession>& session, const std::string& userId,
        const std::string& userSig);
    void logout(const ImSession& session);
    nlohmann::json usersInfo(const nlohmann::json& userIds) const;
    nlohmann::json setSelfInfo(const ImSession& session, const nlohmann::json& info);
    nlohmann::json sendMessage(const ImSession& session, const nlohmann::json& request);
    nlohmann::json revokeMessage(const ImSession& session, const nlohmann::json& request);
    nlohmann::json history(const ImSession& session, const nlohmann::json& request) const;
    void sessionEnded(const ImSession& session);
    // The operations beyond login, profiles and messages; server thread.
    nlohmann::json answerRequest(const ImSession& session, const std::string& op, const nlohmann::json& request);
    // How long to hold this call of op on the session (zero for no delay),
    // and the number under which the state lists it as held until
    // delayOver is called with it.
    struct InjectedDelay {
        std::chrono::milliseconds delay { 0 };
        uint64_t heldCall = 0;
    };
    InjectedDelay injectedDelay(const ImSession& session, const std::string& op);
    void delayOver(uint64_t heldCall);
    // Serves the uploaded media; mounted at kImMediaPrefix.
    [[nodiscard]] const std::shared_ptr<ImMediaStore>& media() const { return m_media; }
    // Control: "joinApplication", "join", "recycle", "quit", "role",
    // "modifyMessage" and "delay".
    bool memberControl(const std::string& operation, const nlohmann::json& body);
    // The injected failure for this call of op on the session, if any.
    std::optional<nlohmann::json> injectedFailure(const ImSession& session, const std::string& op);
    // Notes a call and its outcome code for the state.
    void noteCall(const ImSession& session, const std::string& op, int code);

private:
    struct Connection {
        std::weak_ptr<ImSession> session;
        std::string userId;
    };
    std::vector<std::shared_ptr<ImSession>> sessionsOf(const std::optional<std::string>& userId) const;
    nlohmann::json profileLocked(const std::string& userId) const;
    int64_t nowSeconds() const;
    std::string userOfLocked(const ImSession& session) const;
    // The message the sender sent under that key, if any.
    std::optional<nlohmann::json> sentWithKeyLocked(const std::string& sender, const std::string& localKey) const;
    // A new message from sender with the service's id, time and the
    // sender's profile names, carrying the content fields of fields.
    nlohmann::json stampedMessageLocked(const std::string& sender, const nlohmann::json& fields);
    // The connections of every user but one.
    std::vector<std::shared_ptr<ImSession>> sessionsOfUsersLocked(const std::vector<std::string>& userIds,
        const std::string& except) const;
    Response handleControl(const Request& request, std::string_view subPath);

    // What one user keeps of one conversation.
    struct ConversationState {
        bool pinned = false;
        std::string draft;
        int64_t draftTime = 0;
        uint64_t readSeq = 0;
        // Messages up to this one are gone for the user (a deleted
        // conversation); the conversation is off the list until a newer one.
        uint64_t clearedSeq = 0;
        bool deleted = false;
        int recvOpt = 0;
    };
    using Frames = std::vector<std::pair<std::string, nlohmann::json>>;

    // Conversations (ImServiceConversations.cpp); all with the lock held.
    static std::string conversationIdOf(const nlohmann::json& message, const std::string& user);
    bool visibleLocked(const nlohmann::json& message, const std::string& user,
        const std::string& conversationId) const;
    std::vector<std::string> conversationIdsLocked(const std::string& user) const;
    std::optional<nlohmann::json> conversationLocked(const std::string& user, const std::string& conversationId) const;
    // The conversation of an existing group the user has not joined, as
    // getConversation gives it: no messages, no unread count, order key 0.
    std::optional<nlohmann::json> unjoinedGroupConversationLocked(const std::string& user,
        const std::string& conversationId) const;
    uint64_t totalUnreadLocked(const std::string& user) const;
    // Tells the user's connections of a changed conversation and the total.
    void announceConversationLocked(const std::string& user, const std::string& conversationId);
    void deliverLocked(const std::string& user, const nlohmann::json& frame) const;
    void deliverToMembersLocked(const std::string& groupId, const nlohmann::json& frame) const;
    nlohmann::json conversationRequestLocked(const std::string& user, const std::string& op,
        const nlohmann::json& request);
    nlohmann::json markAsReadLocked(const std::string& user, const nlohmann::json& request);
    // Groups (ImServiceGroups.cpp); all with the lock held.
    nlohmann::json groupRequestLocked(const std::string& user, const std::string& op, const nlohmann::json& request);
    nlohmann::json memberJsonLocked(const std::string& groupId, const std::string& userId) const;
    // Posts a group tip (kind, operator, the members it names and its
    // fields) into the group's history and to every member, as the service's
    // own message, neither unread nor any conversation's last message.
    void postGroupTipsLocked(const std::string& groupId, int type, const nlohmann::json& opMember,
        const nlohmann::json& memberList, nlohmann::json fields = nlohmann::json::object());
    nlohmann::json groupInfoLocked(const std::string& groupId, const std::string& user) const;
    nlohmann::json joinLocked(const std::string& user, const std::string& groupId, const std::string& message,
        bool askAlways);
    // Makes the user a member of the group that joined it now: the members
    // hear it, the user's conversation with the group begins and the group
    // shows the join tip.
    void addJoinedMemberLocked(const std::string& user, const std::string& groupId);
    nlohmann::json quitLocked(const std::string& user, const std::string& groupId);
    nlohmann::json kickLocked(const std::string& user, const std::string& groupId, const nlohmann::json& members);
    nlohmann::json setRoleLocked(const std::optional<std::string>& opUser, const std::string& groupId,
        const std::string& userId, int role);
    nlohmann::json setGroupInfoLocked(const std::string& user, const std::string& groupId, const nlohmann::json& info);
    nlohmann::json answerApplicationLocked(const std::string& user, const nlohmann::json& request);
    nlohmann::json friendsLocked(const std::string& user, const nlohmann::json& request) const;
    // Created groups and shared attributes (ImServiceAttributes.cpp) and
    // signalling (ImServiceSignalling.cpp); all with the lock held.
    bool makesConversationLocked(const std::string& groupId) const;
    nlohmann::json createGroupLocked(const std::string& user, const nlohmann::json& request);
    nlohmann::json attributesRequestLocked(const std::string& user, const std::string& op,
        const nlohmann::json& request);
    nlohmann::json inviteLocked(const std::string& user, const nlohmann::json& request);
    nlohmann::json answerInvitationLocked(const std::string& user, const std::string& op,
        const nlohmann::json& request);
    // Keeps a signalling record as a custom message from sender to receiver
    // in their conversation, and tells both of them.
    void storeSignallingMessageLocked(const std::string& sender, const std::string& receiver,
        const std::string& record);
    // The media of a message to store, from the files its sender uploaded;
    // false when the message names files that are not the sender's.
    bool attachMediaLocked(const std::string& sender, const std::string& baseUrl, const nlohmann::json& content,
        nlohmann::json& message) const;

    mutable std::mutex m_mutex;
    std::string m_secret;
    nlohmann::json m_profiles = nlohmann::json::object();
    std::vector<nlohmann::json> m_failRules;
    std::set<std::string> m_offlineUsers;
    std::vector<nlohmann::json> m_opFailures;
    nlohmann::json m_calls = nlohmann::json::array();
    nlohmann::json m_attempts = nlohmann::json::array();
    std::map<const ImSession*, Connection> m_connections;
    unsigned long m_nextMessageId = 1;
    // Sequence numbers go on rising from one start of the service to the
    // next (see imFirstSequence).
    uint64_t m_nextSequence = 1;
    // Message ids are "msg-<start>-<n>", <start> differing from one start
    // of the service to the next: clients keep their histories across a
    // restart and drop a message whose id they already hold.
    const std::string m_messageIdPrefix;
    ImGroupStore m_groups;
    std::vector<nlohmann::json> m_messages;
    // The id of the message each sender sent under a device's key.
    std::map<std::pair<std::string, std::string>, std::string> m_sentKeys;
    std::function<int64_t()> m_now;
    std::shared_ptr<ImMediaStore> m_media = std::make_shared<ImMediaStore>();
    nlohmann::json m_friends = nlohmann::json::object();
    // By user, then by conversation id.
    std::map<std::string, std::map<std::string, ConversationState>> m_conversations;
    // The conversations each user has heard of.
    std::map<std::string, std::set<std::string>> m_knownConversations;
    // Messages each user deleted from the own history.
    std::map<std::string, std::set<std::string>> m_deletedMessages;
    std::vector<nlohmann::json> m_applications;
    std::vector<nlohmann::json> m_delays;
    // The calls a delay holds, by number: their user and operation.
    std::map<uint64_t, nlohmann::json> m_delayedCalls;
    uint64_t m_nextDelayedCall = 1;
    // Open signalling invitations by id: {"inviter", "groupID", "pending":
    // [invitee...], "inviteeList" (all of them), "data", "stored" (kept as
    // messages), "timeout"}.
    std::map<std::string, nlohmann::json> m_invitations;
};

// The text under key in a JSON object; fallback when the value is absent or
// no text.
[[nodiscard]] std::string imTextField(const nlohmann::json& object, const char* key, std::string fallback = {});

// The IM service of the platform scenario file's "im" object; null with an
// error text when the file cannot be read, and null without one when the
// scenario has no "im" object.
struct ImServiceResult {
    std::shared_ptr<ImService> service;
    std::string error;
    // The "im" object itself, which the audio room service shares.
    nlohmann::json scenario;
};
[[nodiscard]] ImServiceResult loadImService(const std::string& platformScenarioPath);

// Serves the IM service's WebSocket endpoint from the router and mounts its
// control endpoint; false when the control prefix is taken.
[[nodiscard]] bool mountImService(Router& router, const std::shared_ptr<ImService>& service);

} // namespace standin
