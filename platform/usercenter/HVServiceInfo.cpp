/*
 * Fills the service channels from the reply's JSON, one text field for each key, through
 * hvMapText.
 */
#include "platform/usercenter/HVServiceInfo.h"

#include "platform/core/HVModelMapper.h"

#include <nlohmann/json.hpp>

void from_json(const nlohmann::json& json, HVServiceInfo& info)
{
    hvMapText(json, "official", info.official);
    hvMapText(json, "qq", info.qq);
    hvMapText(json, "qqqun", info.qqqun);
    hvMapText(json, "weixin", info.weixin);
}
