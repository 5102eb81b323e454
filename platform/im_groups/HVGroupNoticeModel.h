#pragma once

#include <nlohmann/json_fwd.hpp>

#include <string>

// One announcement of a group, as "v1/ChatTools/noticeList" lists it. Only
// title and content are shown; cellHeight is the card's height once
// measured (0 before).
struct HVGroupNoticeModel {
    std::string id;
    std::string groupId;
    std::string title;
    std::string content;
    std::string nickname;
    std::string create_time;
    std::string url;
    bool canMove = false;
    double cellHeight = 0;
};

void from_json(const nlohmann::json& json, HVGroupNoticeModel& model);
