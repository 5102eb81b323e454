/*
 * Decodes the title reply leniently: the model is emptied first, so a reply that is not an object
 * yields empty fields instead of the old values.
 */
#include "platform/im_groups/HVLevelDetailModel.h"

#include "platform/core/HVModelMapper.h"

#include <nlohmann/json.hpp>

void from_json(const nlohmann::json& json, HVLevelDetailModel& model)
{
    model = {};
    if (!json.is_object())
        return;
    if (const auto rules = json.find("rule"); rules != json.end() && rules->is_array()) {
        for (const nlohmann::json& line : *rules)
            model.rule.push_back(hv_descriptionOf(line));
    }
    hvMapText(json, "coin", model.coin);
    hvMapText(json, "rank", model.rank);
}
