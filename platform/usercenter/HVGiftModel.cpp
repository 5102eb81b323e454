/*
 * Turns one gift record of the reply into a model and derives the texts shown for it. Mapping
 * starts from defaults, so fields the reply lacks hold those, and the percentage and expiry are
 * worked out anew at each call.
 */
#include "platform/usercenter/HVGiftModel.h"

#include "platform/core/HVDate.h"
#include "platform/core/HVModelMapper.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// A seconds field: a number, or a text's leading number.
void hvMapGiftSeconds(const nlohmann::json& object, const char* key, double& field)
{
    const auto found = object.find(key);
    if (found == object.end())
        return;
    // Text such as "12abc" gives 12 and text without a leading number gives 0; other JSON types
    // leave the field as it was.
    if (found->is_number())
        field = found->get<double>();
    else if (found->is_string())
        field = std::strtod(found->get<std::string>().c_str(), nullptr);
}

} // namespace

int64_t HVGiftModel::remainingPercentage() const
{
    if (card_num <= 0)
        return 0;
    // In double precision 29 / 100 * 100 comes to 28.999999999999996, which would floor to 28;
    // narrowing it to float first gives 29.
    const double share = static_cast<double>(std::max<int64_t>(remain_num, 0)) / static_cast<double>(card_num) * 100;
    return static_cast<int64_t>(std::floor(static_cast<float>(share)));
}

std::string HVGiftModel::remainingText() const
{
    return "剩余：" + std::to_string(remainingPercentage()) + "%";
}

std::string HVGiftModel::expiryText() const
{
    return hv_timeStringWithTimeInterval(end_time, "yyyy/MM/dd") + "过期";
}

void from_json(const nlohmann::json& json, HVGiftModel& model)
{
    // Clears whatever the model held, including received, so JSON that is not an object yields an
    // empty pack.
    model = {};
    if (!json.is_object())
        return;
    hvMapText(json, "id", model.giftId);
    hvMapInteger(json, "gid", model.gid);
    hvMapInteger(json, "card_receive", model.card_receive);
    hvMapText(json, "name", model.name);
    hvMapText(json, "card_image", model.card_image);
    hvMapText(json, "excerpt", model.excerpt);
    hvMapText(json, "card_context", model.card_context);
    hvMapBool(json, "card_general", model.card_general);
    hvMapInteger(json, "card_num", model.card_num);
    hvMapInteger(json, "part_num", model.part_num);
    hvMapInteger(json, "remain_num", model.remain_num);
    // Callers compare the count with 0 and 1, so a negative one is stored as sold out.
    model.remain_num = std::max<int64_t>(model.remain_num, 0);
    hvMapGiftSeconds(json, "start_time", model.start_time);
    hvMapGiftSeconds(json, "end_time", model.end_time);
    hvMapBool(json, "is_vip", model.is_vip);
    hvMapText(json, "card_info", model.card_info);
    hvMapText(json, "game_img", model.game_img);
}
