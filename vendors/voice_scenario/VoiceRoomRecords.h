#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The records of the voice-room client and the JSON texts in which devices
// of one room share them through the IM group's attributes.

namespace vendors::voice_scenario {

// The states of a seat as the seat attribute numbers them.
enum class SeatStatus : int {
    Free = 0,
    Taken = 1,
    Closed = 2,
};

// One seat of a room: its state, whether the owner muted it and who sits on
// it (empty on a free or closed seat).
struct SeatInfo {
    int status = static_cast<int>(SeatStatus::Free);
    bool mute = false;
    std::string userId;

    bool operator==(const SeatInfo&) const = default;

    // The seat attribute's text: {"status", "mute", "user"}.
    std::string toAttribute() const;
    // A seat from its attribute; a missing or unreadable attribute, or a
    // missing field, reads as free, unmuted and empty.
    static SeatInfo fromAttribute(const std::optional<std::string>& text);
};

// A member of a room as IM knows it.
struct UserInfo {
    std::string userId;
    std::string userName;
    std::string userAvatar;
    bool mute = false;
};

// The room's shared information. The room id is the group's; a member
// count of -1 means that none is known.
struct RoomInfo {
    uint32_t roomId = 0;
    std::string roomName;
    std::string coverUrl;
    std::string ownerId;
    std::string ownerName;
    int64_t memberCount = -1;
    int64_t seatSize = 0;
    int needRequest = 0;

    // The "roomInfo" attribute's text as the creator writes it: no
    // "roomId", "memberCount" 0.
    std::string toAttribute() const;
    // The information of the room with that id from its "roomInfo"
    // attribute, its member count -1; none when the text is no JSON object.
    static std::optional<RoomInfo> fromAttribute(uint32_t roomId, const std::string& text);
};

// What the owner chooses when creating a room.
struct RoomParam {
    std::string roomName;
    std::string coverUrl;
    int needRequest = 1;
    int seatCount = 0;
    // The seats' states at creation; seats beyond the list start free.
    std::vector<SeatInfo> seatInfoList;
};

} // namespace vendors::voice_scenario
