#pragma once

#include <nlohmann/json_fwd.hpp>

#include <string>

// The game's record, from the game information reply's "info".
struct HVGameBaseInfo {
    std::string gid;  // "id"
    std::string name; // "gamename"
    std::string logo; // "pic1"
};

void from_json(const nlohmann::json& json, HVGameBaseInfo& info);
