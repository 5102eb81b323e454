#pragma once

#include <cstdint>
#include <string>

// One voice room as the room list, the creation page and the room client
// describe it. roomID is also the room's IM group id (in decimal) and its
// audio room id; room_id_show is only the number shown to users. Main
// thread.
class VoiceRoomInfo {
public:
    VoiceRoomInfo() = default;
    VoiceRoomInfo(int64_t roomID, std::string ownerId, int64_t memberCount);

    int64_t room_id_show = 0;
    int64_t roomID = 0;
    std::string roomName;
    std::string coverUrl;
    std::string ownerId;
    std::string ownerName;
    // Places including the owner's; -1 when the room client knows no count.
    int64_t memberCount = 0;
    // Whether an audience member must ask the owner before taking a seat.
    bool needRequest = false;
};
