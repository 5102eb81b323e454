#pragma once

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <vector>

// The player's own title standing, from the "data" of the title-explanation
// reply: the rules for earning title points in display order, the points
// (as their decimal text) and the address of the picture of the titles and
// levels. A missing or mistyped key leaves its field empty.
struct HVLevelDetailModel {
    std::vector<std::string> rule;
    std::string coin;
    std::string rank;
};

void from_json(const nlohmann::json& json, HVLevelDetailModel& model);
