/*
 * Draws the drop zone as a gradient with an icon and a caption, and recolours both together when
 * the highlight changes. Layout works upwards from the bottom edge, so the icon's frame depends on
 * the caption's measured height.
 */
#include "platform/touch_tools/HVTouchEndView.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVSDKResource.h"
#include "platform/core/HVViewLayers.h"

#include "os/ui/ImageView.h"
#include "os/ui/Label.h"

HVTouchEndView::HVTouchEndView(const ui::Rect& frame)
    : ui::View(frame)
{
    // Clear down to half the height, then darkening to 80% black at the bottom edge.
    hv_setGradientBackgroundWithColors(*this, { ui::Color::clearColor(), ui::Color::clearColor(), ui::Color::colorWithWhite(0, 0.8) },
        { 0, 0.5, 1 }, { 0, 0 }, { 0, 1 });
    m_circleImageView = std::make_shared<ui::ImageView>();
    // Template rendering makes the icon take the tint colour; without it setHighlight would not
    // recolour the picture.
    if (auto image = hv_imagePathForResource("touch_close"))
        m_circleImageView->setImage(image->imageWithRenderingMode(ui::ImageRenderingMode::AlwaysTemplate));
    addSubview(m_circleImageView);
    m_circleLabel = std::make_shared<ui::Label>();
    m_circleLabel->setText("拖拽至此\n可关闭悬浮窗");
    m_circleLabel->setNumberOfLines(2);
    m_circleLabel->setTextAlignment(ui::TextAlignment::Center);
    m_circleLabel->setFont(hv_mediumFontOfSize(15));
    addSubview(m_circleLabel);
    // Gives the icon and caption their initial white.
    setHighlight(false);
}

void HVTouchEndView::setHighlight(bool highlight)
{
    m_highlight = highlight;
    const ui::Color color = highlight ? hv_themeColor() : ui::Color::whiteColor();
    m_circleImageView->setTintColor(color);
    m_circleLabel->setTextColor(color);
}

void HVTouchEndView::layoutSubviews()
{
    ui::View::layoutSubviews();
    const ui::Size size = bounds().size;
    const ui::Size label = m_circleLabel->sizeThatFits(size);
    const double labelTop = size.height - dp(20) - label.height;
    m_circleLabel->setFrame({ (size.width - label.width) / 2, labelTop, label.width, label.height });
    // Without a picture the icon gets an empty frame.
    const ui::Size icon = m_circleImageView->image() ? m_circleImageView->image()->size() : ui::Size {};
    m_circleImageView->setFrame({ (size.width - icon.width) / 2, labelTop - dp(12) - icon.height, icon.width, icon.height });
}
