#include "platform/voice_rooms/HVVoiceEffectSwitchCell.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVFont.h"

#include "os/ui/Label.h"
#include "os/ui/Switch.h"

HVVoiceEffectSwitchCell::HVVoiceEffectSwitchCell()
{
    setBackgroundColor(ui::Color::clearColor());
    m_titleLabel = std::make_shared<ui::Label>();
    m_titleLabel->setTextColor(ui::Color::whiteColor());
    m_titleLabel->setFont(hv_regularFontOfSize(14));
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
    if (m_valueChanged)
        m_valueChanged(m_onSwitch->isOn());
}

void HVVoiceEffectSwitchCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    const ui::Size content = contentView()->bounds().size;
    const ui::Size title = m_titleLabel->sizeThatFits(content);
    m_titleLabel->setFrame({ dp(10), (content.height - title.height) / 2, title.width, title.height });
    const ui::Size toggle = m_onSwitch->sizeThatFits({});
    m_onSwitch->setFrame({ content.width - dp(10) - toggle.width, (content.height - toggle.height) / 2, toggle.width,
        toggle.height });
}
