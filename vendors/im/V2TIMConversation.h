#pragma once

#include "vendors/im/V2TIMTypes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace vendors::im {

enum V2TIMConversationType {
    V2TIM_UNKNOWN = 0,
    V2TIM_C2C = 1,
    V2TIM_GROUP = 2,
};

// How a message mentions the logged-in user: by name, as one of all
// members, or both.
enum V2TIMGroupAtType {
    TIM_AT_ME = 1,
    TIM_AT_ALL = 2,
    TIM_AT_ALL_AT_ME = 3,
};

// An unread message of a group conversation that mentions the logged-in
// user, by its sequence number.
struct V2TIMGroupAtInfo {
    uint64_t seq = 0;
    V2TIMGroupAtType atType = TIM_AT_ME;
};

// One of the logged-in user's conversations as the service keeps it:
// "c2c_<user id>" or "group_<group id>".
struct V2TIMConversation {
    V2TIMConversationType type = V2TIM_UNKNOWN;
    std::string conversationID;
    std::string userID;
    std::string groupID;
    std::string groupType;
    // The other user's nick name or the group's name.
    std::string showName;
    std::string faceUrl;
    int32_t recvOpt = 0;
    int32_t unreadCount = 0;
    std::optional<V2TIMMessage> lastMessage;
    std::string draftText;
    int64_t draftTimestamp = 0;
    std::vector<V2TIMGroupAtInfo> groupAtInfolist;
    bool isPinned = false;
    // Larger keys come first in the list; pinned conversations come before
    // all others.
    uint64_t orderKey = 0;

    static std::optional<V2TIMConversation> fromJson(const nlohmann::json& conversation);
};

} // namespace vendors::im
