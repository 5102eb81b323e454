/*
 * Fills a room record from one JSON object; the JSON library finds this function by
 * argument-dependent lookup when a value is converted to the model.
 */
#include "platform/voice_rooms/HVVoiceRoomListModel.h"

#include "platform/core/HVModelMapper.h"

#include <nlohmann/json.hpp>

#include <cstdlib>

void from_json(const nlohmann::json& json, HVVoiceRoomListModel& model)
{
    // Clears what the model held, so a key that is missing does not leave an earlier room's value
    // behind. A create_time that is neither number nor text stays 0.
    model = {};
    // A number, or the text of one, as the mapper reads a double.
    if (const auto time = json.find("create_time"); time != json.end() && time->is_number())
        model.create_time = time->get<double>();
    else if (time != json.end() && time->is_string())
        model.create_time = std::strtod(time->get<std::string>().c_str(), nullptr);
    hvMapText(json, "game_id", model.game_id);
    hvMapText(json, "name", model.name);
    hvMapText(json, "owner", model.owner);
    hvMapText(json, "room_id", model.room_id);
    hvMapText(json, "room_id_show", model.room_id_show);
    hvMapText(json, "cover", model.cover);
    hvMapText(json, "nick", model.nick);
}
