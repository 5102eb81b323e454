/*
 * Converts a tip to and from JSON, leaving out what is unset.
 */
#include "platform/im_chat/HVResetApiMsg.h"

#include "platform/core/HVModelMapper.h"

void to_json(nlohmann::json& json, const HVResetApiMsg& message)
{
    // Starting from an object makes a tip with nothing set come out as {} and not as null.
    json = nlohmann::json::object();
    if (!message.resetApiType.empty())
        json["resetApiType"] = message.resetApiType;
    if (!message.data.is_null())
        json["data"] = message.data;
}

void from_json(const nlohmann::json& json, HVResetApiMsg& message)
{
    message = {};
    if (!json.is_object())
        return;
    hvMapText(json, "resetApiType", message.resetApiType);
    // Only an object is taken: "data": [1] leaves the field null.
    if (const auto data = json.find("data"); data != json.end() && data->is_object())
        message.data = *data;
}
