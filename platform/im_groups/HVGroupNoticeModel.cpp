/*
 * Fills an announcement from its JSON record by pairing each key with its field; cellHeight is not
 * read, so a fresh record is measured when the list first asks its size.
 */
#include "platform/im_groups/HVGroupNoticeModel.h"

#include "platform/core/HVModelMapper.h"

#include <nlohmann/json.hpp>

void from_json(const nlohmann::json& json, HVGroupNoticeModel& model)
{
    for (const auto& [key, field] : { std::pair<const char*, std::string*> { "id", &model.id },
             { "groupId", &model.groupId }, { "title", &model.title }, { "content", &model.content },
             { "nickname", &model.nickname }, { "create_time", &model.create_time }, { "url", &model.url } })
        hvMapText(json, key, *field);
    hvMapBool(json, "canMove", model.canMove);
}
