/*
 * Maps the update check's reply; the reset puts status back to 0, which means no update page.
 */
#include "platform/core/HVGameUpdateInfo.h"

#include "platform/core/HVModelMapper.h"

void from_json(const nlohmann::json& json, HVGameUpdateInfo& info)
{
    info = {};
    hvMapInteger(json, "status", info.status);
    hvMapText(json, "version", info.version);
    hvMapText(json, "downUrl", info.downUrl);
    hvMapText(json, "updateInfo", info.updateInfo);
}
