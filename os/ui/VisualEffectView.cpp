#include "os/ui/VisualEffectView.h"

#include "os/ui/BackdropBlur.h"
#include "os/ui/ViewRenderer.h"

namespace ui {

VisualEffectView::VisualEffectView(BlurEffectStyle style, const Rect& frame)
    : View(frame)
    , m_style(style)
{
    m_contentView->setFrame(bounds());
    addSubview(m_contentView);
}

void VisualEffectView::setEffectStyle(BlurEffectStyle style)
{
    m_style = style;
    setNeedsDisplay();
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

double VisualEffectView::blurRadius(BlurEffectStyle style)
{
    // The thin material blurs less than the classic styles.
    return style == BlurEffectStyle::SystemUltraThinMaterialLight ? 10 : 20;
}

void VisualEffectView::drawBackdrop(cairo_t* cr)
{
    // The frost is laid before the view's own fade: a blur made translucent
    // lets its tint and its content fade, but what shows through them is
    // still the blurred picture, never the sharp one behind.
    ViewRenderer::roundedRectPath(cr, bounds(), cornerRadius());
    cairo_clip(cr);
    paintBlurredBackdrop(cr, *this, blurRadius(m_style));
}

void VisualEffectView::draw(cairo_t* cr, const Rect&)
{
    // The frost follows the rounded corners a background would have.
    ViewRenderer::roundedRectPath(cr, bounds(), cornerRadius());
    cairo_clip(cr);
    const Color tint = fillColor(m_style);
    cairo_set_source_rgba(cr, tint.red, tint.green, tint.blue, tint.alpha);
    cairo_paint(cr);
}

void VisualEffectView::layoutSubviews()
{
    m_contentView->setFrame(bounds());
}

} // namespace ui
