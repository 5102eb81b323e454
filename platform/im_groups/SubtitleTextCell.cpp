/*
 * Shows a key, a wrapping value and an optional arrow, and keeps both texts current while the row
 * is on screen. fillWithData() copies the texts and then observes them; stopFollowing() ends that
 * observation before the data is replaced, the cell is reused or the cell is destroyed. The two
 * tokens are meaningful only together with the data object they came from.
 */
#include "platform/im_groups/SubtitleTextCell.h"

#include "platform/core/HVImage.h"
#include "platform/core/HVSDKResource.h"
#include "platform/im_groups/SubtitleSwitchCell.h"

#include "os/ui/ImageView.h"
#include "os/ui/Label.h"

#include <algorithm>

namespace {

constexpr double kSubTextMargin = 15;
constexpr double kSubTextTitleTop = 8;
constexpr double kSubTextTitleHeight = 20;
constexpr double kSubTextSubtitleGap = 3;
constexpr double kSubTextArrowSide = 17;

} // namespace

double SubtitleTextCellData::heightOfWidth(double width) const
{
    return hv_subtitleRowHeight(value, width);
}

SubtitleTextCell::SubtitleTextCell()
{
    setChangeColorWhenTouched(false);
    m_keyLabel = std::make_shared<ui::Label>();
    m_keyLabel->setFont(ui::Font::systemFont(14));
    m_keyLabel->setTextColor(ui::Color::whiteColor());
    m_valueLabel = std::make_shared<ui::Label>();
    m_valueLabel->setFont(ui::Font::systemFont(12));
    m_valueLabel->setTextColor(ui::Color::lightGrayColor());
    m_valueLabel->setNumberOfLines(0);
    contentView()->addSubview(m_keyLabel);
    contentView()->addSubview(m_valueLabel);
    m_arrowView = std::make_shared<ui::ImageView>(ui::Rect(0, 0, kSubTextArrowSide, kSubTextArrowSide));
    // Template rendering lets the arrow take the tint colour set below.
    if (auto arrow = hv_imagePathForResource("cell_arrow_right"))
        m_arrowView->setImage(
            hv_imageResizeTo(*arrow, { kSubTextArrowSide, kSubTextArrowSide })->imageWithRenderingMode(ui::ImageRenderingMode::AlwaysTemplate));
    m_arrowView->setTintColor(ui::Color::lightGrayColor());
    setAccessoryView(m_arrowView);
}

SubtitleTextCell::~SubtitleTextCell()
{
    // The observers capture this cell, so they must be removed before it goes; the data may live
    // on and change later.
    stopFollowing();
}

void SubtitleTextCell::stopFollowing()
{
    if (!m_textData)
        return;
    // The data pointer and the tokens stay set here, so a caller that lives on replaces or drops
    // m_textData afterwards.
    m_textData->key.removeObserver(m_keyToken);
    m_textData->value.removeObserver(m_valueToken);
}

void SubtitleTextCell::fillWithData(std::shared_ptr<vendors::im::CommonCellData> data)
{
    CommonTableViewCell::fillWithData(data);
    // This must come before m_textData changes, because the tokens belong to the old data.
    stopFollowing();
    m_textData = std::dynamic_pointer_cast<SubtitleTextCellData>(data);
    if (!m_textData)
        return;
    m_keyLabel->setText(m_textData->key);
    m_valueLabel->setText(m_textData->value);
    // The data may outlive the cell and the cell the data: each stops
    // following the other when it goes (the destructor, reuse, a new fill).
    m_keyToken = m_textData->key.observe([this](const std::string& text) { m_keyLabel->setText(text); });
    // A new value may wrap to a different number of lines, so it asks for layout; the key's frame
    // does not depend on its text.
    m_valueToken = m_textData->value.observe([this](const std::string& text) {
        m_valueLabel->setText(text);
        setNeedsLayout();
    });
    // Read only at fill time: unlike the texts, a later change of showAccessory shows at the next
    // fill.
    m_arrowView->setHidden(!m_textData->showAccessory);
    setNeedsLayout();
}

void SubtitleTextCell::prepareForReuse()
{
    CommonTableViewCell::prepareForReuse();
    stopFollowing();
    m_textData.reset();
}

void SubtitleTextCell::layoutSubviews()
{
    CommonTableViewCell::layoutSubviews();
    const ui::Size size = contentView()->bounds().size;
    const double width = std::max(0.0, size.width - 2 * kSubTextMargin);
    m_keyLabel->setFrame({ kSubTextMargin, kSubTextTitleTop, width, kSubTextTitleHeight });
    const double valueTop = m_keyLabel->frame().maxY() + kSubTextSubtitleGap;
    // With 8 + 20 + 3 = 31 above and 8 kept below, a content view 83 high leaves the value 44.
    m_valueLabel->setFrame({ kSubTextMargin, valueTop, width, std::max(0.0, size.height - valueTop - kSubTextTitleTop) });
}
