/*
 * A horizontal slider that keeps a value within a range, draws it as a two-coloured track with a
 * thumb, and lets one finger drag that thumb. Drawing and touch handling share the same geometry:
 * thumbRect turns the value into a position on trackRect, and valueAtCentre turns a position back
 * into a value. Setters only change state and ask for a redraw, while a drag also sends the
 * value-changed actions.
 */
#include "os/ui/Slider.h"

#include "os/ui/Image.h"
#include "os/ui/ImageDrawing.h"
#include "os/ui/Touch.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ui {

namespace {

void setSliderSource(cairo_t* cr, const Color& color)
{
    cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
}

} // namespace

Slider::Slider()
    : Slider(Rect(0, 0, 120, kDefaultHeight))
{
}

Slider::Slider(const Rect& frame)
    : View(frame)
{
}

// NaN has to be turned away first because clamping would let it through. The actions are not sent
// from here, so a handler may set the value without calling itself again.
void Slider::setValue(float value)
{
    if (!std::isfinite(value))
        return;
    value = std::clamp(value, m_minimum, m_maximum);
    if (value == m_value)
        return;
    m_value = value;
    setNeedsDisplay();
}

void Slider::setMinimumValue(float minimum)
{
    if (!std::isfinite(minimum))
        return;
    m_minimum = minimum;
    // The other limit is pushed along so that minimum <= maximum holds, which std::clamp requires.
    // With a range of 0 to 1, a new minimum of 5 gives 5 to 5 and a value of 5.
    m_maximum = std::max(m_maximum, minimum);
    m_value = std::clamp(m_value, m_minimum, m_maximum);
    setNeedsDisplay();
}

void Slider::setMaximumValue(float maximum)
{
    if (!std::isfinite(maximum))
        return;
    m_maximum = maximum;
    m_minimum = std::min(m_minimum, maximum);
    m_value = std::clamp(m_value, m_minimum, m_maximum);
    setNeedsDisplay();
}

void Slider::setMinimumTrackTintColor(const Color& color)
{
    m_minimumTrack = color;
    setNeedsDisplay();
}

void Slider::setMaximumTrackTintColor(const Color& color)
{
    m_maximumTrack = color;
    setNeedsDisplay();
}

void Slider::setThumbImage(std::shared_ptr<const Image> image)
{
    m_thumbImage = std::move(image);
    setNeedsDisplay();
}

int Slider::addValueChangedAction(Action action)
{
    return m_valueChangedActions.add(std::move(action));
}

void Slider::removeAction(int id)
{
    m_valueChangedActions.remove(id);
}

// An image's size also decides the track's inset, the touch area and the fitted height, so all of
// them change with the image.
Size Slider::thumbSize() const
{
    if (m_thumbImage)
        return m_thumbImage->size();
    return { kDefaultThumbSide, kDefaultThumbSide };
}

Rect Slider::trackRect() const
{
    const Rect area = bounds();
    // Insetting by half a thumb keeps the thumb inside the bounds at both ends: 120 points wide
    // with a 30 point thumb leaves a track from 15 to 105. The cap stops a thumb wider than the
    // view from pushing the track's start past the middle.
    const double half = std::min(thumbSize().width, area.size.width) / 2;
    return { area.origin.x + half, area.origin.y + (area.size.height - kTrackHeight) / 2,
        std::max(0.0, area.size.width - 2 * half), kTrackHeight };
}

Rect Slider::thumbRect() const
{
    const Rect track = trackRect();
    const Size thumb = thumbSize();
    // Taken in double so that two far-apart float limits cannot overflow; an empty range puts the
    // thumb at the start instead of dividing by zero.
    const double span = static_cast<double>(m_maximum) - m_minimum;
    const double fraction = span > 0 ? (static_cast<double>(m_value) - m_minimum) / span : 0;
    const double centre = track.origin.x + fraction * track.size.width;
    const double middle = track.origin.y + track.size.height / 2;
    return { centre - thumb.width / 2, middle - thumb.height / 2, thumb.width, thumb.height };
}

