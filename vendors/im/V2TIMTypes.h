#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace vendors::im {

// Failure blocks get the IM SDK's code and a description.
using V2TIMSucc = std::function<void()>;
using V2TIMFail = std::function<void(int code, const std::string& desc)>;

// The set-up of the IM SDK.
struct V2TIMSDKConfig {
    int logLevel = 0;
};

// A user's profile. Fields left unset are not written by setSelfInfo; a
// profile read from the service has every field set. Custom info holds bytes
// under keys the app chooses.
struct V2TIMUserFullInfo {
    std::string userID;
    std::optional<std::string> nickName;
    std::optional<std::string> faceURL;
    std::optional<std::string> selfSignature;
    std::map<std::string, std::string> customInfo;

    // From and to the service's profile object; a read field of another type
    // is left unset.
    static V2TIMUserFullInfo fromJson(const nlohmann::json& profile);
    nlohmann::json toJson() const;
};

enum V2TIMElemType {
    V2TIM_ELEM_TYPE_NONE = 0,
    V2TIM_ELEM_TYPE_TEXT = 1,
    V2TIM_ELEM_TYPE_CUSTOM = 2,
};

struct V2TIMTextElem {
    std::string text;
};

struct V2TIMCustomElem {
    std::string data; // bytes, as sent
};

// Where a message stands on this client.
enum V2TIMMessageStatus {
    V2TIM_MSG_STATUS_SENDING = 1,
    V2TIM_MSG_STATUS_SEND_SUCC = 2,
    V2TIM_MSG_STATUS_SEND_FAIL = 3,
    V2TIM_MSG_STATUS_HAS_DELETED = 4,
    V2TIM_MSG_STATUS_LOCAL_IMPORTED = 5,
    V2TIM_MSG_STATUS_LOCAL_REVOKED = 6,
};

// A message: its id, its sender's id and profile names, the send time in
// seconds since 1970, one element, and the conversation it belongs to (the
// other user's id for a one-to-one message, the group's id for a group
// message). The service fills in id, sender and time when it accepts it.
struct V2TIMMessage {
    std::string msgID;
    std::string sender;
    std::string nickName;
    std::string faceURL;
    int64_t timestamp = 0;
    std::string userID;
    std::string groupID;
    // Whether the logged-in user sent it.
    bool isSelf = false;
    V2TIMMessageStatus status = V2TIM_MSG_STATUS_SENDING;
    // Text the sending app attaches; it travels with the message.
    std::string cloudCustomData;
    // A number this client keeps with the message; never sent
    // (V2TIMManager::setLocalCustomInt).
    int32_t localCustomInt = 0;
    V2TIMElemType elemType = V2TIM_ELEM_TYPE_NONE;
    std::optional<V2TIMTextElem> textElem;
    std::optional<V2TIMCustomElem> customElem;

    // From the service's message object; nullopt when it is no object.
    static std::optional<V2TIMMessage> fromJson(const nlohmann::json& message);
    // The message object a client sends.
    nlohmann::json toJson() const;
};

// A group member as group events name it.
struct V2TIMGroupMemberInfo {
    std::string userID;
};

// Group events for the logged-in user's groups. Called on the main thread.
class V2TIMGroupListener {
public:
    virtual ~V2TIMGroupListener() = default;
    // Members were kicked out of the group; opUser is null when no
    // operator is known.
    virtual void onMemberKicked(const std::string& groupID, const V2TIMGroupMemberInfo* opUser,
        const std::vector<V2TIMGroupMemberInfo>& memberList)
    {
        (void)groupID, (void)opUser, (void)memberList;
    }
    virtual void onGroupDismissed(const std::string& groupID, const V2TIMGroupMemberInfo* opUser)
    {
        (void)groupID, (void)opUser;
    }
    // Custom data the group's server side sent to its members.
    virtual void onReceiveRESTCustomData(const std::string& groupID, const std::string& data)
    {
        (void)groupID, (void)data;
    }
};

// The account's status: kicked offline by a login elsewhere, or its
// signature expired. Called on the main thread.
class V2TIMSDKListener {
public:
    virtual ~V2TIMSDKListener() = default;
    virtual void onKickedOffline() {}
    virtual void onUserSigExpired() {}
};

// New and revoked messages for the logged-in user. Called on the main thread.
class V2TIMAdvancedMsgListener {
public:
    virtual ~V2TIMAdvancedMsgListener() = default;
    virtual void onRecvNewMessage(const V2TIMMessage& message) = 0;
    // Its sender revoked the message with this id.
    virtual void onRecvMessageRevoked(const std::string& msgID) { (void)msgID; }
};

} // namespace vendors::im
