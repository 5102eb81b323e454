/*
 * Shows one notice as a rounded card whose subviews are built once, in the constructor. Giving it
 * a model replaces the texts and requests a layout pass, which measures the new texts and stacks
 * the date under the title.
 */
#include "platform/usercenter/HVUserNoticeCell.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVDate.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVSDKResource.h"
#include "platform/core/HVViewLayers.h"

#include "os/ui/ImageView.h"
#include "os/ui/Label.h"

HVUserNoticeCell::HVUserNoticeCell()
{
    contentView()->setBackgroundColor(hv_mediumDarkBgColor());
    m_arrowImageView = std::make_shared<ui::ImageView>();
    if (auto arrow = hv_imagePathForResource("cell_arrow_right"))
        m_arrowImageView->setImage(arrow->imageWithRenderingMode(ui::ImageRenderingMode::AlwaysTemplate));
    m_arrowImageView->setTintColor(hv_mediumWhiteColor());
    m_textLabel = std::make_shared<ui::Label>();
    m_textLabel->setFont(hv_mediumFontOfSize(15));
    m_textLabel->setTextColor(hv_LightWhiteColor());
    m_dateLabel = std::make_shared<ui::Label>();
    m_dateLabel->setFont(hv_regularFontOfSize(13));
    m_dateLabel->setTextColor(hv_mediumWhiteColor());
    contentView()->addSubview(m_arrowImageView);
    contentView()->addSubview(m_textLabel);
    contentView()->addSubview(m_dateLabel);
}

void HVUserNoticeCell::setModel(std::shared_ptr<HVNoticeModel> model)
{
    m_model = std::move(model);
    m_textLabel->setText(m_model ? m_model->name : std::string());
    m_dateLabel->setText(m_model ? hv_timeStringWithTimeInterval(m_model->addtime, "yyyy-MM-dd HH:mm") : std::string());
    // The label frames are computed from their texts, so without a new pass a reused cell would
    // keep the previous notice's widths.
    setNeedsLayout();
}

void HVUserNoticeCell::layoutSubviews()
{
    ui::CollectionViewCell::layoutSubviews();
    const ui::Size content = contentView()->bounds().size;
    hv_addRoundedCorners(*contentView(), ui::kRectCornerAll, ui::Size(dp(8), dp(8)));
    // In a card 335 by 76, with 1 dp equal to 1, the arrow starts at (293, 25) and ends 16 short
    // of the right edge.
    m_arrowImageView->setFrame(ui::Rect(content.width - dp(26) - dp(16), content.height / 2 - dp(13), dp(26), dp(26)));
    // The 58 dp are the left margin of 16, the arrow's 26 and its right margin of 16. A long title
    // therefore stops where the arrow begins: 16 + 277 = 293 in a card 335 wide.
    const double textWidth = content.width - dp(58);
    const ui::Size text = m_textLabel->sizeThatFits(ui::Size(textWidth, 0));
    m_textLabel->setFrame(ui::Rect(dp(16), dp(16), std::min(text.width, textWidth), text.height));
    const ui::Size date = m_dateLabel->sizeThatFits(ui::Size(textWidth, 0));
    m_dateLabel->setFrame(
        ui::Rect(dp(16), m_textLabel->frame().maxY() + dp(8), std::min(date.width, textWidth), date.height));
}
