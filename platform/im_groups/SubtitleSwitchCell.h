#pragma once

#include "vendors/im/kit/CommonCellData.h"
#include "vendors/im/kit/CommonTableViewCell.h"

#include <memory>
#include <string>

namespace ui {
class Label;
class Switch;
}

// The group profile's row with a title, a grey subtitle that wraps and a
// switch. Its height for the width the subtitle may use is 50, plus the
// wrapped subtitle's height and 3 when there is one.
class SubtitleSwitchCellData : public vendors::im::CommonCellData {
public:
    double heightOfWidth(double width) const override;

    std::string title;
    std::string value;
    bool on = false;
    bool switchEnable = true;
    // Sent with the cell when the player changes the switch; none changes
    // only the switch on screen.
    vendors::im::CommonCellSelector cswitchSelector;

    bool isOn() const { return on; }
    bool isSwitchEnable() const { return switchEnable; }
};

// The row of SubtitleSwitchCellData: title in white 14, subtitle in light
// grey 12 on any number of lines, the switch (theme colour when on) as the
// accessory; no highlight. The switch already shows its new state when the
// action runs; the receiver reads it from switcher(). Main thread.
class SubtitleSwitchCell : public vendors::im::CommonTableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "SubtitleSwitchCell";

    SubtitleSwitchCell();

    void fillWithData(std::shared_ptr<vendors::im::CommonCellData> data) override;
    void switchClick();

    const std::shared_ptr<ui::Label>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<ui::Label>& valueLabel() const { return m_valueLabel; }
    const std::shared_ptr<ui::Switch>& switcher() const { return m_switcher; }
    const std::shared_ptr<SubtitleSwitchCellData>& switchData() const { return m_switchData; }

    void layoutSubviews() override;

private:
    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<ui::Label> m_valueLabel;
    std::shared_ptr<ui::Switch> m_switcher;
    std::shared_ptr<SubtitleSwitchCellData> m_switchData;
};

// The height both subtitle rows share for a subtitle at a width.
double hv_subtitleRowHeight(const std::string& subtitle, double width);
