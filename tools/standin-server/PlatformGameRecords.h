#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace standin {

// What the stand-in platform keeps about the game and its players beyond
// scripted replies: the game's record (its id, information, channel id and
// the update on offer), the orders with their pay status, and the roles the
// game uploads. Read from the scenario's "game" and "orders":
//
//   {"game": {"id": "123", "channelId": "cps101",
//             "info": {"id": "123", "gamename": "…", "pic1": "…"},
//             "update": {"status": 2, "version": "2.0", "downUrl": "…", "updateInfo": "…"}},
//    "orders": {"T100": {"userId": "u1", "payStatus": 1}}}
//
// A request for another game gets {"code": 400, "msg": "游戏不存在"}. Not
// thread-safe: the service calls it under its lock.
class PlatformGameRecords {
public:
    explicit PlatformGameRecords(const nlohmann::json& scenario);

    // The reply envelope for a request the records answer; none for a path
    // they keep nothing about.
    [[nodiscard]] std::optional<nlohmann::json> answer(const std::string& path, const nlohmann::ordered_json& parameters);

    // The roles uploaded, in order, as {"userId", "gameId", "roleId",
    // "roleName", "roleLevel", "zoneId", "zoneName", "ext"}; a second upload
    // of the same user, zone and role replaces the first.
    const nlohmann::json& roles() const { return m_roles; }

private:
    bool isOtherGame(const nlohmann::ordered_json& parameters) const;
    nlohmann::json uploadRole(const nlohmann::ordered_json& parameters);
    nlohmann::json orderStatus(const nlohmann::ordered_json& parameters) const;

    nlohmann::json m_game = nlohmann::json::object();
    nlohmann::json m_orders = nlohmann::json::object();
    nlohmann::json m_roles = nlohmann::json::array();
};

} // namespace standin
