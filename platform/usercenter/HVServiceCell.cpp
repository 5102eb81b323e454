/*
 * Shows one service row and places its four views. The constructor creates and styles them once;
 * setCellData then fills them through the type lookups of HVServiceCellData and requests a layout,
 * because the new texts and icon change the sizes that layoutSubviews measures.
 */
#include "platform/usercenter/HVServiceCell.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVSDKResource.h"
#include "platform/core/HVViewLayers.h"

#include "os/ui/Image.h"
#include "os/ui/ImageView.h"
#include "os/ui/Label.h"

HVServiceCell::HVServiceCell()
{
    contentView()->setBackgroundColor(hv_mediumDarkBgColor());
    m_arrowImageView = std::make_shared<ui::ImageView>();
    // Template rendering makes the arrow take the tint colour set below instead of the colours of
    // its picture.
    if (auto arrow = hv_imagePathForResource("cell_arrow_right"))
        m_arrowImageView->setImage(arrow->imageWithRenderingMode(ui::ImageRenderingMode::AlwaysTemplate));
    m_arrowImageView->setTintColor(hv_mediumWhiteColor());
    m_imageView = std::make_shared<ui::ImageView>();
    m_textLabel = std::make_shared<ui::Label>();
    m_textLabel->setFont(hv_regularFontOfSize(14));
    m_textLabel->setTextColor(hv_LightWhiteColor());
    m_contentLabel = std::make_shared<ui::Label>();
    m_contentLabel->setFont(hv_regularFontOfSize(14));
    m_contentLabel->setTextColor(hv_mediumWhiteColor());
    contentView()->addSubview(m_arrowImageView);
    contentView()->addSubview(m_imageView);
    contentView()->addSubview(m_textLabel);
    contentView()->addSubview(m_contentLabel);
}

void HVServiceCell::setCellData(std::shared_ptr<HVServiceCellData> data)
{
    m_cellData = std::move(data);
    // Null data counts as kind 0, which has no icon or title. Icon, title and value are all
    // written on every call, so a reused cell keeps nothing of its former row.
    const int64_t type = m_cellData ? m_cellData->serviceType : 0;
    const std::string icon = HVServiceCellData::iconForType(type);
    m_imageView->setImage(icon.empty() ? nullptr : hv_imagePathForResource(icon));
    m_textLabel->setText(HVServiceCellData::titleForType(type));
    m_contentLabel->setText(m_cellData ? m_cellData->service : std::string());
    setNeedsLayout();
}

void HVServiceCell::layoutSubviews()
{
    ui::CollectionViewCell::layoutSubviews();
    ui::View& content = *contentView();
    hv_addRoundedCorners(content, ui::kRectCornerAll, ui::Size(dp(6), dp(6)));
    const ui::Rect bounds = content.bounds();
    const double centerY = bounds.midY();
    // The arrow is placed before the value and the icon before the title, since each text starts
    // from its neighbour's frame. The arrow's left edge lies 42dp from the right side (26 + 16),
    // so the value ends 52dp from it, and a longer value grows to the left.
    m_arrowImageView->setFrame(
        ui::Rect(bounds.width() - dp(26) - dp(16), centerY - dp(13), dp(26), dp(26)));
    const ui::Size icon = m_imageView->image() ? m_imageView->image()->size() : ui::Size();
    m_imageView->setFrame(ui::Rect(dp(20), centerY - icon.height / 2, icon.width, icon.height));
    const ui::Size title = m_textLabel->sizeThatFits(ui::Size(0, 0));
    m_textLabel->setFrame(
        ui::Rect(m_imageView->frame().maxX() + dp(15), centerY - title.height / 2, title.width, title.height));
    const ui::Size value = m_contentLabel->sizeThatFits(ui::Size(0, 0));
    m_contentLabel->setFrame(ui::Rect(m_arrowImageView->frame().minX() - dp(10) - value.width,
        centerY - value.height / 2, value.width, value.height));
}
