/*
 * Turns an audience entry into a row whose button look hangs on the enabled flag. The constructor
 * stores one title and one background per control state, so setAudience only has to switch enabled
 * and hidden. A tap runs the action carried by the entry itself, which is why the row needs no
 * callback of its own.
 */
#include "platform/voice_rooms/HVVoiceAudienceCell.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVImage.h"
#include "platform/voice_rooms/HVAudienceInfoModel.h"

#include "os/ui/Button.h"
#include "os/ui/Label.h"

HVVoiceAudienceCell::HVVoiceAudienceCell()
{
    ui::Button& invite = *button();
    if (auto normal = hv_imageWithColor(hv_themeColor()))
        invite.setBackgroundImage(*normal, ui::ControlState::Normal);
    if (auto disabled = hv_imageWithColor(hv_colorWithColor(hv_themeColor(), 0.5)))
        invite.setBackgroundImage(*disabled, ui::ControlState::Disabled);
    invite.setTitle("邀请", ui::ControlState::Normal);
    invite.setTitle("已邀", ui::ControlState::Disabled);
}

void HVVoiceAudienceCell::setAudience(std::shared_ptr<HVAudienceInfoModel> audience)
{
    m_audience = std::move(audience);
    const auto& user = m_audience ? m_audience->userInfo : nullptr;
    loadAvatar(user ? user->userAvatar : std::string());
    textLabel()->setText(user ? user->userName : std::string());
    // A null entry takes the TypeAudience branch, so the row offers an invitation, but buttonEvent
    // finds no entry and does nothing.
    const int64_t type = m_audience ? m_audience->type : HVAudienceInfoModel::TypeAudience;
    ui::Button& invite = *button();
    // Each branch sets the text, the hidden flag and the enabled flag, because a reused row still
    // carries all three from its former entry.
    switch (type) {
    case HVAudienceInfoModel::TypeAudience:
        detailTextLabel()->setText("邀请上麦");
        invite.setHidden(false);
        invite.setEnabled(true);
        break;
    case HVAudienceInfoModel::TypeSeated:
        detailTextLabel()->setText("已上麦");
        invite.setHidden(true);
        invite.setEnabled(false);
        break;
    case HVAudienceInfoModel::TypePending:
        detailTextLabel()->setText("已发出邀请");
        invite.setHidden(false);
        invite.setEnabled(false);
        break;
    default:
        // The view model makes no other kind; offer nothing for one.
        detailTextLabel()->setText("");
        invite.setHidden(true);
        invite.setEnabled(false);
        break;
    }
    setNeedsLayout();
}

void HVVoiceAudienceCell::buttonEvent()
{
    // The entry stays alive through its action, which may reload the panel.
    const std::shared_ptr<HVAudienceInfoModel> audience = m_audience;
    if (audience && audience->action)
        audience->action(button()->isSelected());
}
