#pragma once

#include "vendors/im/V2TIMTypes.h"

#include <nlohmann/json.hpp>

#include <string>

// Reading the IM service's replies; include only from the SDK's sources.

namespace vendors::im {

// The code of a reply; a reply without a readable code is no success.
inline int imReplyCode(const nlohmann::json& reply, int unreadable)
{
    const auto code = reply.find("code");
    return code != reply.end() && code->is_number_integer() ? code->get<int>() : unreadable;
}

inline std::string imReplyDesc(const nlohmann::json& reply)
{
    const auto desc = reply.find("desc");
    return desc != reply.end() && desc->is_string() ? desc->get<std::string>() : std::string();
}

} // namespace vendors::im
