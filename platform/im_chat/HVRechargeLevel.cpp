/*
 * Empties the level, then reads its two texts from the JSON's top level.
 */
#include "platform/im_chat/HVRechargeLevel.h"

#include "platform/core/HVModelMapper.h"

void from_json(const nlohmann::json& json, HVRechargeLevel& level)
{
    level = {};
    hvMapText(json, "name", level.name);
    hvMapText(json, "background", level.background);
}
