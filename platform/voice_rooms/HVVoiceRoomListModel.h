#pragma once

#include <nlohmann/json_fwd.hpp>

#include <string>

// One room of the voice-room list, as the list request returns it: every
// field is read from the JSON key of its own name. room_id and room_id_show
// are texts of decimal digits, read as integers only when the room is
// entered.
struct HVVoiceRoomListModel {
    double create_time = 0;
    std::string game_id;
    std::string name;
    // The user id of the room's owner.
    std::string owner;
    std::string room_id;
    std::string room_id_show;
    // The room's cover image (the owner's avatar for rooms made here).
    std::string cover;
    // The owner's nickname.
    std::string nick;
};

void from_json(const nlohmann::json& json, HVVoiceRoomListModel& model);
