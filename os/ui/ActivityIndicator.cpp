/*
 * Draws a spinner whose moving highlight is worked out from the clock at draw time, so no step
 * counter is kept. Starting and stopping only flip the animating flag, pass it on to the view and
 * settle visibility. Drawing then reads the flag: a stopped spinner that is still visible shows a
 * fixed ring.
 */
#include "os/ui/ActivityIndicator.h"

#include "os/foundation/Clock.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>

namespace ui {

namespace {

constexpr int kSpokes = 12;

double sideOf(ActivityIndicatorStyle style)
{
    return style == ActivityIndicatorStyle::Large ? 37 : 20;
}

} // namespace

ActivityIndicator::ActivityIndicator(ActivityIndicatorStyle style)
    : View(Rect(0, 0, sideOf(style), sideOf(style)))
    , m_style(style)
{
    setUserInteractionEnabled(false);
    View::setHidden(true);
}

void ActivityIndicator::setHidesWhenStopped(bool hides)
{
    // While the spinner turns, the new setting is only stored and takes effect at the next stop.
    m_hidesWhenStopped = hides;
    if (!m_animating)
        setHidden(hides);
}

void ActivityIndicator::startAnimating()
{
    m_animating = true;
    setContentAnimating(true);
    setHidden(false);
}

void ActivityIndicator::stopAnimating()
{
    m_animating = false;
    setContentAnimating(false);
    if (m_hidesWhenStopped)
        setHidden(true);
}

Size ActivityIndicator::sizeThatFits(Size) const
{
    return { sideOf(m_style), sideOf(m_style) };
}

void ActivityIndicator::draw(cairo_t* cr, const Rect& rect)
{
    const double side = std::min(rect.width(), rect.height());
    if (side <= 0)
        return;
    int lead = 0;
    if (m_animating) {
        const double seconds = std::chrono::duration<double>(foundation::clock().now().time_since_epoch()).count();
        // The fraction of the current second picks the spoke: at 100.5 seconds, 0.5 * 12 gives
        // spoke 6.
        lead = static_cast<int>(std::fmod(seconds, 1.0) * kSpokes) % kSpokes;
    }
    const double radius = side / 2;
    cairo_set_line_width(cr, std::max(1.0, side / 10));
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (int i = 0; i < kSpokes; ++i) {
        // The lead spoke is brightest; the ones behind it fade.
        const int behind = (lead - i + kSpokes) % kSpokes;
        // Opacity falls evenly from the full colour at the lead to a quarter of it at the spoke 11
        // places behind.
        const double alpha = m_color.alpha * (1 - 0.75 * behind / (kSpokes - 1));
        // The quarter turn subtracted puts spoke 0 at the top; spoke 3 then points right.
        const double angle = 2 * std::numbers::pi * i / kSpokes - std::numbers::pi / 2;
        const double cx = rect.midX(), cy = rect.midY();
        cairo_set_source_rgba(cr, m_color.red, m_color.green, m_color.blue, alpha);
        cairo_move_to(cr, cx + std::cos(angle) * radius * 0.45, cy + std::sin(angle) * radius * 0.45);
        cairo_line_to(cr, cx + std::cos(angle) * radius * 0.9, cy + std::sin(angle) * radius * 0.9);
        cairo_stroke(cr);
    }
}

} // namespace ui
