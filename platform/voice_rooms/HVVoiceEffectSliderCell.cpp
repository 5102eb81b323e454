/*
 * Builds a row of title, slider and value label and keeps the label in step with the slider. A
 * drag runs sliderValueChanged, which rewrites the label and then tells the callback. Code goes
 * through the three-argument setMaxValue, which ends in the same updateSlider; after a single
 * setter the label is stale until the caller runs updateSlider.
 */
#include "platform/voice_rooms/HVVoiceEffectSliderCell.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVSDKResource.h"
#include "platform/voice_rooms/HVVoiceEffectSwitchCell.h"

#include "os/ui/Label.h"
#include "os/ui/Slider.h"

#include <cstdio>

HVVoiceEffectSliderCell::HVVoiceEffectSliderCell()
{
    setBackgroundColor(ui::Color::clearColor());
    m_titleLabel = hv_voiceEffectRowTitleLabel();
    m_slider = std::make_shared<ui::Slider>();
    m_slider->setMinimumTrackTintColor(hv_themeColor());
    m_slider->setMaximumTrackTintColor(hv_mediumWhiteColor());
    m_slider->setThumbImage(hv_imagePathForResource("voice_slider"));
    m_slider->addValueChangedAction([this](ui::Slider&) { sliderValueChanged(); });
    m_progressLabel = std::make_shared<ui::Label>();
    m_progressLabel->setTextColor(ui::Color::whiteColor());
    m_progressLabel->setFont(hv_mediumFontOfSize(14));
    m_progressLabel->setTextAlignment(ui::TextAlignment::Right);
    constructViewHierarchy();
}

void HVVoiceEffectSliderCell::constructViewHierarchy()
{
    contentView()->addSubview(m_titleLabel);
    contentView()->addSubview(m_slider);
    contentView()->addSubview(m_progressLabel);
}

void HVVoiceEffectSliderCell::setMaxValue(float value)
{
    m_maxValue = value;
    m_slider->setMaximumValue(value);
}

void HVVoiceEffectSliderCell::setMinValue(float value)
{
    m_minValue = value;
    m_slider->setMinimumValue(value);
}

// A drag doesn't pass through here, so m_currentValue stays at the last value set from code; the
// user's value is read from the slider.
void HVVoiceEffectSliderCell::setCurrentValue(float value)
{
    m_currentValue = value;
    m_slider->setValue(value);
}

void HVVoiceEffectSliderCell::setMaxValue(float maxValue, float minValue, float currentValue)
{
    // Both bounds go in before the value, so the slider takes it against the new range and not one
    // left from an earlier use of the row.
    setMaxValue(maxValue);
    setMinValue(minValue);
    setCurrentValue(currentValue);
    updateSlider();
}

void HVVoiceEffectSliderCell::updateSlider()
{
    const bool unitRange = m_slider->minimumValue() == -1 && m_slider->maximumValue() == 1;
    char text[64];
    // With bounds 0 and 100 a value of 59.7 reads "60"; with −1 and 1 a value of 0.5 reads "0.50".
    // Even the largest float, 39 digits and a sign, fits the buffer.
    std::snprintf(text, sizeof text, unitRange ? "%.2f" : "%.0f", static_cast<double>(m_slider->value()));
    m_progressLabel->setText(text);
    // The label's frame is as wide as its text, so going from "9" to "10" needs a new layout.
    setNeedsLayout();
}

void HVVoiceEffectSliderCell::sliderValueChanged()
{
    updateSlider();
    if (m_valueChanged)
        m_valueChanged(m_slider->value());
}

void HVVoiceEffectSliderCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    const ui::Size content = contentView()->bounds().size;
    hv_layoutVoiceEffectRowTitle(*m_titleLabel, content);
    const ui::Size slider = m_slider->sizeThatFits({ dp(180), 0 });
    m_slider->setFrame({ dp(100), (content.height - slider.height) / 2, dp(180), slider.height });
    const ui::Size progress = m_progressLabel->sizeThatFits(content);
    m_progressLabel->setFrame({ content.width - dp(20) - progress.width, (content.height - progress.height) / 2,
        progress.width, progress.height });
}
