#pragma once

#include "vendors/im/V2TIMConversation.h"
#include "vendors/im/V2TIMFriendTypes.h"
#include "vendors/im/V2TIMGroupTypes.h"
#include "vendors/im/V2TIMListeners.h"
#include "vendors/im/V2TIMSignaling.h"
#include "vendors/im/V2TIMTypes.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vendors::im {

class ImLocalStore;
class ImTransport;

// The IM SDK: set-up, login and logout, the own and other users' profiles,
// sending and revoking messages, and the listeners for the account's status
// and for new and revoked messages. It talks to the IM service at the setting
// "im.serviceUrl" over one ImTransport, made at the first login after set-up.
// Every block and listener call arrives on the main queue; each login's
// outcome is an "imLogin" transcript line with the user id and the code.
//
// Calls while the connection comes back: from the loss of a logged-in
// user's connection until the login with the kept signature answers, calls
// that need the login are held back, never sent on a connection that is not
// logged in. A message to send waits through every failed attempt and goes
// once the user is back; it fails with the network failure code when the
// service refuses the kept signature. Any other call waits only for an
// attempt under way and otherwise fails with kErrSdkLinkRestoring, so that a
// screen can say the chat is reconnecting and ask again once the listeners
// hear the connection back. Such failures are described in the app's own
// language, as pages show them. A logout fails every held call. A message
// that fails so (the user logged out, another logged in, or the service
// refused the kept signature) stays in its writer's local history as failed,
// as the writer last saw it: with its local files (named relative to the
// home folder) and the writer's names and picture. A later send of it that
// succeeds, or its deletion, takes it out, whichever copy of it (the kept
// one, or the one first sent) goes.
// A message that cannot leave at once (held for the link, or uploading its
// files) is kept so from the moment it waits until it is sent or deleted, so
// a quit, a crash or a killed process loses nothing: the next session's
// history shows it failed, to be sent again. While this client still sends
// it, the history leaves that copy out: the row that sends it shows it.
//
// The link has two bounds, in seconds of the settings (see ImTransport): a
// call the service does not answer within "im.replyTimeoutSeconds" fails
// with ImTransport::kRequestTimedOut (a send then shows failed; the service
// keeps one message however often its writer sends it again), and a link
// silent through two periods of "im.keepAliveSeconds" despite a ping is
// taken as lost, so the usual login again and catch-up run.
// The app uses the shared instance; a test may make more clients of its own,
// each with its own connection. Main thread.
class V2TIMManager {
public:
    V2TIMManager();
    ~V2TIMManager();
    // A client is one connection; its transport calls back into it.
    V2TIMManager(const V2TIMManager&) = delete;
    V2TIMManager& operator=(const V2TIMManager&) = delete;

    // The IM SDK's codes for failures found before the service is asked.
    static constexpr int kErrSdkNotInitialized = 6013;
    static constexpr int kErrSdkNotLoggedIn = 6014;
    static constexpr int kErrInvalidParameters = 6017;
    // A call made while a lost connection is being restored, which could
    // not wait for it (see "Calls while the connection comes back" below).
    static constexpr int kErrSdkLinkRestoring = 6200;
    // A delete of a message whose send can no longer be stopped: its request
    // is already on its way to the service.
    static constexpr int kErrSdkMessageOnItsWay = 6201;
    // The link's bounds: their settings and their values when unset.
    static constexpr const char* kReplyTimeoutSetting = "im.replyTimeoutSeconds";
    static constexpr const char* kKeepAliveSetting = "im.keepAliveSeconds";
    static constexpr double kDefaultReplyTimeoutSeconds = 30;
    static constexpr double kDefaultKeepAliveSeconds = 20;

    static V2TIMManager& sharedInstance();

    // Remembers the application id and reads the service's address; false
    // when the setting is missing. A second call keeps the first set-up.
    bool initSDK(int32_t sdkAppID, const V2TIMSDKConfig& config);
    bool isInitialized() const { return m_initialized; }
    int32_t sdkAppID() const { return m_sdkAppID; }

