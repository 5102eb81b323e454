/*
 * Binds one pending seat request to a row that the panel may reuse, and passes a tap on the agree
 * button to the action stored in the row.
 */
#include "platform/voice_rooms/HVVoiceApplyViewCell.h"

#include "platform/core/HVColor.h"
#include "platform/voice_rooms/HVAudienceInfoModel.h"
#include "platform/voice_rooms/HVTakeSeatInvitation.h"
#include "platform/voice_rooms/HVVoiceApplyInfoModel.h"

#include "os/ui/Button.h"
#include "os/ui/Label.h"

#include <string>

HVVoiceApplyViewCell::HVVoiceApplyViewCell()
{
    button()->setBackgroundColor(hv_themeColor());
    button()->setTitle("同意");
}

void HVVoiceApplyViewCell::setApplyInfo(std::shared_ptr<HVVoiceApplyInfoModel> applyInfo)
{
    m_applyInfo = std::move(applyInfo);
    // The request, its audience entry and the user may each be null; empty strings are then set,
    // so a reused row does not keep the former requester's name.
    const auto& audience = m_applyInfo ? m_applyInfo->audience : nullptr;
    const auto& user = audience ? audience->userInfo : nullptr;
    loadAvatar(user ? user->userAvatar : std::string());
    textLabel()->setText(user ? user->userName : std::string());
    // Without an invitation the text falls back to seat 0 and reads "申请上0号麦".
    const int64_t seat = m_applyInfo && m_applyInfo->invitation ? m_applyInfo->invitation->seatIndex : 0;
    detailTextLabel()->setText("申请上" + std::to_string(seat) + "号麦");
    setNeedsLayout();
}

void HVVoiceApplyViewCell::buttonEvent()
{
    // A copy: the action may reload the panel and hand this cell another.
    if (const std::function<void()> action = m_action)
        action();
}
