/*
 * Lays out a one-time guide and removes it on a tap. The constructor builds five subviews, and
 * layout places them in two groups: the close hint, icon and arrow stacked upwards from the bottom
 * edge, and the tip bubble right of centre with its text over it. The tip text can change at any
 * time, since setting it asks for a new layout.
 */
#include "platform/touch_tools/HVTouchGuideView.h"

#include "platform/core/HVFont.h"
#include "platform/core/HVSDKResource.h"
#include "platform/touch_tools/HVTouchToolMetrics.h"

#include "os/ui/Animation.h"
#include "os/ui/GestureRecognizer.h"
#include "os/ui/ImageView.h"
#include "os/ui/Label.h"

namespace {

std::shared_ptr<ui::ImageView> guideImage(const char* name)
{
    auto view = std::make_shared<ui::ImageView>();
    view->setImage(hv_imagePathForResource(name));
    return view;
}

// Zero lines means no limit, so a text may wrap as often as it needs.
std::shared_ptr<ui::Label> guideLabel(const std::string& text)
{
    auto label = std::make_shared<ui::Label>();
    label->setText(text);
    label->setNumberOfLines(0);
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setTextColor(ui::Color::whiteColor());
    label->setFont(hv_mediumFontOfSize(15));
    return label;
}

// A missing picture counts as zero by zero, so layout goes on and only that picture takes no room.
ui::Size naturalSize(const ui::ImageView& view)
{
    return view.image() ? view.image()->size() : ui::Size {};
}

} // namespace

HVTouchGuideView::HVTouchGuideView(const ui::Rect& frame)
    : ui::View(frame)
{
    m_closeHint = guideLabel("拖拽至此\n可关闭悬浮窗");
    m_closeImage = guideImage("touch_close");
    m_arrowImage = guideImage("touch_arrow_down");
    m_bubbleImage = guideImage("touch_tipbubble");
    m_tipLabel = guideLabel("");
    for (const std::shared_ptr<ui::View>& view : std::initializer_list<std::shared_ptr<ui::View>> {
             m_closeHint, m_closeImage, m_arrowImage, m_bubbleImage, m_tipLabel })
        addSubview(view);
    // The view owns the recogniser, so the block keeps a bare pointer; a shared one would be a
    // cycle.
    addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([this](ui::GestureRecognizer&) { tapEvent(); }));
}

void HVTouchGuideView::setTipString(const std::string& tip)
{
    m_tipString = tip;
    m_tipLabel->setText(tip);
    setNeedsLayout();
}

void HVTouchGuideView::layoutSubviews()
{
    ui::View::layoutSubviews();
    const ui::Size size = bounds().size;
    const ui::Size hint = m_closeHint->sizeThatFits(size);
    // Each item's top is computed from the one below it: the hint first, then the icon 12 above,
    // then the arrow 16 above that, in offsets scaled by hvTouchEdgeOffset.
    const double hintTop = size.height - hvTouchEdgeOffset(20) - hint.height;
    m_closeHint->setFrame({ (size.width - hint.width) / 2, hintTop, hint.width, hint.height });
    const ui::Size close = naturalSize(*m_closeImage);
    const double closeTop = hintTop - hvTouchEdgeOffset(12) - close.height;
    m_closeImage->setFrame({ (size.width - close.width) / 2, closeTop, close.width, close.height });
    const ui::Size arrow = naturalSize(*m_arrowImage);
    m_arrowImage->setFrame(
        { (size.width - arrow.width) / 2, closeTop - hvTouchEdgeOffset(16) - arrow.height, arrow.width, arrow.height });
    const ui::Size bubble = naturalSize(*m_bubbleImage);
    const ui::Rect bubbleFrame { size.width - hvTouchEdgeOffset(40) - bubble.width,
        size.height / 2 - hvTouchEdgeOffset(34) - bubble.height, bubble.width, bubble.height };
    m_bubbleImage->setFrame(bubbleFrame);
    // The text is centred across the bubble and starts at its top, in a fixed height of 50 dp, so
    // its width may exceed the bubble's.
    const ui::Size tip = m_tipLabel->sizeThatFits({ size.width, dp(50) });
    m_tipLabel->setFrame({ bubbleFrame.origin.x + (bubbleFrame.size.width - tip.width) / 2, bubbleFrame.origin.y,
        tip.width, dp(50) });
}

void HVTouchGuideView::tapEvent()
{
    // Held weakly, because the view may be gone before the fade completes.
    std::weak_ptr<ui::View> weakSelf = weak_from_this();
    ui::animate(
        0.33, [this] { setAlpha(0); },
        [weakSelf](bool) {
            if (auto self = weakSelf.lock()) {
                self->setHidden(true);
                // Opacity is restored once the view is hidden, so the object is not left
                // transparent if it is shown again.
                self->setAlpha(1);
                self->removeFromSuperview();
            }
        });
}