    // Listeners are borrowed and must be removed before they go; adding one
    // twice keeps it once.
    void addSDKListener(V2TIMSDKListener* listener);
    void removeSDKListener(V2TIMSDKListener* listener);
    void addAdvancedMsgListener(V2TIMAdvancedMsgListener* listener);
    void removeAdvancedMsgListener(V2TIMAdvancedMsgListener* listener);
    void addConversationListener(V2TIMConversationListener* listener);
    void removeConversationListener(V2TIMConversationListener* listener);
    void addGroupListener(V2TIMGroupListener* listener);
    void removeGroupListener(V2TIMGroupListener* listener);
    void addFriendListener(V2TIMFriendshipListener* listener);
    void removeFriendListener(V2TIMFriendshipListener* listener);
    void addSignalingListener(V2TIMSignalingListener* listener);
    void removeSignalingListener(V2TIMSignalingListener* listener);
    void addSimpleMsgListener(V2TIMSimpleMsgListener* listener);
    void removeSimpleMsgListener(V2TIMSimpleMsgListener* listener);

    void login(const std::string& userID, const std::string& userSig, V2TIMSucc succ, V2TIMFail fail);
    void logout(V2TIMSucc succ, V2TIMFail fail);
    // The logged-in user's id; "" when none.
    const std::string& getLoginUser() const { return m_loginUser; }

    void getUsersInfo(const std::vector<std::string>& userIDList,
        std::function<void(const std::vector<V2TIMUserFullInfo>&)> succ, V2TIMFail fail);
    // Writes the fields of info that are set to the own profile.
    void setSelfInfo(const V2TIMUserFullInfo& info, V2TIMSucc succ, V2TIMFail fail);

    // A message of one element, from the logged-in user, not yet sent.
    V2TIMMessage createTextMessage(const std::string& text) const;
    V2TIMMessage createCustomMessage(const std::string& data) const;
    // A group text that mentions these members (kImSDK_MesssageAtALL for
    // everyone).
    V2TIMMessage createTextAtMessage(const std::string& text, const std::vector<std::string>& atUserList) const;
    V2TIMMessage createFaceMessage(int32_t index, const std::string& data) const;
    // Media messages of local files; sendMessage uploads the files first.
    V2TIMMessage createImageMessage(const std::string& imagePath) const;
    V2TIMMessage createSoundMessage(const std::string& audioFilePath, int32_t duration) const;
    V2TIMMessage createVideoMessage(const std::string& videoFilePath, const std::string& type, int32_t duration,
        const std::string& snapshotPath) const;
    V2TIMMessage createFileMessage(const std::string& filePath, const std::string& fileName) const;
    // Sends the message to the user receiver or into the group groupID (one
    // of them empty). succ gets the message as the service stored it: its
    // id, sender and time are the service's, its status sent.
    void sendMessage(const V2TIMMessage& message, const std::string& receiver, const std::string& groupID,
        std::function<void(const V2TIMMessage&)> succ, V2TIMFail fail);
    // The same with the push text for offline members (none: no push) and
    // the upload's progress in percent: a media message reports its files'
    // bytes as they reach the service, any other message 100 once.
    using V2TIMProgress = std::function<void(uint32_t progress)>;
    void sendMessage(const V2TIMMessage& message, const std::string& receiver, const std::string& groupID,
        const V2TIMOfflinePushInfo* offlinePushInfo, V2TIMProgress progress,
        std::function<void(const V2TIMMessage&)> succ, V2TIMFail fail);
    // Revokes a message the logged-in user sent.
    void revokeMessage(const V2TIMMessage& message, V2TIMSucc succ, V2TIMFail fail);
    // Deletes messages from the logged-in user's history (the others keep
    // theirs). A message of the user's that has not left the device is not
    // sent: its send, waiting for the link or uploading its files, ends with
    // neither of its blocks run, and the device's kept copy goes. Messages
    // the service never had are deleted on the device alone, link or not. A
    // message whose send is already on its way to the service cannot be
    // stopped: the call then fails with kErrSdkMessageOnItsWay and deletes
    // nothing.
    void deleteMessages(const std::vector<V2TIMMessage>& messages, V2TIMSucc succ, V2TIMFail fail);
    // Marks a conversation read up to its newest message; the other user of
    // a one-to-one conversation gets a read receipt.
    void markC2CMessageAsRead(const std::string& userID, V2TIMSucc succ, V2TIMFail fail);
    void markGroupMessageAsRead(const std::string& groupID, V2TIMSucc succ, V2TIMFail fail);

