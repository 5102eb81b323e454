#pragma once

#include "tools/standin-server/Service.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace standin {

class TrtcRoomSession;
class Router;

// The path of the audio room service's WebSocket endpoint.
inline constexpr std::string_view kTrtcWebSocketPath = "/trtc/ws";
// Its part of the stand-in's control endpoint.
inline constexpr std::string_view kTrtcControlPrefix = "/channel-control/trtc/";

// The real-time audio room service: one WebSocket per client instance, JSON
// text frames for control and binary frames for sound.
//
// Requests, each answered with the same "op", a "code" (0 on success,
// negative on failure) and "desc":
//   {"op": "enter", "sdkAppId", "userId", "userSig", "roomId", "role" (20
//     anchor, 21 audience), "scene"}  → "members": [{"userId", "role",
//     "audio"}] of the others in the room
//   {"op": "switchRole", "role"}
//   {"op": "exit"}
// and one without an answer:
//   {"op": "audio", "on"}: whether the client sends sound now (local audio
//     started and not muted).
// Events: {"event": "userEnter", "userId", "role"}, {"event": "userExit",
// "userId", "reason" (0 left, 1 link dropped)}, {"event": "audioAvailable",
// "userId", "available"}.
//
// A binary frame from a client is 20 ms of 48 kHz mono 16-bit little-endian
// sound. It is relayed to every other member of the sender's room, led by
// one byte with the length of the sender's user id and that id. A member's
// audio is available while it is an anchor with its sound on; frames of a
// member whose audio is not available are dropped.
//
// Rooms are known by app id and room id. An enter is refused for a
// signature that is not the IM service's for the user (HMAC-SHA256 of the
// user id under the scenario secret, compared in constant time), for another
// app id than the scenario's "appId" (when it has one), for a role other
// than 20 or 21, for a room id of 0 and for a user id longer than 255 bytes.
// A link that drops leaves its room at once.
//
// Control endpoint (mounted at kTrtcControlPrefix): GET "rooms" → {"rooms":
// [{"sdkAppId", "roomId", "members": [{"userId", "role", "audio"}]}]};
// POST "drop" {"userId"}: the user's links are cut; POST "failEnter"
// {"userId", "code", "desc"}: the user's next enter fails with that code.
//
// Sessions call in on the server's thread; the control methods may be called
// from any thread.
class TrtcRoomService final : public Service {
public:
    static constexpr int kInvalidUserSig = -100018;
    static constexpr int kInvalidSdkAppId = -100017;
    static constexpr int kInvalidParameters = -3316;
    static constexpr int kRoleAnchor = 20;
    static constexpr int kRoleAudience = 21;

    // The IM part of the platform scenario: its "secret" and, optionally,
    // "appId".
    explicit TrtcRoomService(const nlohmann::json& imScenario);

    [[nodiscard]] Response handle(const Request& request, std::string_view subPath) override;

    // For the sessions; server thread. The reply frame of a request.
    nlohmann::json answer(const std::shared_ptr<TrtcRoomSession>& session, const nlohmann::json& request);
    void relayAudio(const TrtcRoomSession& session, const std::string& frame);
    void sessionEnded(const TrtcRoomSession& session);

    [[nodiscard]] nlohmann::json rooms() const;
    bool drop(const std::string& userId);
    bool failNextEnter(const nlohmann::json& rule);

private:
    struct Member {
        // The link, and who it is while it is on its way out and can no
        // longer be locked.
        std::weak_ptr<TrtcRoomSession> session;
        const TrtcRoomSession* identity = nullptr;
        std::string userId;
        int role = kRoleAudience;
        bool soundOn = false;
        bool audioAvailable() const { return role == kRoleAnchor && soundOn; }
    };
    using RoomKey = std::pair<int64_t, int64_t>;

    nlohmann::json enter(const std::shared_ptr<TrtcRoomSession>& session, const nlohmann::json& request);
    // Takes the session out of its room and tells the others; under the lock.
    void leaveLocked(const TrtcRoomSession& session, int reason);
    void tellOthersLocked(const RoomKey& room, const TrtcRoomSession* except, const nlohmann::json& event);
    Member* memberLocked(const TrtcRoomSession& session);
    void noteAudioLocked(const TrtcRoomSession& session, Member& member, bool wasAvailable);

    std::string m_secret;
    int64_t m_appId = 0;
    mutable std::mutex m_mutex;
    std::map<RoomKey, std::vector<Member>> m_rooms;
    std::map<const TrtcRoomSession*, RoomKey> m_roomOf;
    std::map<std::string, nlohmann::json> m_failEnter;
};

// Mounts the control endpoint and offers the WebSocket endpoint.
bool mountTrtcRoomService(Router& router, const std::shared_ptr<TrtcRoomService>& service);

} // namespace standin
