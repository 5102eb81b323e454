#pragma once

#include <nlohmann/json_fwd.hpp>

#include <string>

// One group of a group search reply; every field is text ("MemberCount" may
// come as a number, which becomes its decimal text). status is the asking
// user's relation to the group: "add", "apply", "exists" or "kicking".
struct HVGroupSearchModel {
    std::string status;      // "status"
    std::string addOption;   // "applyJoinOption"
    std::string memberCount; // "MemberCount"
    std::string groupId;     // "GroupId"
    std::string name;        // "Name"
    std::string faceUrl;     // "FaceUrl"
};

void from_json(const nlohmann::json& json, HVGroupSearchModel& model);
