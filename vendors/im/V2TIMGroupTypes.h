#pragma once

#include "vendors/im/V2TIMTypes.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace vendors::im {

// Member roles.
enum V2TIMGroupMemberRole {
    V2TIM_GROUP_MEMBER_UNDEFINED = 0,
    V2TIM_GROUP_MEMBER_ROLE_MEMBER = 200,
    V2TIM_GROUP_MEMBER_ROLE_ADMIN = 300,
    V2TIM_GROUP_MEMBER_ROLE_SUPER = 400,
};

// How users join a group: never, with the approval of its owner or an
// admin, or at once.
enum V2TIMGroupAddOpt {
    V2TIM_GROUP_ADD_FORBID = 0,
    V2TIM_GROUP_ADD_AUTH = 1,
    V2TIM_GROUP_ADD_ANY = 2,
};

// A group's profile. The fields a member may change are optional: setGroupInfo
// writes only those that are set; a profile read from the service has them
// all. role and joinTime are the logged-in user's own in the group.
struct V2TIMGroupInfo {
    std::string groupID;
    std::string groupType;
    std::optional<std::string> groupName;
    std::optional<std::string> notification;
    std::optional<std::string> introduction;
    std::optional<std::string> faceURL;
    std::optional<bool> allMuted;
    std::optional<V2TIMGroupAddOpt> groupAddOpt;
    // Bytes under keys the app chooses; setGroupInfo writes the keys given.
    std::map<std::string, std::string> customInfo;
    std::string owner;
    int64_t createTime = 0;
    uint32_t memberCount = 0;
    uint32_t role = 0;
    int64_t joinTime = 0;
    // Whether the logged-in user hears the group's messages: 0 yes, 1 not
    // at all, 2 without notice.
    int32_t recvOpt = 0;

    static V2TIMGroupInfo fromJson(const nlohmann::json& group);
    // The fields that are set, as setGroupInfo sends them.
    nlohmann::json toJson() const;
};

// One group of a getGroupsInfo answer: a code of 0 with the group's profile,
// or the reason it is missing.
struct V2TIMGroupInfoResult {
    int32_t resultCode = 0;
    std::string resultMsg;
    V2TIMGroupInfo info;
};

// A member of a group as the member list gives it.
struct V2TIMGroupMemberFullInfo {
    std::string userID;
    std::string nickName;
    std::string friendRemark;
    std::string nameCard;
    // Whether the member has a name card at all (it may be empty).
    bool hasNameCard = false;
    std::string faceURL;
    uint32_t role = V2TIM_GROUP_MEMBER_ROLE_MEMBER;
    int64_t muteUntil = 0;
    int64_t joinTime = 0; // seconds since 1970
    std::map<std::string, std::string> customInfo;

    static V2TIMGroupMemberFullInfo fromJson(const nlohmann::json& member);
};

// What became of one member of a kickGroupMember call.
enum V2TIMGroupMemberResult {
    V2TIM_GROUP_MEMBER_RESULT_FAIL = 0,
    V2TIM_GROUP_MEMBER_RESULT_SUCC = 1,
    // The user is no member of the group.
    V2TIM_GROUP_MEMBER_RESULT_INVALID = 2,
    V2TIM_GROUP_MEMBER_RESULT_PENDING = 3,
    V2TIM_GROUP_MEMBER_RESULT_OVERLIMIT = 4,
};

struct V2TIMGroupMemberOperationResult {
    std::string userID;
    int32_t result = V2TIM_GROUP_MEMBER_RESULT_FAIL;

    static V2TIMGroupMemberOperationResult fromJson(const nlohmann::json& result);
};

// Which members a member list page holds.
enum V2TIMGroupMemberFilter {
    V2TIM_GROUP_MEMBER_FILTER_ALL = 0x00,
    V2TIM_GROUP_MEMBER_FILTER_OWNER = 0x01,
    V2TIM_GROUP_MEMBER_FILTER_ADMIN = 0x02,
    V2TIM_GROUP_MEMBER_FILTER_COMMON = 0x04,
};

enum V2TIMGroupApplicationHandleStatus {
    V2TIM_GROUP_APPLICATION_HANDLE_STATUS_UNHANDLED = 0,
    V2TIM_GROUP_APPLICATION_HANDLE_STATUS_HANDLED_BY_OTHER = 1,
    V2TIM_GROUP_APPLICATION_HANDLE_STATUS_HANDLED_BY_SELF = 2,
};

// A request to join a group that needs approval, as its owner and admins
// see it.
struct V2TIMGroupApplication {
    std::string groupID;
    std::string fromUser;
    std::string fromUserNickName;
    std::string fromUserFaceUrl;
    std::string toUser;
    int64_t addTime = 0;
    std::string requestMsg;
    std::string handledMsg;
    int32_t type = 0; // 0: a user asks to join
    V2TIMGroupApplicationHandleStatus handleStatus = V2TIM_GROUP_APPLICATION_HANDLE_STATUS_UNHANDLED;
    int32_t handleResult = 0; // 0 refused, 1 accepted

    static V2TIMGroupApplication fromJson(const nlohmann::json& application);
    nlohmann::json toJson() const;
};

struct V2TIMGroupApplicationResult {
    uint64_t unreadCount = 0;
    std::vector<V2TIMGroupApplication> applicationList;
};

} // namespace vendors::im
