/*
 * Sizes and paints a view's badge, a red pill with centred text or a plain dot when the text is
 * empty. Drawing takes its geometry from the frame calculation, and both lay text out with the
 * same style, so measured and painted text agree.
 */
#include "os/ui/View.h"

#include "os/ui/AttributedString.h"
#include "os/ui/CairoHandles.h"
#include "os/ui/TextLayout.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ui {

namespace {

constexpr double kDotSize = 8;

TextStyle badgeTextStyle(const Badge& badge)
{
    TextStyle style;
    style.font = badge.font.value_or(Font::systemFont(11));
    style.color = badge.textColor;
    style.alignment = TextAlignment::Center;
    style.lineBreakMode = LineBreakMode::Clip;
    return style;
}

} // namespace

Rect View::badgeFrame() const
{
    if (!m_badge || m_badge->hidden)
        return {};
    Size size{kDotSize, kDotSize};
    if (!m_badge->text.empty()) {
        const Size text = TextLayout(nullptr, AttributedString(m_badge->text), badgeTextStyle(*m_badge), 0).size();
        // Height is also the least width, so short text gets a circle: height 18, padding 5 and
        // text 7.2 wide give max(18, 8 + 10) = 18.
        size = {std::max(m_badge->height, std::ceil(text.width) + 2 * m_badge->padding), m_badge->height};
    }
    // Centred on the bounds' top right corner before the offset, so the badge reaches outside the
    // bounds.
    const Point center{m_bounds.maxX() + m_badge->offset.x, m_bounds.minY() + m_badge->offset.y};
    return {center.x - size.width / 2, center.y - size.height / 2, size.width, size.height};
}

void View::drawBadge(cairo_t* cr) const
{
    const Rect frame = badgeFrame();
    // Also covers a missing or hidden badge, so m_badge can be dereferenced below.
    if (frame.isEmpty())
        return;
    CairoStateScope state(cr);
    const double radius = frame.height() / 2;
    // Without this, a leftover current point would be joined to the first arc.
    cairo_new_sub_path(cr);
    cairo_arc(cr, frame.maxX() - radius, frame.midY(), radius, -std::numbers::pi / 2, std::numbers::pi / 2);
    cairo_arc(cr, frame.minX() + radius, frame.midY(), radius, std::numbers::pi / 2, 3 * std::numbers::pi / 2);
    cairo_close_path(cr);
    cairo_set_source_rgba(cr, 1, 0.23, 0.19, 1);
    cairo_fill(cr);
    if (m_badge->text.empty())
        return;
    const TextLayout layout(cr, AttributedString(m_badge->text), badgeTextStyle(*m_badge), frame.width());
    layout.draw(cr, {frame.minX(), frame.midY() - layout.size().height / 2}, frame.width());
}

} // namespace ui
