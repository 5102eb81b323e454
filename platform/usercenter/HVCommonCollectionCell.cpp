/*
 * Provides the row cell of the plain lists together with the functions that build, place and
 * measure such a list. A page calls hv_makeCommonList once, lays itself out with
 * hv_layoutCommonListPage and returns the row metrics from its delegate methods. In the cell,
 * setCellData stores the texts and the arrow's measures, and the layout it requests turns them
 * into frames.
 */
#include "platform/usercenter/HVCommonCollectionCell.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVEmptyViewHelper.h"
#include "platform/core/HVFormField.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVSDKResource.h"

#include "os/ui/Button.h"
#include "os/ui/CollectionView.h"
#include "os/ui/ImageView.h"
#include "os/ui/Label.h"

HVCommonCollectionCell::HVCommonCollectionCell()
{
    contentView()->setBackgroundColor(hv_mediumDarkBgColor());
    contentView()->setCornerRadius(dp(10));
    m_arrowImageView = std::make_shared<ui::ImageView>();
    // Drawn as a template, the picture takes its colour from the tint set below and not from its
    // own pixels.
    if (auto arrow = hv_imagePathForResource("cell_arrow_right"))
        m_arrowImageView->setImage(arrow->imageWithRenderingMode(ui::ImageRenderingMode::AlwaysTemplate));
    m_arrowImageView->setTintColor(hv_themeColor());
    m_textLabel = std::make_shared<ui::Label>();
    m_textLabel->setFont(hv_regularFontOfSize(14));
    m_textLabel->setTextColor(hv_LightWhiteColor());
    m_detailLabel = std::make_shared<ui::Label>();
    m_detailLabel->setFont(hv_regularFontOfSize(12));
    m_detailLabel->setTextColor(hv_mediumWhiteColor());
    contentView()->addSubview(m_arrowImageView);
    contentView()->addSubview(m_textLabel);
    contentView()->addSubview(m_detailLabel);
}

void HVCommonCollectionCell::setCellData(std::shared_ptr<HVCommonCollectionCellData> cellData)
{
    m_cellData = std::move(cellData);
    // Null clears the stored row but leaves the texts and the arrow as they were.
    if (!m_cellData)
        return;
    m_textLabel->setText(m_cellData->name);
    m_detailLabel->setText(m_cellData->content.value_or(""));
    const bool arrow = m_cellData->isShowArrow();
    // Cells are reused, so the arrow's visibility and both measures are set in either case;
    // otherwise a row could keep those of the row shown before it.
    m_arrowImageView->setHidden(!arrow);
    m_arrowWidth = arrow ? 16 : 0;
    m_detailLabelRight = arrow ? 10 : 0;
    setNeedsLayout();
}

void HVCommonCollectionCell::layoutSubviews()
{
    ui::CollectionViewCell::layoutSubviews();
    const ui::Size content = contentView()->bounds().size;
    const double arrowWidth = dp(m_arrowWidth);
    // The arrow is placed even when hidden, since the detail text is measured from its left edge.
    // With a scale of 1 and a row 300 wide, the arrow starts at 268 and the text ends at 258;
    // without it the empty frame sits at 284 and the text ends there.
    m_arrowImageView->setFrame(ui::Rect(content.width - dp(16) - arrowWidth, (content.height - dp(16)) / 2, arrowWidth, dp(16)));
    const ui::Size text = m_textLabel->sizeThatFits(ui::Size(0, 0));
    m_textLabel->setFrame(ui::Rect(dp(16), (content.height - text.height) / 2, text.width, text.height));
    const ui::Size detail = m_detailLabel->sizeThatFits(ui::Size(0, 0));
    const double detailRight = m_arrowImageView->frame().minX() - dp(m_detailLabelRight);
    m_detailLabel->setFrame(ui::Rect(detailRight - detail.width, (content.height - detail.height) / 2, detail.width, detail.height));
}

std::shared_ptr<ui::CollectionView> hv_makeCommonList(ui::CollectionViewDataSource* dataSource,
    ui::CollectionViewDelegate* delegate)
{
    auto list = std::make_shared<ui::CollectionView>(ui::Rect(), ui::CollectionViewFlowLayout {});
    list->setBackgroundColor(ui::Color::clearColor());
    // Must be registered before the list asks for its first cell, because the pages dequeue by
    // this identifier.
    list->registerClass<HVCommonCollectionCell>(HVCommonCollectionCell::kReuseIdentifier);
    list->setDataSource(dataSource);
    list->setDelegate(delegate);
    list->setEmptyStateView(HVEmptyViewHelper::normalEmptyView());
    return list;
}

void hv_layoutCommonListPage(ui::Button& back, ui::Label& title, ui::CollectionView& list, ui::Size page)
{
    back.setFrame(ui::Rect(dp(20), dp(20), dp(30), dp(30)));
    // Follows the button's frame, which the title is aligned to. With a scale of 1 the list then
    // starts at 70, and a page 600 high gives it 510.
    hvform::layoutTitle(title, back, page.width);
    const double top = back.frame().maxY() + dp(20);
    list.setFrame(ui::Rect(0, top, page.width, page.height - dp(20) - top));
}

ui::Size hv_commonRowSize(const ui::CollectionView& list)
{
    // The 40 taken off equals the two side insets of hv_commonRowInsets, so change them together.
    // A list 375 wide gives rows of 335. The width is read from the list, which needs its frame
    // first.
    return ui::Size(list.bounds().width() - dp(40), dp(50));
}

ui::EdgeInsets hv_commonRowInsets()
{
    return ui::EdgeInsets { 0, dp(20), 0, dp(20) };
}

double hv_commonRowSpacing()
{
    return dp(10);
}
