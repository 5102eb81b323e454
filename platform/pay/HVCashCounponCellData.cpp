/*
 * Fills a voucher record from one JSON object of a reply, tolerating times sent either as numbers
 * or as text.
 */
#include "platform/pay/HVCashCounponCellData.h"

#include "platform/core/HVModelMapper.h"
#include "platform/pay/HVPayMoney.h"

#include <nlohmann/json.hpp>

namespace {

// A floating-point field: a number, or a text's leading number.
void hvMapPayDouble(const nlohmann::json& object, const char* key, double& field)
{
    // The field keeps its value when the key is absent or holds another type, such as null or a
    // boolean.
    if (!object.is_object())
        return;
    const auto found = object.find(key);
    if (found == object.end())
        return;
    if (found->is_number())
        field = found->get<double>();
    else if (found->is_string())
        field = hv_moneyValue(found->get<std::string>());
}

} // namespace

void from_json(const nlohmann::json& json, HVCashCounponCellData& data)
{
    // Resetting first matters when a record is reused: keys the reply lacks then leave defaults,
    // not the previous voucher's values.
    data = {};
    hvMapText(json, "id", data.couponId);
    hvMapText(json, "djq_name", data.djq_name);
    hvMapText(json, "money", data.money);
    hvMapPayDouble(json, "create_time", data.create_time);
    hvMapPayDouble(json, "due_time", data.due_time);
    hvMapInteger(json, "djq_num", data.djq_num);
    hvMapBool(json, "is_receive", data.is_receive);
    hvMapText(json, "gamename", data.gamename);
}
