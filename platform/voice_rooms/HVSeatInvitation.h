#pragma once

#include <cstdint>
#include <string>

// A seat invitation the owner sent, kept under the invitation's id. Main
// thread.
class HVSeatInvitation {
public:
    int64_t seatIndex = 0;
    std::string inviteUserId;
};
