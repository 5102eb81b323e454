#pragma once

#include <nlohmann/json_fwd.hpp>

#include <string>

// The title comparison of two users, from the "data" of the comparison
// reply: user 1 is the member compared with, user 2 the player. Each side has
// its avatar address, nickname, title name (empty without a title), badge
// colour as hex text and title points as their decimal text. A missing key
// leaves its field empty; missing points compare as 0.
struct HVLevelComparisonModel {
    std::string user1_avatar;
    std::string user1_nickname;
    std::string user1_level;
    std::string user1_background;
    std::string user1_coin;
    std::string user2_avatar;
    std::string user2_nickname;
    std::string user2_level;
    std::string user2_background;
    std::string user2_coin;
};

void from_json(const nlohmann::json& json, HVLevelComparisonModel& model);
