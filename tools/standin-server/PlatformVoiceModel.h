#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace standin {

// The voice rooms of the stand-in platform, read from the scenario's
// "voice":
//
//   {"voice": {"pageSize": 10,
//              "power": {"501": 1, "502": "0"},   // "isExamine" per user
//              "nextRoomId": 4242, "nextRoomIdShow": 1001,
//              "rooms": [{"room_id": "4101", "room_id_show": "1001",
//                         "game_id": "200001", "name": "…", "owner": "502",
//                         "nick": "…", "cover": "…", "create_time": 1767225600}]}}
//
// "v1/Voice/list" {"gameId", "keyword", "page"} answers the game's rooms
// whose shown number or name holds the keyword (as sent; an empty one
// matches every room), newest first, "pageSize" (10 when absent) a page from
// page 1, as {"list": [room]}. "v1/Voice/power" {"userId"} answers
// {"isExamine"} as the scenario gives it, a number or a text (0 for a user
// it does not name). "v1/Voice/apply" {"userId"} puts the user under review
// (2). "v1/Voice/add" {"userId", "gameId", "name", "cover"} registers a room
// for a user whose permission is 1, with the next ids (one above the
// highest room id and shown number when the scenario names none) and the
// owner's nickname from the scenario's login users, and answers {"roomId",
// "roomIdShow"} as texts of digits; the room is listed from then on.
// "v1/Voice/delete" {"roomId", "userId"} removes the room only when the
// user owns it. Refusals are code 400 with a reason. Without the section the
// model answers nothing. Not thread-safe: the service calls it under its
// lock.
class PlatformVoiceModel {
public:
    explicit PlatformVoiceModel(const nlohmann::json& scenario);

    // The reply envelope for a request the model answers; none otherwise.
    [[nodiscard]] std::optional<nlohmann::json> answer(const std::string& path,
        const nlohmann::ordered_json& parameters);

    // The rooms held, newest first.
    const nlohmann::json& rooms() const { return m_rooms; }
    // The "isExamine" value the model answers for the user.
    nlohmann::json powerOf(const std::string& userId) const;

    static constexpr int64_t kDefaultPageSize = 10;
    static constexpr int64_t kReviewing = 2;
    // The lowest room number the model hands out.
    static constexpr int64_t kFirstRoomIdShow = 1001;

private:
    nlohmann::json list(const nlohmann::ordered_json& parameters) const;
    nlohmann::json add(const nlohmann::ordered_json& parameters);
    nlohmann::json remove(const nlohmann::ordered_json& parameters);
    std::string nicknameOf(const std::string& userId) const;

    bool m_enabled = false;
    int64_t m_pageSize = kDefaultPageSize;
    nlohmann::json m_rooms = nlohmann::json::array();
    nlohmann::json m_power = nlohmann::json::object();
    nlohmann::json m_users = nlohmann::json::array();
    int64_t m_nextRoomId = 0;
    int64_t m_nextRoomIdShow = 0;
    // The creation time given to the next room (a Unix time).
    int64_t m_nextCreateTime = 1767225600;
};

} // namespace standin
