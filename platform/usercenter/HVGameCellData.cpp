/*
 * Fills a game record from JSON; the library finds this function by its name and argument types
 * when a value is converted.
 */
#include "platform/usercenter/HVGameCellData.h"

#include "platform/core/HVModelMapper.h"

void from_json(const nlohmann::json& json, HVGameCellData& data)
{
    hvMapText(json, "apkname", data.apkname);
    hvMapText(json, "content", data.content);
    hvMapText(json, "downUrl", data.downUrl);
    hvMapInteger(json, "downloadnum", data.downloadnum);
    // Taken only as an array; with anything else the field keeps its empty array.
    if (const auto fuli = json.find("fuli"); fuli != json.end() && fuli->is_array())
        data.fuli = *fuli;
    hvMapText(json, "gamename", data.gamename);
    hvMapText(json, "gamesize", data.gamesize);
    hvMapText(json, "id", data.gameId);
    hvMapText(json, "pic1", data.gameIcon);
    hvMapText(json, "typeword", data.typeword);
    hvMapText(json, "welfare", data.welfare);
}
