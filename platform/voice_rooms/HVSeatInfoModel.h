#pragma once

#include "vendors/voice_scenario/VoiceRoomRecords.h"

#include <cstdint>
#include <functional>
#include <memory>

// One seat of a voice room as the room screen shows it: index 0 is the
// owner's. A new one is free, open, silent and empty. Main thread.
class HVSeatInfoModel {
public:
    bool isClosed = false;
    bool isUsed = false;
    // The local user owns the room.
    bool isOwner = false;
    bool isTalking = false;
    int64_t seatIndex = 0;
    std::shared_ptr<vendors::voice_scenario::SeatInfo> seatInfo;
    std::shared_ptr<vendors::voice_scenario::UserInfo> seatUser;
    // Called by the screen with the tapped seat's index.
    std::function<void(int64_t seatIndex)> action;
};
