/*
 * Turns a tip into request parameters and posts them; the overload without a user forwards to the
 * full one with an empty toUser.
 */
#include "platform/im_chat/HVResetApiHelper.h"

#include "platform/im_chat/HVResetApiMsg.h"

#include <nlohmann/json.hpp>

void HVResetApiHelper::resetApiSendGroupSystemTipsWithGroupId(const std::string& groupId,
    const HVResetApiMsg& apiMsg, const std::string& toUser, HVRequestSuccessBlock success,
    HVRequestFailureBlock failure)
{
    // Converted by to_json of HVResetApiMsg; a tip with neither field set gives an empty object
    // and is sent as "" instead of "{}".
    const nlohmann::json content = apiMsg;
    HVParameters parameters;
    parameters["groupId"] = groupId;
    parameters["content"] = content.empty() ? std::string() : content.dump();
    parameters["toUser"] = toUser;
    (void)HVNetworkHelper::requestGroupRsetApiWithParameters(parameters, std::move(success), std::move(failure));
}

void HVResetApiHelper::resetApiSendGroupSystemTipsWithGroupId(const std::string& groupId,
    const HVResetApiMsg& apiMsg, HVRequestSuccessBlock success, HVRequestFailureBlock failure)
{
    resetApiSendGroupSystemTipsWithGroupId(groupId, apiMsg, std::string(), std::move(success), std::move(failure));
}
