/*
 * Reads the ten flat keys of a comparison record, five for each user, into text fields that the
 * cells later choose between.
 */
#include "platform/im_groups/HVLevelComparisonModel.h"

#include "platform/core/HVModelMapper.h"

#include <nlohmann/json.hpp>

void from_json(const nlohmann::json& json, HVLevelComparisonModel& model)
{
    // Clearing first keeps values of an earlier record out when the model object is reused.
    model = {};
    hvMapText(json, "user1_avatar", model.user1_avatar);
    hvMapText(json, "user1_nickname", model.user1_nickname);
    hvMapText(json, "user1_level", model.user1_level);
    hvMapText(json, "user1_background", model.user1_background);
    hvMapText(json, "user1_coin", model.user1_coin);
    hvMapText(json, "user2_avatar", model.user2_avatar);
    hvMapText(json, "user2_nickname", model.user2_nickname);
    hvMapText(json, "user2_level", model.user2_level);
    hvMapText(json, "user2_background", model.user2_background);
    hvMapText(json, "user2_coin", model.user2_coin);
}
