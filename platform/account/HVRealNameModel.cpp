/*
 * Turns the status text of a real-name record into a number and into words, and fills a record
 * from JSON.
 */
#include "platform/account/HVRealNameModel.h"

#include "platform/core/HVModelMapper.h"

#include <nlohmann/json.hpp>

#include <cstdlib>

int64_t HVRealNameModel::statusValue() const
{
    return std::strtoll(status.c_str(), nullptr, 10);
}

std::string HVRealNameModel::statusString() const
{
    // Blank text must be caught first: strtoll would read it as 0 and it would show as "未认证".
    if (status.find_first_not_of(" \t") == std::string::npos)
        return "未知";
    switch (statusValue()) {
    case 0:
        return "未认证";
    case 1:
        return "已认证";
    case 2:
        return "认证中";
    case 3:
        return "认证失败";
    default:
        return "未知";
    }
}

void from_json(const nlohmann::json& json, HVRealNameModel& model)
{
    hvMapText(json, "realname", model.realname);
    hvMapText(json, "id_card", model.id_card);
    hvMapText(json, "status", model.status);
}
