#pragma once

#include "vendors/im/V2TIMTypes.h"

#include <cstdint>
#include <memory>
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

    static V2TIMManager& sharedInstance();

    // Remembers the application id and reads the service's address; false
    // when the setting is missing. A second call keeps the first set-up.
    bool initSDK(int32_t sdkAppID, const V2TIMSDKConfig& config);
    bool isInitialized() const { return m_initialized; }
    int32_t sdkAppID() const { return m_sdkAppID; }

    // Listeners are borrowed and must be removed before they go.
    void addSDKListener(V2TIMSDKListener* listener);
    void removeSDKListener(V2TIMSDKListener* listener);
    void addAdvancedMsgListener(V2TIMAdvancedMsgListener* listener);
    void removeAdvancedMsgListener(V2TIMAdvancedMsgListener* listener);
    void addGroupListener(V2TIMGroupListener* listener);
    void removeGroupListener(V2TIMGroupListener* listener);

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
    // Sends the message to the user receiver or into the group groupID (one
    // of them empty). succ gets the message as the service stored it: its
    // id, sender and time are the service's, its status sent.
    void sendMessage(const V2TIMMessage& message, const std::string& receiver, const std::string& groupID,
        std::function<void(const V2TIMMessage&)> succ, V2TIMFail fail);
    // Revokes a message the logged-in user sent.
    void revokeMessage(const V2TIMMessage& message, V2TIMSucc succ, V2TIMFail fail);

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
    // Gives a message read from the service its local integer.
    void applyLocalFields(V2TIMMessage& message) const;
    // Calls fail on the main queue, as every completion comes.
    static void failLater(const V2TIMFail& fail, int code, std::string desc);

    bool m_initialized = false;
    int32_t m_sdkAppID = 0;
    std::string m_serviceUrl;
    std::shared_ptr<ImTransport> m_transport;
    // The logged-in user's local store.
    std::unique_ptr<ImLocalStore> m_store;
    std::string m_loginUser;
    std::vector<V2TIMSDKListener*> m_sdkListeners;
    std::vector<V2TIMAdvancedMsgListener*> m_messageListeners;
    std::vector<V2TIMGroupListener*> m_groupListeners;
};

} // namespace vendors::im