    // The logged-in user's conversations, pinned first, then by order key,
    // count at a time from the cursor nextSeq (0 at first); succ gets the
    // page, the next cursor and whether this was the last page.
    using V2TIMConversationPageSucc
        = std::function<void(const std::vector<V2TIMConversation>& list, uint64_t nextSeq, bool isFinished)>;
    void getConversationList(uint64_t nextSeq, int count, V2TIMConversationPageSucc succ, V2TIMFail fail);
    void getConversation(const std::string& conversationID, std::function<void(const V2TIMConversation&)> succ,
        V2TIMFail fail);
    // An empty draft removes it.
    void setConversationDraft(const std::string& conversationID, const std::string& draftText, V2TIMSucc succ,
        V2TIMFail fail);
    void pinConversation(const std::string& conversationID, bool isPinned, V2TIMSucc succ, V2TIMFail fail);
    // Takes the conversation off the list with its history for this user,
    // until a new message brings it back.
    void deleteConversation(const std::string& conversationID, V2TIMSucc succ, V2TIMFail fail);

    // Groups: profiles, members, joining and leaving, and management by the
    // owner and admins. The service decides who may do what.
    // The groups the logged-in user belongs to, with the user's own role.
    void getJoinedGroupList(std::function<void(const std::vector<V2TIMGroupInfo>&)> succ, V2TIMFail fail);
    void getGroupsInfo(const std::vector<std::string>& groupIDList,
        std::function<void(const std::vector<V2TIMGroupInfoResult>&)> succ, V2TIMFail fail);
    void setGroupInfo(const V2TIMGroupInfo& info, V2TIMSucc succ, V2TIMFail fail);
    void setGroupReceiveMessageOpt(const std::string& groupID, int32_t opt, V2TIMSucc succ, V2TIMFail fail);
    // A page of the members the filter admits, from the cursor nextSeq (0 at
    // first); succ gets the next cursor (0 after the last page).
    void getGroupMemberList(const std::string& groupID, V2TIMGroupMemberFilter filter, uint64_t nextSeq,
        std::function<void(uint64_t nextSeq, const std::vector<V2TIMGroupMemberFullInfo>&)> succ, V2TIMFail fail);
    void getGroupMembersInfo(const std::string& groupID, const std::vector<std::string>& memberList,
        std::function<void(const std::vector<V2TIMGroupMemberFullInfo>&)> succ, V2TIMFail fail);
    // Joins at once where the group lets anyone in; where it needs approval
    // the request waits for the owner or an admin.
    void joinGroup(const std::string& groupID, const std::string& message, V2TIMSucc succ, V2TIMFail fail);
    void quitGroup(const std::string& groupID, V2TIMSucc succ, V2TIMFail fail);
    // Removes members below the caller's role; succ gets one result per
    // member named, in order (a user who is no member gets
    // V2TIM_GROUP_MEMBER_RESULT_INVALID). A member the caller may not remove
    // fails the whole call.
    using V2TIMGroupMemberOperationResultListSucc
        = std::function<void(const std::vector<V2TIMGroupMemberOperationResult>&)>;
    void kickGroupMember(const std::string& groupID, const std::vector<std::string>& memberList,
        const std::string& reason, V2TIMGroupMemberOperationResultListSucc succ, V2TIMFail fail);
    void dismissGroup(const std::string& groupID, V2TIMSucc succ, V2TIMFail fail);
    void setGroupMemberRole(const std::string& groupID, const std::string& userID, uint32_t role, V2TIMSucc succ,
        V2TIMFail fail);
    // The join requests of the groups the logged-in user manages.
    void getGroupApplicationList(std::function<void(const V2TIMGroupApplicationResult&)> succ, V2TIMFail fail);
    void acceptGroupApplication(const V2TIMGroupApplication& application, const std::string& reason, V2TIMSucc succ,
        V2TIMFail fail);
    void refuseGroupApplication(const V2TIMGroupApplication& application, const std::string& reason, V2TIMSucc succ,
        V2TIMFail fail);

