/*
 * Fills one search row from a JSON object of the reply, mapping its differently cased keys onto
 * text fields that are used as received.
 */
#include "platform/im_groups/HVGroupSearchModel.h"

#include "platform/core/HVModelMapper.h"

#include <nlohmann/json.hpp>

void from_json(const nlohmann::json& json, HVGroupSearchModel& model)
{
    hvMapText(json, "status", model.status);
    hvMapText(json, "applyJoinOption", model.addOption);
    hvMapText(json, "MemberCount", model.memberCount);
    hvMapText(json, "GroupId", model.groupId);
    hvMapText(json, "Name", model.name);
    hvMapText(json, "FaceUrl", model.faceUrl);
}
