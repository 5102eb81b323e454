#pragma once

#include <nlohmann/json.hpp>

#include <string>

// A "rechargeLevel" custom message: {"customMsg_type", "data": {"name",
// "background"}}. name and background are read from inside data; a missing
// one reads as "".
struct HVRechargeLevelMsg {
    std::string customMsg_type;
    nlohmann::json data;
    std::string name;
    std::string background;
};

void from_json(const nlohmann::json& json, HVRechargeLevelMsg& message);
