/*
 * Shows one grid entry by copying an HVUserPageCellData's icon, colour and caption into views the
 * constructor has already put in the content view. setCellData fills them and asks for a layout,
 * and layoutSubviews then places them through layoutUI, since the caption's width depends on its
 * text.
 */
#include "platform/usercenter/HVUserPageCell.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVSDKResource.h"
#include "platform/core/HVViewLayers.h"
#include "platform/usercenter/HVUserPageCellData.h"

#include "os/ui/ImageView.h"
#include "os/ui/Label.h"

HVUserPageCell::HVUserPageCell()
{
    contentView()->addSubview(titleLabel());
    contentView()->addSubview(imageView());
}

const std::shared_ptr<ui::Label>& HVUserPageCell::titleLabel()
{
    if (!m_titleLabel) {
        m_titleLabel = std::make_shared<ui::Label>();
        m_titleLabel->setFont(hv_regularFontOfSize(13));
        m_titleLabel->setTextColor(ui::Color::whiteColor());
        m_titleLabel->setTextAlignment(ui::TextAlignment::Center);
    }
    return m_titleLabel;
}

const std::shared_ptr<ui::ImageView>& HVUserPageCell::imageView()
{
    if (!m_imageView) {
        m_imageView = std::make_shared<ui::ImageView>();
        m_imageView->setTintColor(ui::Color::whiteColor());
    }
    return m_imageView;
}

void HVUserPageCell::setCellData(std::shared_ptr<HVUserPageCellData> data)
{
    m_cellData = std::move(data);
    // Null data is stored but leaves the previous icon, colour and caption on the tile.
    if (!m_cellData)
        return;
    auto image = hv_imagePathForResource(m_cellData->imageName);
    // Template rendering lets the image view's white tint colour the icon; a missing image clears
    // the old one.
    imageView()->setImage(image ? image->imageWithRenderingMode(ui::ImageRenderingMode::AlwaysTemplate) : nullptr);
    contentView()->setBackgroundColor(hv_colorWithHexString(m_cellData->colorHex));
    titleLabel()->setText(m_cellData->title);
    setNeedsLayout();
}

void HVUserPageCell::layoutSubviews()
{
    ui::CollectionViewCell::layoutSubviews();
    layoutUI();
}

void HVUserPageCell::layoutUI()
{
    ui::View& content = *contentView();
    hv_addRoundedCorners(content, ui::kRectCornerAll, { dp(8), dp(8) });
    const double width = content.bounds().width();
    const double icon = dp(26);
    // With dp(n) equal to n and a 109 wide tile, the icon starts at x 41.5 and spans y 20 to 46,
    // so the caption starts at y 56.
    imageView()->setFrame({ (width - icon) / 2, dp(20), icon, icon });
    const ui::Size title = titleLabel()->sizeThatFits({ 0, 0 });
    titleLabel()->setFrame({ (width - title.width) / 2, imageView()->frame().maxY() + dp(10), title.width, title.height });
}
