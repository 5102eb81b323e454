#pragma once

#include <nlohmann/json_fwd.hpp>

#include <string>

// One notice of the game: its title and plain-text body.
struct HVNoticeModel {
    std::string noticeId; // "id"
    std::string name;
    std::string content;
    double addtime = 0; // publication time, Unix seconds
};

void from_json(const nlohmann::json& json, HVNoticeModel& model);
