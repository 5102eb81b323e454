/*
 * Fills a notice from one JSON object, blanking it first so a reused model keeps no old fields.
 */
#include "platform/usercenter/HVNoticeModel.h"

#include "platform/core/HVModelMapper.h"

#include <nlohmann/json.hpp>

void from_json(const nlohmann::json& json, HVNoticeModel& model)
{
    model = {};
    hvMapText(json, "id", model.noticeId);
    hvMapText(json, "name", model.name);
    hvMapText(json, "content", model.content);
    if (const auto found = json.find("addtime"); found != json.end()) {
        // Numbers and numeric text are both taken; strtod gives 0 for text that starts with no
        // number.
        if (found->is_number())
            model.addtime = found->get<double>();
        else if (found->is_string())
            model.addtime = std::strtod(found->get<std::string>().c_str(), nullptr);
    }
}
