#pragma once

#include "vendors/voice_scenario/VoiceRoomRecords.h"

#include <cstdint>
#include <functional>
#include <memory>

// One member of a voice room's audience. Main thread.
class HVAudienceInfoModel {
public:
    // What the member's row offers.
    enum Type : int64_t {
        // A plain audience member: "邀请上麦".
        TypeAudience = 0,
        // On a seat: "已上麦".
        TypeSeated = 1,
        // An invitation or a request is pending: "已发出邀请".
        TypePending = 2,
    };

    int64_t type = TypeAudience;
    std::shared_ptr<vendors::voice_scenario::UserInfo> userInfo;
    // NO: invite this member to the seat the owner chose; YES: accept the
    // member's pending request.
    std::function<void(bool accept)> action;
};
