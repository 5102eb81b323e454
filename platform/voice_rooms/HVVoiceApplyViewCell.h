#pragma once

#include "platform/voice_rooms/HVVoiceMemberRowCell.h"

#include <functional>
#include <memory>

class HVVoiceApplyInfoModel;

// A row of the microphone-request panel: the requester's avatar and name,
// the seat asked for ("申请上%ld号麦", the requested index as it is) and the
// agree button "同意". Main thread.
class HVVoiceApplyViewCell : public HVVoiceMemberRowCell {
public:
    static constexpr const char* kReuseIdentifier = "HVVoiceApplyViewCellReuseIdentify";

    HVVoiceApplyViewCell();

    const std::shared_ptr<HVVoiceApplyInfoModel>& applyInfo() const { return m_applyInfo; }
    void setApplyInfo(std::shared_ptr<HVVoiceApplyInfoModel> applyInfo);
    // Run by the agree button.
    void setAction(std::function<void()> action) { m_action = std::move(action); }

protected:
    void buttonEvent() override;

private:
    std::shared_ptr<HVVoiceApplyInfoModel> m_applyInfo;
    std::function<void()> m_action;
};
