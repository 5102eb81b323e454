#pragma once

#include "vendors/im/V2TIMImage.h"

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
    V2TIM_ELEM_TYPE_IMAGE = 3,
    V2TIM_ELEM_TYPE_SOUND = 4,
    V2TIM_ELEM_TYPE_VIDEO = 5,
    V2TIM_ELEM_TYPE_FILE = 6,
    V2TIM_ELEM_TYPE_FACE = 8,
    V2TIM_ELEM_TYPE_GROUP_TIPS = 9,
    V2TIM_ELEM_TYPE_MERGER = 10,
};

struct V2TIMTextElem {
    std::string text;
};

struct V2TIMCustomElem {
    std::string data; // bytes, as sent
};

// An image: the local file it was sent from (on the sending device) and the
// sizes the service keeps of it.
struct V2TIMImageElem {
    std::string path;
    std::vector<V2TIMImage> imageList;
};

// Voice, video and file messages: the local files they were sent from and
// the service's copy of each.
struct V2TIMSoundElem {
    std::string path;
    std::string uuid;
    std::string url;
    int32_t duration = 0; // seconds

    // Fetches the service's copy of the recording over HTTP into the file at
    // path, as V2TIMImage::downloadImage does; fails at once (on the main
    // queue) when the message carries no address. Main thread.
    void downloadSound(const std::string& path, V2TIMImage::ProgressBlock progress, std::function<void()> succ,
        std::function<void(int code, const std::string& desc)> fail) const;
};

struct V2TIMVideoElem {
    std::string videoPath;
    std::string videoType;
    std::string snapshotPath;
    std::string videoUUID;
    std::string videoUrl;
    std::string snapshotUUID;
    std::string snapshotUrl;
    int32_t duration = 0; // seconds

    // Fetch the service's copy of the video or of its snapshot, as
    // downloadSound does. Main thread.
    void downloadVideo(const std::string& path, V2TIMImage::ProgressBlock progress, std::function<void()> succ,
        std::function<void(int code, const std::string& desc)> fail) const;
    void downloadSnapshot(const std::string& path, V2TIMImage::ProgressBlock progress, std::function<void()> succ,
        std::function<void(int code, const std::string& desc)> fail) const;
};

struct V2TIMFileElem {
    std::string path;
    std::string filename;
    std::string uuid;
    std::string url;

    // Fetches the service's copy of the file, as downloadSound does. Main
    // thread.
    void downloadFile(const std::string& path, V2TIMImage::ProgressBlock progress, std::function<void()> succ,
        std::function<void(int code, const std::string& desc)> fail) const;
};

// An emoji of the kit's emoji groups: the group's index and the face's name.
struct V2TIMFaceElem {
    int32_t index = 0;
    std::string data;
};

// A group member as group events and tips name it.
struct V2TIMGroupMemberInfo {
    std::string userID;
    std::string nickName;
    std::string nameCard;
    std::string faceURL;

    static V2TIMGroupMemberInfo fromJson(const nlohmann::json& member);
    nlohmann::json toJson() const;
};

// What a group tip reports.
enum V2TIMGroupTipsType {
    V2TIM_GROUP_TIPS_TYPE_JOIN = 1,
    V2TIM_GROUP_TIPS_TYPE_INVITE = 2,
    V2TIM_GROUP_TIPS_TYPE_QUIT = 3,
    V2TIM_GROUP_TIPS_TYPE_KICKED = 4,
    V2TIM_GROUP_TIPS_TYPE_SET_ADMIN = 5,
    V2TIM_GROUP_TIPS_TYPE_CANCEL_ADMIN = 6,
    V2TIM_GROUP_TIPS_TYPE_GROUP_INFO_CHANGE = 7,
    V2TIM_GROUP_TIPS_TYPE_MEMBER_INFO_CHANGE = 8,
};

// The group field a profile change of a tip names.
enum V2TIMGroupInfoChangeType {
    V2TIM_GROUP_INFO_CHANGE_TYPE_NAME = 1,
    V2TIM_GROUP_INFO_CHANGE_TYPE_INTRODUCTION = 2,
    V2TIM_GROUP_INFO_CHANGE_TYPE_NOTIFICATION = 3,
    V2TIM_GROUP_INFO_CHANGE_TYPE_FACE = 4,
    V2TIM_GROUP_INFO_CHANGE_TYPE_OWNER = 5,
};

// One changed field of a group's profile, as group events and tips report
// it (custom fields by their key).
struct V2TIMGroupChangeInfo {
    int32_t type = 0;
    std::string key;
    std::string value;

