#pragma once

#include "vendors/im/V2TIMTypes.h"

#include <nlohmann/json.hpp>

#include <string>

// Reading the IM service's replies; include only from the SDK's sources.

namespace vendors::im {

// How a call that a lost link failed is described, in the app's language as
// the kit's texts for the codes: pages show a description as it comes. A
// call that never reached the service (or could not wait for the link that
// came back) says the network failed; one made while the link is being
// restored says so.
inline constexpr const char* kImNetworkFailureDesc = "网络连接失败，请检查网络";
inline constexpr const char* kImLinkRestoringDesc = "网络连接中断，正在重新连接";
// A request the service did not answer within the reply bound.
inline constexpr const char* kImRequestTimedOutDesc = "请求超时，请检查网络";
// A delete refused because the message's send is already on its way.
inline constexpr const char* kImMessageOnItsWayDesc = "消息正在发送，发送完成后才能删除";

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
