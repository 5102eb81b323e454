#pragma once

#include "os/ui/TableViewCell.h"

#include <functional>
#include <memory>

namespace ui {
class Label;
class Slider;
} // namespace ui

// The volume row of the voice-effect panel: the title, a slider and, on the
// right, the slider's value as text: two decimals for a slider of exactly
// −1 to 1, else the nearest whole number. Main thread.
class HVVoiceEffectSliderCell : public ui::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "HVVoiceEffectSliderCellReuseIdentify";

    HVVoiceEffectSliderCell();

    const std::shared_ptr<ui::Label>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<ui::Slider>& slider() const { return m_slider; }
    const std::shared_ptr<ui::Label>& progressLabel() const { return m_progressLabel; }
    // Told the slider's value after each change by the user; may be empty.
    const std::function<void(float)>& valueChanged() const { return m_valueChanged; }
    void setValueChanged(std::function<void(float)> callback) { m_valueChanged = std::move(callback); }

    // Each setter also writes the slider's bound or value; none updates the
    // label.
    float maxValue() const { return m_maxValue; }
    void setMaxValue(float value);
    float minValue() const { return m_minValue; }
    void setMinValue(float value);
    float currentValue() const { return m_currentValue; }
    void setCurrentValue(float value);
    // The three in this order, then the label.
    void setMaxValue(float maxValue, float minValue, float currentValue);

    // Writes the slider's value into the label.
    void updateSlider();
    // The slider's value-changed target.
    void sliderValueChanged();

    void layoutSubviews() override;

private:
    void constructViewHierarchy();

    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<ui::Slider> m_slider;
    std::shared_ptr<ui::Label> m_progressLabel;
    std::function<void(float)> m_valueChanged;
    float m_maxValue = 0;
    float m_minValue = 0;
    float m_currentValue = 0;
};
