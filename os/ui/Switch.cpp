/*
 * Draws a two-state control and flips it when a touch lifts inside its bounds. Drawing depends on
 * the bounds, the on and enabled flags and the two tints, so the setters change a member and ask
 * for a redraw. The path to the value-changed actions runs through touchesEnded alone, which makes
 * it safe for an action to call setOn without being called again.
 */
#include "os/ui/Switch.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace ui {

namespace {

constexpr double kSwitchWidth = 51;
constexpr double kSwitchHeight = 31;
// The knob's inset from the track's edge.
constexpr double kSwitchKnobInset = 2;

// Traces the right half circle from top to bottom, then the left one from bottom to top; Cairo
// joins the arcs with straight edges. The radius is half the shorter side, so a rectangle taller
// than wide gives a circle at its middle.
void capsulePath(cairo_t* cr, const Rect& rect)
{
    const double radius = std::min(rect.size.width, rect.size.height) / 2;
    const double left = rect.origin.x + radius;
    const double right = rect.origin.x + rect.size.width - radius;
    const double middle = rect.origin.y + rect.size.height / 2;
    cairo_new_sub_path(cr);
    cairo_arc(cr, right, middle, radius, -std::numbers::pi / 2, std::numbers::pi / 2);
    cairo_arc(cr, left, middle, radius, std::numbers::pi / 2, 3 * std::numbers::pi / 2);
    cairo_close_path(cr);
}

void setSwitchSource(cairo_t* cr, const Color& color, double alphaScale = 1)
{
    cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha * alphaScale);
}

} // namespace

Switch::Switch()
    : Switch(Rect(0, 0, kSwitchWidth, kSwitchHeight))
{
}

Switch::Switch(const Rect& frame)
    : View(frame)
{
}

void Switch::setOn(bool on)
{
    // Setting the value it already has costs no redraw.
    if (m_on == on)
        return;
    m_on = on;
    setNeedsDisplay();
}

void Switch::setEnabled(bool enabled)
{
    m_enabled = enabled;
    setNeedsDisplay();
}

void Switch::setOnTintColor(const Color& color)
{
    m_onTint = color;
    setNeedsDisplay();
}

void Switch::setThumbTintColor(const Color& color)
{
    m_thumbTint = color;
    setNeedsDisplay();
}

int Switch::addValueChangedAction(Action action)
{
    return m_valueChangedActions.add(std::move(action));
}

void Switch::removeAction(int id)
{
    m_valueChangedActions.remove(id);
}

Size Switch::sizeThatFits(Size) const
{
    return { kSwitchWidth, kSwitchHeight };
}

void Switch::draw(cairo_t* cr, const Rect& rect)
{
    View::draw(cr, rect);
    const Rect area = bounds();
    // A disabled switch is drawn faded.
    const double fade = m_enabled ? 1 : 0.5;
    capsulePath(cr, area);
    setSwitchSource(cr, m_on ? m_onTint : Color::colorWithWhite(0.47, 0.32), fade);
    cairo_fill(cr);

    // At 51 × 31 the knob is 31 - 4 = 27 across; its left edge is at 2 when off and at 51 - 2 - 27
    // = 22 when on. The limit of 0 keeps the radius from going negative in very small bounds.
    const double knob = std::max(0.0, std::min(area.size.width, area.size.height) - 2 * kSwitchKnobInset);
    const double x = m_on ? area.origin.x + area.size.width - kSwitchKnobInset - knob : area.origin.x + kSwitchKnobInset;
    const double y = area.origin.y + (area.size.height - knob) / 2;
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + knob / 2, y + knob / 2, knob / 2, 0, 2 * std::numbers::pi);
    setSwitchSource(cr, m_thumbTint, fade);
    cairo_fill(cr);
}

View* Switch::hitTest(Point point, const Event* event)
{
    if (!m_enabled)
        return nullptr;
    return View::hitTest(point, event);
}

void Switch::touchesEnded(const TouchSet& touches, const Event* event)
{
    // One touch inside is enough, and several lifting together still flip the value once.
    const bool inside = std::any_of(touches.begin(), touches.end(), [&](const std::shared_ptr<Touch>& touch) {
        return touch && pointInside(touch->locationInView(this), event);
    });
    // hitTest keeps new touches away from a disabled switch; this check also covers one disabled
    // while the finger is down.
    if (!m_enabled || !inside)
        return;
    // The value changes before the actions run, so they read the new state from isOn.
    m_on = !m_on;
    setNeedsDisplay();
    m_valueChangedActions.send(*this);
}

} // namespace ui
