#pragma once

#include <nlohmann/json_fwd.hpp>

#include <string>

// One alt account: a sub-account of the platform account in this game.
struct HVGameAccountModel {
    std::string accountId;     // "id"
    std::string username;      // the game's user id
    std::string nickname;
    std::string show_username; // the user name for display
    std::string login_time;    // the login block's first argument
    std::string sign;          // the login block's third argument
};

void from_json(const nlohmann::json& json, HVGameAccountModel& model);
