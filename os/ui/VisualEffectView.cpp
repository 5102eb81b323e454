#include "os/ui/VisualEffectView.h"

namespace ui {

VisualEffectView::VisualEffectView(BlurEffectStyle style, const Rect& frame)
    : View(frame)
    , m_style(style)
{
    setBackgroundColor(fillColor(style));
    m_contentView->setFrame(bounds());
    addSubview(m_contentView);
}

void VisualEffectView::setEffectStyle(BlurEffectStyle style)
{
    m_style = style;
    setBackgroundColor(fillColor(style));
}

Color VisualEffectView::fillColor(BlurEffectStyle style)
{
    // Shades close to what the frosted materials leave of a mid-grey
    // background: the light ones whiten it, the dark one darkens it.
    switch (style) {
    case BlurEffectStyle::ExtraLight:
        return Color::colorWithWhite(0.97, 0.8);
    case BlurEffectStyle::Light:
        return Color::colorWithWhite(1, 0.6);
    case BlurEffectStyle::Dark:
        return Color::colorWithWhite(0.11, 0.73);
    case BlurEffectStyle::SystemUltraThinMaterialLight:
        return Color::colorWithWhite(1, 0.35);
    }
    return Color::clearColor();
}

void VisualEffectView::layoutSubviews()
{
    m_contentView->setFrame(bounds());
}

} // namespace ui
