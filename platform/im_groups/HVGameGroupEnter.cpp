/*
 * Fills the game group models from a JSON reply. The enter overload reads its own fields, then has
 * the records under "list" turned into HVGameGroupEnterItem values.
 */
#include "platform/im_groups/HVGameGroupEnter.h"

#include "platform/core/HVListReply.h"
#include "platform/core/HVModelMapper.h"

#include <nlohmann/json.hpp>

void from_json(const nlohmann::json& json, HVGameGroupEnterItem& item)
{
    // Starting from defaults keeps values of an earlier reply out when the same object is filled
    // again.
    item = {};
    hvMapText(json, "GroupId", item.GroupId);
    hvMapText(json, "Name", item.Name);
    hvMapText(json, "Type", item.Type);
    hvMapText(json, "FaceUrl", item.FaceUrl);
    hvMapText(json, "ApplyJoinOption", item.ApplyJoinOption);
    hvMapInteger(json, "MaxMemberCount", item.MaxMemberCount);
    hvMapInteger(json, "MemberCount", item.MemberCount);
    hvMapInteger(json, "Owner_Account", item.Owner_Account);
}

void from_json(const nlohmann::json& json, HVGameGroupEnter& enter)
{
    enter = {};
    hvMapBool(json, "isAdd", enter.isAdd);
    hvMapText(json, "name", enter.name);
    hvMapText(json, "groupId", enter.groupId);
    // A missing "list" leaves the vector empty.
    if (const auto list = json.find("list"); list != json.end())
        enter.list = hv_recordsOfList<HVGameGroupEnterItem>(*list);
}
