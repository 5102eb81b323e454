#pragma once

#include "vendors/im/V2TIMTypes.h"

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace vendors::im {

// A friend of the logged-in user: the remark given to the friend and the
// friend's profile.
struct V2TIMFriendInfo {
    std::string userID;
    std::string friendRemark;
    std::vector<std::string> friendGroups;
    V2TIMUserFullInfo userFullInfo;

    static V2TIMFriendInfo fromJson(const nlohmann::json& info);
};

// A request to become friends.
struct V2TIMFriendApplication {
    std::string userID;
    std::string nickName;
    std::string faceUrl;
    int64_t addTime = 0;
    std::string addSource;
    std::string addWording;
    int32_t type = 0; // 1 received, 2 sent

    static V2TIMFriendApplication fromJson(const nlohmann::json& application);
};

} // namespace vendors::im
