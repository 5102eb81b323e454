#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace standin {

// What the stand-in platform keeps about the game and its players beyond
// scripted replies: the game's record (its id, information, channel id and
// the update on offer), the orders with their pay status, the roles the
// game uploads, and the game's notices and the platform's other games. Read
// from the scenario's "game", "orders", "notices" and "games":
//
//   {"game": {"id": "123", "channelId": "cps101",
//             "info": {"id": "123", "gamename": "…", "pic1": "…"},
//             "update": {"status": 2, "version": "2.0", "downUrl": "…", "updateInfo": "…"}},
//    "orders": {"T100": {"userId": "u1", "payStatus": 1}},
//    "notices": [{"id": "31", "name": "…", "content": "…", "addtime": 1700000000}],
//    "games": [{"id": "9", "gamename": "…", "downloadnum": 12, "downUrl": "…"}],
//    "listPageSize": 10}
//
// "v1/Notice/index" and "v1/game/index" answer {"list": […]} with the page
// asked for ("page", a number or its text; 1 when missing) of the notices or
// games, "listPageSize" (10 unless given) to a page; a page past the end is
// empty.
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
    nlohmann::json listPage(const nlohmann::json& records, const nlohmann::ordered_json& parameters) const;

    nlohmann::json m_game = nlohmann::json::object();
    nlohmann::json m_orders = nlohmann::json::object();
    nlohmann::json m_roles = nlohmann::json::array();
    std::optional<nlohmann::json> m_notices;
    std::optional<nlohmann::json> m_games;
    size_t m_listPageSize = 10;
};

} // namespace standin