    // The logged-in user's friends, and some of them by id.
    void getFriendList(std::function<void(const std::vector<V2TIMFriendInfo>&)> succ, V2TIMFail fail);
    void getFriendsInfo(const std::vector<std::string>& userIDList,
        std::function<void(const std::vector<V2TIMFriendInfo>&)> succ, V2TIMFail fail);

    // A page of a conversation's history, newest first: at most count
    // messages before lastMsg (from the newest when it is null).
    using V2TIMMessageListSucc = std::function<void(const std::vector<V2TIMMessage>&)>;
    void getC2CHistoryMessageList(const std::string& userID, int count, const V2TIMMessage* lastMsg,
        V2TIMMessageListSucc succ, V2TIMFail fail);
    void getGroupHistoryMessageList(const std::string& groupID, int count, const V2TIMMessage* lastMsg,
        V2TIMMessageListSucc succ, V2TIMFail fail);

    // Keeps value with the message on this device for the logged-in user;
    // history and new messages carry it from then on.
    void setLocalCustomInt(V2TIMMessage& message, int32_t value);
    // Keeps a message in a group's history on this device only: it is never
    // sent, and comes back in this user's history pages by its time. succ gets
    // it with its local id.
    void insertGroupMessageToLocalStorage(const V2TIMMessage& message, const std::string& groupID,
        const std::string& sender, std::function<void(const V2TIMMessage&)> succ, V2TIMFail fail);

    // Chat rooms and shared attributes (V2TIMManagerAttributes.cpp).
    // Creates a group of info's type with its id (the service makes one up
    // when it is empty), name, face URL, introduction and notification; the
    // creator owns it. succ gets the group's id.
    void createGroup(const V2TIMGroupInfo& info, std::function<void(const std::string& groupID)> succ,
        V2TIMFail fail);
    // A group's attributes: text values under text keys that every member
    // may write. init replaces them all, set writes the keys given, delete
    // removes the keys given (all of them for none); every member, the
    // writer included, then hears onGroupAttributeChanged with the whole set.
    using V2TIMGroupAttributes = std::map<std::string, std::string>;
    void initGroupAttributes(const std::string& groupID, const V2TIMGroupAttributes& attributes, V2TIMSucc succ,
        V2TIMFail fail);
    void setGroupAttributes(const std::string& groupID, const V2TIMGroupAttributes& attributes, V2TIMSucc succ,
        V2TIMFail fail);
    void deleteGroupAttributes(const std::string& groupID, const std::vector<std::string>& keys, V2TIMSucc succ,
        V2TIMFail fail);
    // The attributes under keys (all of them for none).
    void getGroupAttributes(const std::string& groupID, const std::vector<std::string>& keys,
        std::function<void(const V2TIMGroupAttributes&)> succ, V2TIMFail fail);
    // A text or custom message into a group; its members hear it through the
    // simple and the advanced message listeners.
    void sendGroupTextMessage(const std::string& text, const std::string& groupID, V2TIMMessagePriority priority,
        V2TIMSucc succ, V2TIMFail fail);
    void sendGroupCustomMessage(const std::string& customData, const std::string& groupID,
        V2TIMMessagePriority priority, V2TIMSucc succ, V2TIMFail fail);

