#include "tools/standin-server/PlatformGameRecords.h"

namespace standin {

namespace {

nlohmann::json envelope(int code, const std::string& msg, nlohmann::json data = nlohmann::json::object())
{
    return { { "code", code }, { "msg", msg }, { "data", std::move(data) } };
}

// A parameter as text; empty when missing or not text.
std::string stringParameter(const nlohmann::ordered_json& parameters, const char* key)
{
    const auto found = parameters.find(key);
    return found != parameters.end() && found->is_string() ? found->get<std::string>() : std::string();
}

nlohmann::json objectAt(const nlohmann::json& json, const char* key)
{
    const auto found = json.find(key);
    return found != json.end() && found->is_object() ? *found : nlohmann::json::object();
}

} // namespace

PlatformGameRecords::PlatformGameRecords(const nlohmann::json& scenario)
{
    if (!scenario.is_object())
        return;
    m_game = objectAt(scenario, "game");
    m_orders = objectAt(scenario, "orders");
}

bool PlatformGameRecords::isOtherGame(const nlohmann::ordered_json& parameters) const
{
    const auto id = m_game.find("id");
    return id != m_game.end() && id->is_string() && stringParameter(parameters, "gameId") != id->get<std::string>();
}

std::optional<nlohmann::json> PlatformGameRecords::answer(const std::string& path,
    const nlohmann::ordered_json& parameters)
{
    if (path == "v1/Role/set")
        return isOtherGame(parameters) ? envelope(400, "游戏不存在") : uploadRole(parameters);
    if (path == "v1/Pay/getTradeNo")
        return orderStatus(parameters);
    if (m_game.empty())
        return std::nullopt;
    if (path == "v1/Login/forceUpdate") {
        if (isOtherGame(parameters))
            return envelope(400, "游戏不存在");
        const nlohmann::json update = objectAt(m_game, "update");
        return envelope(200, "成功", update.empty() ? nlohmann::json { { "status", 0 } } : update);
    }
    if (path == "v1/ChatTools/gameInfo" && m_game.contains("info"))
        return isOtherGame(parameters) ? envelope(400, "游戏不存在")
                                       : envelope(200, "成功", { { "info", objectAt(m_game, "info") } });
    if (path == "v1/Login/getCpsName" && m_game.contains("channelId"))
        return envelope(200, "成功", { { "cpsid", m_game["channelId"] } });
    return std::nullopt;
}

nlohmann::json PlatformGameRecords::uploadRole(const nlohmann::ordered_json& parameters)
{
    for (const char* required : { "userId", "roleId", "roleName", "zoneId" }) {
        if (stringParameter(parameters, required).empty())
            return envelope(400, std::string("缺少参数 ") + required);
    }
    nlohmann::json role = nlohmann::json::object();
    for (const char* key : { "userId", "gameId", "roleId", "roleName", "roleLevel", "zoneId", "zoneName", "ext" })
        role[key] = stringParameter(parameters, key);
    for (auto& kept : m_roles) {
        if (kept["userId"] == role["userId"] && kept["zoneId"] == role["zoneId"] && kept["roleId"] == role["roleId"]) {
            kept = std::move(role);
            return envelope(200, "上传成功");
        }
    }
    m_roles.push_back(std::move(role));
    return envelope(200, "上传成功");
}

nlohmann::json PlatformGameRecords::orderStatus(const nlohmann::ordered_json& parameters) const
{
    const auto order = m_orders.find(stringParameter(parameters, "tradeNo"));
    if (order == m_orders.end() || !order->is_object())
        return envelope(400, "订单不存在");
    // An order is only told to the player who placed it.
    const auto owner = order->find("userId");
    if (owner != order->end() && owner->is_string() && owner->get<std::string>() != stringParameter(parameters, "userId"))
        return envelope(400, "订单不存在");
    return envelope(200, "成功", { { "payStatus", order->value("payStatus", nlohmann::json(0)) } });
}

} // namespace standin
