#pragma once

#include <cstdint>
#include <string>

// One line of a voice room's message list. Main thread.
class HVVoiceRoomMsgEntity {
public:
    enum Type : int64_t {
        // A notice or a chat line.
        TypeNormal = 0,
        // A seat request that waits for the owner.
        TypeRequestPending = 1,
        TypeRequestHandled = 2,
    };

    // Empty for the room's own notices.
    std::string userId;
    // The name the cell colours inside the content.
    std::string userName;
    std::string content;
    // A seat request's invitation id.
    std::string invitedId;
    int64_t type = TypeNormal;
};
