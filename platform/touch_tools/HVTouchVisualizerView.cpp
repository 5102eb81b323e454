/*
 * Draws a round numbered marker and lets it be dragged when hits are enabled. The diameter drives
 * the frame, the corner radius and the font size, and applyDiameter keeps the last two in step for
 * both the constructor and updateDiameter. Dragging stores the grabbed point when a touch begins,
 * and each move shifts the centre and passes it to the move block.
 */
#include "platform/touch_tools/HVTouchVisualizerView.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVSDKResource.h"

#include "os/ui/ImageView.h"
#include "os/ui/Label.h"

HVTouchVisualizerView::HVTouchVisualizerView(ui::Point center, double diameter)
    : ui::View(ui::Rect(center.x - diameter / 2, center.y - diameter / 2, diameter, diameter))
{
    m_imageView = std::make_shared<ui::ImageView>();
    m_imageView->setImage(hv_imagePathForResource("touch_point_bg"));
    m_imageView->setContentMode(ui::ContentMode::ScaleAspectFit);
    addSubview(m_imageView);
    m_label = std::make_shared<ui::Label>();
    m_label->setTextColor(hv_LightWhiteColor());
    m_label->setTextAlignment(ui::TextAlignment::Center);
    addSubview(m_label);
    // The flag is false already; the call is needed to give the marker its plain background.
    setHighlight(false);
    applyDiameter(diameter);
}

void HVTouchVisualizerView::applyDiameter(double diameter)
{
    setCornerRadius(diameter / 2);
    // The number's design size grows with the marker: 15 at the biggest
    // marker of 40 design points.
    m_label->setFont(hv_mediumFontOfSize(diameter / dp(40) * 15));
    setNeedsLayout();
}

void HVTouchVisualizerView::updateDiameter(double diameter)
{
    // Since the origin is kept, the centre shifts by half the change: growing from 30 to 40 moves
    // it 5 right and 5 down.
    const ui::Point origin = frame().origin;
    setFrame({ origin.x, origin.y, diameter, diameter });
    applyDiameter(diameter);
}

void HVTouchVisualizerView::setHighlight(bool highlight)
{
    m_highlight = highlight;
    setBackgroundColor(highlight ? hv_colorWithColor(hv_themeColor(), 0.3) : ui::Color::colorWithWhite(0, 0.3));
}

void HVTouchVisualizerView::setNumber(const std::string& number)
{
    m_number = number;
    m_label->setText(number);
}

void HVTouchVisualizerView::layoutSubviews()
{
    ui::View::layoutSubviews();
    m_imageView->setFrame(bounds());
    m_label->setFrame(bounds());
}

ui::View* HVTouchVisualizerView::hitTest(ui::Point point, const ui::Event* event)
{
    // Returning null takes the marker out of hit testing, so a touch can reach the views behind
    // it.
    if (!m_hitEnable)
        return nullptr;
    return ui::View::hitTest(point, event);
}

void HVTouchVisualizerView::touchesBegan(const ui::TouchSet& touches, const ui::Event* event)
{
    ui::View::touchesBegan(touches, event);
    // This point is in the marker's own coordinates and stays fixed for the whole drag.
    if (!touches.empty() && touches.front())
        m_touchBeginPoint = touches.front()->locationInView(this);
}

void HVTouchVisualizerView::touchesMoved(const ui::TouchSet& touches, const ui::Event* event)
{
    ui::View::touchesMoved(touches, event);
    if (touches.empty() || !touches.front())
        return;
    const ui::Point location = touches.front()->locationInView(this);
    const ui::Point now = center();
    // The marker moves with the finger, so each location already counts from its latest position:
    // grabbed at x 8 and now at 11, the centre moves by 3.
    setCenter({ now.x + location.x - m_touchBeginPoint.x, now.y + location.y - m_touchBeginPoint.y });
    // The block runs on every move, not just the last one, and gets the centre in the parent's
    // coordinates.
    if (m_moveEndBlock)
        m_moveEndBlock(center());
}
