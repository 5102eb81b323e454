/*
 * Lays out a title and a switch in one row and passes the user's toggles on to a callback. The two
 * title helpers also serve the slider row, so the titles of both kinds line up.
 */
#include "platform/voice_rooms/HVVoiceEffectSwitchCell.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVFont.h"

#include "os/ui/Label.h"
#include "os/ui/Switch.h"

std::shared_ptr<ui::Label> hv_voiceEffectRowTitleLabel()
{
    auto label = std::make_shared<ui::Label>();
    label->setTextColor(ui::Color::whiteColor());
    label->setFont(hv_regularFontOfSize(14));
    return label;
}

void hv_layoutVoiceEffectRowTitle(ui::Label& label, ui::Size content)
{
    // Half of the height left over goes above the title: one 17 high in a row of 44 starts at
    // 13.5.
    const ui::Size title = label.sizeThatFits(content);
    label.setFrame({ dp(10), (content.height - title.height) / 2, title.width, title.height });
}

HVVoiceEffectSwitchCell::HVVoiceEffectSwitchCell()
{
    setBackgroundColor(ui::Color::clearColor());
    m_titleLabel = hv_voiceEffectRowTitleLabel();
    m_onSwitch = std::make_shared<ui::Switch>();
    m_onSwitch->setOnTintColor(hv_themeColor());
    m_onSwitch->addValueChangedAction([this](ui::Switch&) { switchValueChanged(); });
    constructViewHierarchy();
}

void HVVoiceEffectSwitchCell::constructViewHierarchy()
{
    contentView()->addSubview(m_titleLabel);
    contentView()->addSubview(m_onSwitch);
}

void HVVoiceEffectSwitchCell::switchValueChanged()
{
    // The callback is looked up at each toggle, not bound at construction, so a reused row calls
    // the one set last.
    if (m_valueChanged)
        m_valueChanged(m_onSwitch->isOn());
}

void HVVoiceEffectSwitchCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    const ui::Size content = contentView()->bounds().size;
    hv_layoutVoiceEffectRowTitle(*m_titleLabel, content);
    const ui::Size toggle = m_onSwitch->sizeThatFits({});
    m_onSwitch->setFrame({ content.width - dp(10) - toggle.width, (content.height - toggle.height) / 2, toggle.width,
        toggle.height });
}