    // Signalling (V2TIMManagerSignalling.cpp). Invites one user with data
    // and returns the invitation's id at once; succ or fail follows. Only
    // invitees who are online hear it (no push goes out). Unless
    // onlineUserOnly, the invitation and its answer or cancel are also kept
    // as messages of the one-to-one conversation, which getSignallingInfo
    // reads. A timeout of 0 means none; the stand-in lets every invitation
    // wait until it is answered.
    std::string invite(const std::string& invitee, const std::string& data, bool onlineUserOnly,
        const V2TIMOfflinePushInfo* offlinePushInfo, int timeout, V2TIMSucc succ, V2TIMFail fail);
    // Only an invitee who has not answered yet accepts or rejects, only the
    // inviter cancels; the service refuses anyone else.
    void accept(const std::string& inviteID, const std::string& data, V2TIMSucc succ, V2TIMFail fail);
    void reject(const std::string& inviteID, const std::string& data, V2TIMSucc succ, V2TIMFail fail);
    void cancel(const std::string& inviteID, const std::string& data, V2TIMSucc succ, V2TIMFail fail);
    // The signalling record a message carries: a custom element whose data
    // is a JSON object with the integer "businessID" 1, an integer
    // "actionType" from 1 to 5 and a non-empty "inviteID"; none for any
    // other message. Any thread.
    std::optional<V2TIMSignalingInfo> getSignallingInfo(const V2TIMMessage& message) const;

    // Drops the set-up, the connection and the listeners.
    static void resetForTesting();

private:
    // The transport, made on first use; null before set-up.
    ImTransport* transport();
    // The transport when logged in; otherwise null after failing fail.
    ImTransport* loggedInTransport(const V2TIMFail& fail);
    void requestHistory(nlohmann::json frame, int count, const V2TIMMessage* lastMsg, V2TIMMessageListSucc succ,
        V2TIMFail fail);
    void handleEvent(const nlohmann::json& event);
    void handleMessageEvent(const std::string& kind, const nlohmann::json& event);
    void handleConversationEvent(const std::string& kind, const nlohmann::json& event);
    // A group's newest locally inserted message is its conversation's last
    // message when it is newer than the one the service knows.
    void applyLocalLastMessage(V2TIMConversation& conversation) const;
    void handleGroupEvent(const std::string& kind, const nlohmann::json& event);
    void handleFriendEvent(const std::string& kind, const nlohmann::json& event);
    void handleSignalingEvent(const std::string& kind, const nlohmann::json& event);
    // Hands a new group text or custom message to the simple listeners.
    void reportSimpleMessage(const V2TIMMessage& message);
    void reportConnection(int state, int code, const std::string& desc);
    // After the connection of a logged-in user was lost: logs in again with
    // the kept signature on a new connection, retrying after 1, 2, 4… up to
    // 16 seconds while the service cannot be reached; once logged in, tells
    // the listeners of the connection and reads the conversations again for
    // them.
    void relogin();
    void resyncConversations();
    // How a call made while the connection comes back waits for it.
    enum class LinkWait { UntilRestored, CurrentAttempt };
    // True when the connection is being restored and the call was held back
    // (resume makes it again once the user is logged in again) or failed.
    // keepFailed, when given, runs if the call ends failed with its user
    // gone or refused, while that user's store is still open.
    // sendKey names a held send (as m_sendsUnderWay does), so that a delete
    // can end it.
    bool holdWhileRestoring(std::function<void()> resume, const V2TIMFail& fail, LinkWait wait,
        std::function<void()> keepFailed = {}, std::string sendKey = {});
    // Ends the wait of the held calls: resumes them (code 0) or fails those
    // the outcome ends with the code.
    void resumeHeldCalls();
    void failHeldCalls(int code, const std::string& desc, bool sendsToo);
    // Keeps a message that failed without reaching the service in the local
    // history of its conversation, marked failed, in place of an earlier
    // kept copy of it.
    void keepFailedMessage(const V2TIMMessage& message, const std::string& receiver, const std::string& groupID);
    // The id of the conversation's kept copy of the message (found by its
    // local id or its local key); "" when there is none.
    std::string keptCopyID(const std::string& conversation, const V2TIMMessage& message) const;
    // Forgets the kept copy of the message, whichever copy of it this is.
    void forgetKeptCopy(const V2TIMMessage& message);
    // A local message id of the conversation that no kept message has.
    std::string newLocalMessageID(const std::string& conversation, int64_t timestamp) const;
    // A message from the logged-in user with the user's names, not yet sent.
    V2TIMMessage ownMessage(V2TIMElemType type) const;
    // Reads the logged-in user's nickname and picture for ownMessage.
    void readSelfProfile();
    // The ids of a request that its "imCall" transcript line names.
    static nlohmann::json transcriptIds(const nlohmann::json& frame);
    // A logged-in request whose reply only succeeds or fails.
    void simpleRequest(nlohmann::json frame, V2TIMSucc succ, V2TIMFail fail);
    // A logged-in request whose reply succ reads.
    void readRequest(nlohmann::json frame, std::function<void(const nlohmann::json& reply)> succ, V2TIMFail fail);
    // A send under way past the wait for the link, by what names its
    // message on this device (its local key, or a kept copy's local id):
    // uploading its files until its request goes on the wire.
    struct SendUnderWay {
        bool onTheWire = false;
        // Deleted while uploading: it stops at its next step.
        bool cancelled = false;
        // The caller's failure block, for a send its user's logout ends.
        V2TIMFail fail;
    };
    // Ends the sends of the user who leaves that have not reached the wire:
    // they fail now with the code, and what their requests bring later
    // changes nothing.
    void endSendsUnderWay(int code, const std::string& desc);
    // Uploads the message's local files, then sends it, unless the send is
    // cancelled first.
    void uploadThenSend(V2TIMMessage message, nlohmann::json frame, std::shared_ptr<SendUnderWay> send,
        V2TIMProgress progress, std::function<void(const V2TIMMessage&)> succ, V2TIMFail fail);
    // Whether this client still sends the message: held for the link,
    // uploading, or on the wire.
    bool sendIsUnderWay(const V2TIMMessage& message) const;
    // Whether the message's send can no longer be stopped.
    bool sendIsOnTheWire(const V2TIMMessage& message) const;
    // Ends the message's send that waits for the link or uploads; true when
    // there was one.
    bool cancelSend(const V2TIMMessage& message);
    void sendFrame(nlohmann::json frame, std::function<void(const V2TIMMessage&)> succ, V2TIMFail fail);
    // Completes a message read from the service: whether the player sent
    // it, the peer that names a one-to-one conversation (the service keeps
    // the receiver) and its local integer.
    void completeReceived(V2TIMMessage& message) const;
    // Calls fail on the main queue, as every completion comes.
    static void failLater(const V2TIMFail& fail, int code, std::string desc);

