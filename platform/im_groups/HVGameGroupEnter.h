#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The model of the game group entry grid: a game's chat groups as a reply
// gives them, the keys equal to the field names; texts and integers are read
// into each other when the reply sends the other kind.

// One group of the grid.
struct HVGameGroupEnterItem {
    std::string GroupId;
    std::string Name;
    std::string Type;
    std::string FaceUrl;
    std::string ApplyJoinOption;
    int64_t MaxMemberCount = 0;
    int64_t MemberCount = 0;
    int64_t Owner_Account = 0;
};

// The grid's whole model; only list is shown.
struct HVGameGroupEnter {
    bool isAdd = false;
    std::string name;
    std::string groupId;
    std::vector<std::shared_ptr<HVGameGroupEnterItem>> list;
};

void from_json(const nlohmann::json& json, HVGameGroupEnterItem& item);
void from_json(const nlohmann::json& json, HVGameGroupEnter& enter);