    static V2TIMGroupChangeInfo fromJson(const nlohmann::json& change);
};

// A member's mute in a tip: seconds left, 0 when the mute was lifted.
struct V2TIMGroupMemberChangeInfo {
    std::string userID;
    uint32_t muteTime = 0;
};

// A tip the service posts into a group when its members or its profile
// change: who did it, whom it concerns and what changed.
struct V2TIMGroupTipsElem {
    int32_t type = 0;
    V2TIMGroupMemberInfo opMember;
    std::vector<V2TIMGroupMemberInfo> memberList;
    std::vector<V2TIMGroupChangeInfo> groupChangeInfoList;
    std::vector<V2TIMGroupMemberChangeInfo> memberChangeInfoList;
    uint32_t memberCount = 0;
};

// Forwarded messages: a title and the first lines of the messages.
struct V2TIMMergerElem {
    std::string title;
    std::vector<std::string> abstractList;
};

// What the service hands to the push channel of members who are offline.
struct V2TIMOfflinePushInfo {
    std::string title;
    std::string desc;
    // Text the receiving app reads when the push is opened.
    std::string ext;
    bool disablePush = false;
    // The notification channel the push shows in on OPPO's Android push.
    std::string androidOPPOChannelID;
};

// The id that mentions every member of a group.
inline constexpr const char* kImSDK_MesssageAtALL = "__kImSDK_MesssageAtALL__";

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
// message). The service fills in id, sequence, sender and time when it
// accepts it.
struct V2TIMMessage {
    std::string msgID;
    std::string sender;
    std::string nickName;
    std::string faceURL;
    // The sender's name card in the group, when it has one.
    std::string nameCard;
    int64_t timestamp = 0;
    // The service's order of messages; mentions refer to it.
    uint64_t seq = 0;
    std::string userID;
    std::string groupID;
    // Whether the logged-in user sent it.
    bool isSelf = false;
    // Of a one-to-one message the logged-in user sent: whether the receiver
    // has read it.
    bool isPeerRead = false;
    V2TIMMessageStatus status = V2TIM_MSG_STATUS_SENDING;
    // Text the sending app attaches; it travels with the message.
    std::string cloudCustomData;
    // A number this client keeps with the message; never sent
    // (V2TIMManager::setLocalCustomInt).
    int32_t localCustomInt = 0;
    // The members a group text mentions (kImSDK_MesssageAtALL for all).
    std::vector<std::string> groupAtUserList;
    // A message that does not count as unread, or does not become its
    // conversation's last message.
    bool isExcludedFromUnreadCount = false;
    bool isExcludedFromLastMessage = false;
    std::optional<V2TIMOfflinePushInfo> offlinePushInfo;
    V2TIMElemType elemType = V2TIM_ELEM_TYPE_NONE;
    std::optional<V2TIMTextElem> textElem;
    std::optional<V2TIMCustomElem> customElem;
    std::optional<V2TIMImageElem> imageElem;
    std::optional<V2TIMSoundElem> soundElem;
    std::optional<V2TIMVideoElem> videoElem;
    std::optional<V2TIMFileElem> fileElem;
    std::optional<V2TIMFaceElem> faceElem;
    std::optional<V2TIMGroupTipsElem> groupTipsElem;
    std::optional<V2TIMMergerElem> mergerElem;
    // A key this client gives each message it makes, carried by every copy
    // of it: the device's kept copy of a message that failed is found by it,
    // whichever copy is sent again or deleted. A send names it beside the
    // message, so the service stores the message once however often it is
    // sent, and its copy of the message carries it back.
    std::string localKey;

    // From the service's message object; nullopt when it is no object.
    static std::optional<V2TIMMessage> fromJson(const nlohmann::json& message);
    // The message object a client sends (local paths stay on the device).
    nlohmann::json toJson() const;
    // The message object this client keeps on the device: the one it sends,
    // with the sender's names and picture, the local key and the local files
    // it is sent from (relative to the home folder when they lie in it).
    nlohmann::json toStoredJson() const;
    // Back from a kept object, its local paths absolute again (from the
    // home folder, or as kept before they were relative); one that leads
    // outside the app's sandbox is left out.
    static std::optional<V2TIMMessage> fromStoredJson(const nlohmann::json& message);
};

// A receiver read the one-to-one messages up to timestamp.
struct V2TIMMessageReceipt {
    std::string userID;
    int64_t timestamp = 0;
};

} // namespace vendors::im