    bool m_initialized = false;
    int32_t m_sdkAppID = 0;
    std::string m_serviceUrl;
    // The transport's reply and keep-alive bounds, read at set-up.
    std::chrono::milliseconds m_replyBound { 0 };
    std::chrono::milliseconds m_keepAliveBound { 0 };
    std::shared_ptr<ImTransport> m_transport;
    // The logged-in user's local store.
    std::unique_ptr<ImLocalStore> m_store;
    std::string m_loginUser;
    // The logged-in user's signature, kept in memory to log in again after a
    // lost connection; never written anywhere.
    std::string m_loginSig;
    std::string m_selfNickName;
    std::string m_selfFaceURL;
    // Counts logins and logouts, so that a retry planned for an earlier one
    // is dropped.
    uint64_t m_loginGeneration = 0;
    bool m_relogging = false;
    // Set from the loss of a logged-in user's connection until the login
    // with the kept signature succeeds or is refused; m_relogging only while
    // an attempt is under way.
    bool m_restoringLink = false;
    std::chrono::milliseconds m_reloginDelay { 0 };
    struct HeldCall {
        std::function<void()> resume;
        V2TIMFail fail;
        LinkWait wait;
        std::function<void()> keepFailed;
        std::string sendKey;
    };
    std::vector<HeldCall> m_heldCalls;
    std::map<std::string, std::shared_ptr<SendUnderWay>> m_sendsUnderWay;
    // Lets delayed retries find that this manager is gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::vector<V2TIMSDKListener*> m_sdkListeners;
    std::vector<V2TIMAdvancedMsgListener*> m_messageListeners;
    std::vector<V2TIMConversationListener*> m_conversationListeners;
    std::vector<V2TIMGroupListener*> m_groupListeners;
    std::vector<V2TIMFriendshipListener*> m_friendListeners;
    std::vector<V2TIMSignalingListener*> m_signalingListeners;
    std::vector<V2TIMSimpleMsgListener*> m_simpleListeners;
};

} // namespace vendors::im
