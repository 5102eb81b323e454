/*
 * Shows a title, a wrapping subtitle and a switch, and works out the row's height. fillWithData()
 * copies the data into the views; a change of the switch goes the other way, through
 * switchClick(), into the same data object and then out to the view controller. The cell shares
 * that object with whoever supplied it, so the new state is visible there too.
 */
#include "platform/im_groups/SubtitleSwitchCell.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVString.h"

#include "os/ui/Label.h"
#include "os/ui/Switch.h"

#include <algorithm>

namespace {

constexpr double kSubSwitchBaseHeight = 50;
constexpr double kSubSwitchSubtitleGap = 3;
constexpr double kSubSwitchSubtitleFontSize = 12;
constexpr double kSubSwitchTitleFontSize = 14;
constexpr double kSubSwitchMargin = 15;
constexpr double kSubSwitchTitleTop = 8;
constexpr double kSubSwitchTitleHeight = 20;
constexpr double kSubSwitchSwitchWidth = 51;
constexpr double kSubSwitchSwitchHeight = 31;

} // namespace

double hv_subtitleRowHeight(const std::string& subtitle, double width)
{
    const double height = hv_getHeightWithText(subtitle, width, ui::Font::systemFont(kSubSwitchSubtitleFontSize));
    // A subtitle measured at 30 makes the row 50 + 30 + 3 = 83; a measured height of 0 adds no gap
    // and leaves 50.
    return height > 0 ? kSubSwitchBaseHeight + height + kSubSwitchSubtitleGap : kSubSwitchBaseHeight;
}

double SubtitleSwitchCellData::heightOfWidth(double width) const
{
    return hv_subtitleRowHeight(value, width);
}

SubtitleSwitchCell::SubtitleSwitchCell()
{
    setChangeColorWhenTouched(false);
    m_titleLabel = std::make_shared<ui::Label>();
    m_titleLabel->setFont(ui::Font::systemFont(kSubSwitchTitleFontSize, ui::FontWeight::Regular));
    m_titleLabel->setTextColor(ui::Color::whiteColor());
    m_valueLabel = std::make_shared<ui::Label>();
    m_valueLabel->setFont(ui::Font::systemFont(kSubSwitchSubtitleFontSize));
    m_valueLabel->setTextColor(ui::Color::lightGrayColor());
    m_valueLabel->setNumberOfLines(0);
    contentView()->addSubview(m_titleLabel);
    contentView()->addSubview(m_valueLabel);
    m_switcher = std::make_shared<ui::Switch>(ui::Rect(0, 0, kSubSwitchSwitchWidth, kSubSwitchSwitchHeight));
    m_switcher->setOnTintColor(hv_colorWithHexString("#FAAF3B", 1));
    m_switcher->addValueChangedAction([this](ui::Switch&) {
        // The cell owns its switch, so it is alive while the switch acts.
        switchClick();
    });
    setAccessoryView(m_switcher);
}

void SubtitleSwitchCell::fillWithData(std::shared_ptr<vendors::im::CommonCellData> data)
{
    CommonTableViewCell::fillWithData(data);
    // Data of another type gives null here, and switchClick() then does nothing until the cell is
    // filled with its own type again.
    m_switchData = std::dynamic_pointer_cast<SubtitleSwitchCellData>(data);
    if (!m_switchData)
        return;
    m_titleLabel->setText(m_switchData->title);
    m_valueLabel->setText(m_switchData->value);
    m_switcher->setOn(m_switchData->on);
    m_switcher->setEnabled(m_switchData->switchEnable);
    setNeedsLayout();
}

void SubtitleSwitchCell::switchClick()
{
    if (!m_switchData)
        return;
    // The data follows the switch, so the row shows its state again when
    // the cell is reused.
    m_switchData->on = m_switcher->isOn();
    // Sent after the data is updated, so a receiver finds the new state in the data as well as in
    // the switch.
    sendToViewController(m_switchData->cswitchSelector);
}

void SubtitleSwitchCell::layoutSubviews()
{
    CommonTableViewCell::layoutSubviews();
    const ui::Size size = contentView()->bounds().size;
    const double width = std::max(0.0, size.width - 2 * kSubSwitchMargin);
    m_titleLabel->setFrame({ kSubSwitchMargin, kSubSwitchTitleTop, width, kSubSwitchTitleHeight });
    const double valueTop = m_titleLabel->frame().maxY() + kSubSwitchSubtitleGap;
    // The subtitle takes what is left above a bottom margin of 8. It starts at 8 + 20 + 3 = 31, so
    // a content view 83 high gives it 83 - 31 - 8 = 44; one under 39 high gives 0 instead of a
    // negative height.
    m_valueLabel->setFrame({ kSubSwitchMargin, valueTop, width, std::max(0.0, size.height - valueTop - kSubSwitchTitleTop) });
}
