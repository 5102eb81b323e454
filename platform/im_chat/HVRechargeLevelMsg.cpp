/*
 * Reads the type from the top level and the two texts from the nested data, which is also kept
 * whole for other readers.
 */
#include "platform/im_chat/HVRechargeLevelMsg.h"

#include "platform/core/HVModelMapper.h"

void from_json(const nlohmann::json& json, HVRechargeLevelMsg& message)
{
    message = {};
    hvMapText(json, "customMsg_type", message.customMsg_type);
    if (json.is_object() && json.contains("data")) {
        message.data = json["data"];
        hvMapText(message.data, "name", message.name);
        hvMapText(message.data, "background", message.background);
    }
}
