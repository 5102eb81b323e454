#pragma once

#include "os/ui/TableViewCell.h"

#include <functional>
#include <memory>

namespace ui {
class Label;
class Switch;
struct Size;
} // namespace ui

// The title of the panel's switch and volume rows: white, regular 14.
std::shared_ptr<ui::Label> hv_voiceEffectRowTitleLabel();
// Places such a title 10 from the content's left, centred vertically.
void hv_layoutVoiceEffectRowTitle(ui::Label& label, ui::Size content);

// A switch row of the voice-effect panel: the title on the left in white,
// the switch (theme colour when on) on the right. The row is shared between
// the panel's switch rows, so whoever hands it out sets the title, the state
// and the callback each time. Main thread.
class HVVoiceEffectSwitchCell : public ui::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "HVVoiceEffectSwitchCellReuseIdentify";

    HVVoiceEffectSwitchCell();

    const std::shared_ptr<ui::Label>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<ui::Switch>& onSwitch() const { return m_onSwitch; }
    // Told the switch's new state after each change by the user; may be
    // empty.
    const std::function<void(bool)>& valueChanged() const { return m_valueChanged; }
    void setValueChanged(std::function<void(bool)> callback) { m_valueChanged = std::move(callback); }

    // The switch's value-changed target.
    void switchValueChanged();

    void layoutSubviews() override;

private:
    void constructViewHierarchy();

    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<ui::Switch> m_onSwitch;
    std::function<void(bool)> m_valueChanged;
};
