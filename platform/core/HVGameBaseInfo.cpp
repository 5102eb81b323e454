/*
 * Maps the game's record from JSON into a target that is cleared first.
 */
#include "platform/core/HVGameBaseInfo.h"

#include "platform/core/HVModelMapper.h"

void from_json(const nlohmann::json& json, HVGameBaseInfo& info)
{
    info = {};
    hvMapText(json, "id", info.gid);
    hvMapText(json, "gamename", info.name);
    hvMapText(json, "pic1", info.logo);
}
