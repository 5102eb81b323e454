#pragma once

#include <nlohmann/json_fwd.hpp>

#include <string>

// A user's title: its name and the image URL of its badge background, as
// the own IM profile keeps it under the custom key "RLevel".
struct HVRechargeLevel {
    std::string name;
    std::string background;
};

void from_json(const nlohmann::json& json, HVRechargeLevel& level);
