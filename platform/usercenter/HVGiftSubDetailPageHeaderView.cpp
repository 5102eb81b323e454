/*
 * Draws the summary card of a gift pack from nested views: a card inside the header, and inside
 * the card a strip holding the two status texts with a divider between them. Setting the model
 * fills the texts and switches the badge and stamp, then asks for a layout. Layout works from the
 * outside in, because the inner frames are computed from the bounds of the view around them.
 */
#include "platform/usercenter/HVGiftSubDetailPageHeaderView.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVSDKResource.h"
#include "platform/core/HVViewLayers.h"
#include "platform/usercenter/HVGiftCopy.h"

#include "os/ui/ImageView.h"
#include "os/ui/Label.h"
#include "os/ui/Screen.h"

HVGiftSubDetailPageHeaderView::HVGiftSubDetailPageHeaderView(const ui::Rect& frame)
    : ui::View(frame)
{
    m_bgView = std::make_shared<ui::View>();
    m_bgView->setBackgroundColor(ui::Color::colorWithWhite(0, 0.3));
    m_vipImageView = std::make_shared<ui::ImageView>(hv_imagePathForResource("monthcard_vip"));
    m_vipImageView->setHidden(true);
    m_receivedImageView = std::make_shared<ui::ImageView>(hv_imagePathForResource("gift_received"));
    m_textLabel = std::make_shared<ui::Label>();
    m_textLabel->setFont(hv_mediumFontOfSize(14));
    m_textLabel->setTextColor(hv_LightWhiteColor());
    m_darkbgView = std::make_shared<ui::View>();
    m_darkbgView->setBackgroundColor(ui::Color::colorWithWhite(0, 0.4));
    m_residueLabel = std::make_shared<ui::Label>();
    m_expireLabel = std::make_shared<ui::Label>();
    for (const auto& label : { m_residueLabel, m_expireLabel }) {
        label->setFont(hv_mediumFontOfSize(9));
        label->setTextColor(hv_LightWhiteColor());
    }
    m_line = std::make_shared<ui::View>();
    m_line->setBackgroundColor(hv_mediumWhiteColor());

    addSubview(m_bgView);
    // Later subviews lie above earlier ones, so the claimed stamp covers the badge where both
    // occupy the top right, and the name lies over both.
    m_bgView->addSubview(m_vipImageView);
    m_bgView->addSubview(m_receivedImageView);
    m_bgView->addSubview(m_textLabel);
    m_bgView->addSubview(m_darkbgView);
    m_darkbgView->addSubview(m_residueLabel);
    m_darkbgView->addSubview(m_expireLabel);
    m_darkbgView->addSubview(m_line);
}

void HVGiftSubDetailPageHeaderView::setModel(std::shared_ptr<HVGiftModel> model)
{
    m_model = std::move(model);
    // A null model is stored, but the views keep what they show.
    if (!m_model)
        return;
    const HVGiftModel& gift = *m_model;
    hv_giftApplyBackground(*m_bgView, gift.is_vip);
    m_vipImageView->setHidden(!gift.is_vip);
    m_textLabel->setText(gift.name);
    m_residueLabel->setText(gift.remainingText());
    m_expireLabel->setText(" " + gift.expiryText());
    m_receivedImageView->setHidden(!gift.isReceived());
    // The name and both status texts are framed by their measured size, so new text needs new
    // frames.
    setNeedsLayout();
}

void HVGiftSubDetailPageHeaderView::layoutSubviews()
{
    ui::View::layoutSubviews();
    const ui::Size size = bounds().size;
    // Leaves dp(40) at each side and dp(20) above and below. With dp(1) as 1, a header of 400 by
    // 200 holds a card of 320 by 160.
    m_bgView->setFrame(ui::Rect(dp(40), dp(20), size.width - dp(80), size.height - dp(40)));
    hv_addRoundedCorners(*m_bgView, ui::kRectCornerAll, ui::Size(dp(10), dp(10)));
    const ui::Size card = m_bgView->bounds().size;

    // The badge takes the lower nine tenths of the card and keeps its proportions: a card 160 high
    // gives a badge 144 high from y 16. The height check prevents a division by zero.
    if (const auto& image = m_vipImageView->image(); image && image->size().height > 0) {
        const double height = card.height * 0.9;
        const double width = height * image->size().width / image->size().height;
        m_vipImageView->setFrame(ui::Rect(card.width - width, card.height * 0.1, width, height));
    }
    if (const auto& image = m_receivedImageView->image()) {
        const ui::Size stamp = image->size();
        // The stamp keeps the image's own size, dp(10) in from the top and right edges.
        m_receivedImageView->setFrame(ui::Rect(card.width - stamp.width - dp(10), dp(10), stamp.width, stamp.height));
    }
    const ui::Size name = m_textLabel->sizeThatFits(ui::Size(0, 0));
    m_textLabel->setFrame(ui::Rect((card.width - name.width) / 2, dp(20), name.width, name.height));
    m_darkbgView->setFrame(ui::Rect(dp(20), m_textLabel->frame().maxY() + dp(12), card.width - dp(40), dp(30)));
    // The radius is half of the strip's dp(30) height, which makes its ends semicircles.
    hv_addRoundedCorners(*m_darkbgView, ui::kRectCornerAll, ui::Size(dp(15), dp(15)));
    // Runs after the strip has its frame, since it reads the strip's bounds.
    layoutStrip();
}

void HVGiftSubDetailPageHeaderView::layoutStrip()
{
    const ui::Size strip = m_darkbgView->bounds().size;
    const double scale = ui::Screen::mainScreen().scale();
    // The divider is one physical pixel wide, a third of a point at scale 3; a scale that is not
    // positive counts as 1. Its dp(10) height from y dp(10) centres it in the dp(30) strip.
    m_line->setFrame(ui::Rect(strip.width / 2, dp(10), 1 / (scale > 0 ? scale : 1), dp(10)));
    const ui::Size residue = m_residueLabel->sizeThatFits(ui::Size(0, 0));
    // Both labels use the same font, so the height of the first also places the second, and the
    // two texts line up.
    const double top = (strip.height - residue.height) / 2;
    // Ends dp(10) before the middle. In a strip 280 wide, a text 50 wide runs from 80 to 130, and
    // the expiry starts at 150.
    m_residueLabel->setFrame(ui::Rect(strip.width / 2 - residue.width - dp(10), top, residue.width, residue.height));
    const ui::Size expiry = m_expireLabel->sizeThatFits(ui::Size(0, 0));
    m_expireLabel->setFrame(ui::Rect(strip.width / 2 + dp(10), top, expiry.width, expiry.height));
}