// The inverse of thumbRect. On a track starting at 15 and 90 wide, x = 60 is half way, which is 5
// in a range of 0 to 10; positions beyond the track give the nearest limit.
float Slider::valueAtCentre(double x) const
{
    const Rect track = trackRect();
    if (track.size.width <= 0)
        return m_minimum;
    const double fraction = std::clamp((x - track.origin.x) / track.size.width, 0.0, 1.0);
    const double value = m_minimum + fraction * (static_cast<double>(m_maximum) - m_minimum);
    return std::clamp(static_cast<float>(value), m_minimum, m_maximum);
}

Size Slider::sizeThatFits(Size size) const
{
    return { size.width > 0 ? size.width : bounds().size.width, std::max(kDefaultHeight, thumbSize().height) };
}

void Slider::draw(cairo_t* cr, const Rect& rect)
{
    View::draw(cr, rect);
    const Rect track = trackRect();
    const Rect thumb = thumbRect();
    const double centre = thumb.origin.x + thumb.size.width / 2;
    const double radius = kTrackHeight / 2;
    // Each part of the track ends in a round cap beyond the thumb's range.
    cairo_set_line_width(cr, kTrackHeight);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    const double middle = track.origin.y + radius;
    // The maximum part goes first, so the minimum part's round cap lies over it where they meet at
    // the thumb's centre.
    cairo_move_to(cr, centre, middle);
    cairo_line_to(cr, track.origin.x + track.size.width, middle);
    setSliderSource(cr, m_maximumTrack);
    cairo_stroke(cr);
    cairo_move_to(cr, track.origin.x, middle);
    cairo_line_to(cr, centre, middle);
    setSliderSource(cr, m_minimumTrack);
    cairo_stroke(cr);

    if (m_thumbImage) {
        drawImage(cr, *m_thumbImage, thumb, tintColor());
        return;
    }
    const double knob = thumb.size.width / 2;
    cairo_new_sub_path(cr);
    cairo_arc(cr, centre, thumb.origin.y + knob, knob, 0, 2 * std::numbers::pi);
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    // Preserving the path lets the same circle be stroked as the thin outline.
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 0.5);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.15);
    cairo_stroke(cr);
}

void Slider::touchesBegan(const TouchSet& touches, const Event*)
{
    // One finger drags at a time.
    if (m_dragTouch || touches.empty() || !touches.front())
        return;
    const Touch& touch = *touches.front();
    const Point location = touch.locationInView(this);
    const Rect thumb = thumbRect();
    const bool onThumb = location.x >= thumb.origin.x - kThumbTouchMargin
        && location.x <= thumb.origin.x + thumb.size.width + kThumbTouchMargin
        && location.y >= thumb.origin.y - kThumbTouchMargin
        && location.y <= thumb.origin.y + thumb.size.height + kThumbTouchMargin;
    if (!onThumb)
        return;
    // Kept only to recognise the same touch later by its address; it is cleared when that touch
    // ends or is cancelled.
    m_dragTouch = &touch;
    // Remembers where the thumb was grabbed so it does not jump: a finger 4 points right of the
    // centre stays 4 points right of it during the drag.
    m_grabOffset = location.x - (thumb.origin.x + thumb.size.width / 2);
}

void Slider::touchesMoved(const TouchSet& touches, const Event*)
{
    for (const auto& touch : touches) {
        if (!touch || touch.get() != m_dragTouch)
            continue;
        const float value = valueAtCentre(touch->locationInView(this).x - m_grabOffset);
        // Moves that leave the value alone, such as dragging on past an end, send no action.
        if (value == m_value)
            return;
        m_value = value;
        setNeedsDisplay();
        m_valueChangedActions.send(*this);
        return;
    }
}

void Slider::touchesEnded(const TouchSet& touches, const Event* event)
{
    // The lift itself moves nothing: the last move set the value.
    touchesCancelled(touches, event);
}

void Slider::touchesCancelled(const TouchSet& touches, const Event*)
{
    for (const auto& touch : touches) {
        if (touch && touch.get() == m_dragTouch)
            m_dragTouch = nullptr;
    }
}

} // namespace ui
