#pragma once

#include "platform/voice_rooms/HVVoiceMemberRowCell.h"

#include <memory>

class HVAudienceInfoModel;

// A row of the invitation panel: the member's avatar and name, the seat
// state ("邀请上麦", "已上麦", "已发出邀请") and the invite button ("邀请"
// enabled, "已邀" disabled, or hidden for a seat holder). Main thread.
class HVVoiceAudienceCell : public HVVoiceMemberRowCell {
public:
    static constexpr const char* kReuseIdentifier = "HVVoiceAudienceCellReuseIdentify";

    HVVoiceAudienceCell();

    const std::shared_ptr<HVAudienceInfoModel>& audience() const { return m_audience; }
    void setAudience(std::shared_ptr<HVAudienceInfoModel> audience);

protected:
    // Runs the entry's action with the button's selected flag, which this
    // cell never sets: NO, invite.
    void buttonEvent() override;

private:
    std::shared_ptr<HVAudienceInfoModel> m_audience;
};
