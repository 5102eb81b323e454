#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

// One of the platform's other games, as the more-games list gets it: "pic1"
// is the icon's URL and "id" the game's id; every other field has its own
// key.
struct HVGameCellData {
    std::string apkname;
    std::string content;
    std::string downUrl;
    int64_t downloadnum = 0;
    nlohmann::json fuli = nlohmann::json::array();
    std::string gamename;
    std::string gamesize;
    std::string gameId;   // "id"
    std::string gameIcon; // "pic1"
    std::string typeword;
    std::string welfare;
};

void from_json(const nlohmann::json& json, HVGameCellData& data);
