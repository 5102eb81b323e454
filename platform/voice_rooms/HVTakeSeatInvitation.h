#pragma once

#include <cstdint>
#include <string>

// A seat request the owner received, kept under the requesting member's
// user id. Main thread.
class HVTakeSeatInvitation {
public:
    std::string identifier;
    int64_t seatIndex = 0;
};
