#include "os/ui/ShapePath.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ui {

namespace {

// The angle an arc sweeps from its start to its end in the direction it is
// drawn: an end ahead of the start by a turn or more draws the whole circle;
// an end behind the start wraps around, so one a whole turn behind (within
// rounding) draws nothing.
double shapeArcSweep(double startAngle, double endAngle, bool clockwise)
{
    constexpr double turn = 2 * std::numbers::pi;
    constexpr double rounding = 1e-9;
    const double ahead = clockwise ? endAngle - startAngle : startAngle - endAngle;
    if (ahead >= turn - rounding)
        return turn;
    if (ahead > rounding)
        return ahead;
    const double wrapped = std::fmod(ahead, turn) + turn;
    if (wrapped < rounding || turn - wrapped < rounding)
        return 0;
    return wrapped;
}

} // namespace

void ShapePath::moveToPoint(Point point)
{
    Segment segment;
    segment.kind = Kind::Move;
    segment.point = point;
    m_segments.push_back(segment);
}

void ShapePath::addLineToPoint(Point point)
{
    Segment segment;
    segment.kind = Kind::Line;
    segment.point = point;
    m_segments.push_back(segment);
}

void ShapePath::addQuadCurveToPoint(Point point, Point control)
{
    Segment segment;
    segment.kind = Kind::Quad;
    segment.point = point;
    segment.control = control;
    m_segments.push_back(segment);
}

void ShapePath::addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise)
{
    Segment segment;
    segment.kind = Kind::Arc;
    segment.center = center;
    segment.radius = radius;
    segment.startAngle = startAngle;
    segment.endAngle = endAngle;
    segment.clockwise = clockwise;
    segment.sweep = shapeArcSweep(startAngle, endAngle, clockwise);
    segment.point = { center.x + radius * std::cos(endAngle), center.y + radius * std::sin(endAngle) };
    m_segments.push_back(segment);
}

double ShapePath::arcSweep() const
{
    double sweep = 0;
    for (const Segment& segment : m_segments) {
        if (segment.kind == Kind::Arc)
            sweep += segment.sweep;
    }
    return sweep;
}

void ShapePath::appendTo(cairo_t* cr) const
{
    Point current;
    for (const Segment& segment : m_segments) {
        switch (segment.kind) {
        case Kind::Move:
            cairo_move_to(cr, segment.point.x, segment.point.y);
            break;
        case Kind::Line:
            cairo_line_to(cr, segment.point.x, segment.point.y);
            break;
        case Kind::Quad: {
            // The quadratic curve as the cubic with the same shape.
            const Point c1 { current.x + 2.0 / 3 * (segment.control.x - current.x),
                current.y + 2.0 / 3 * (segment.control.y - current.y) };
            const Point c2 { segment.point.x + 2.0 / 3 * (segment.control.x - segment.point.x),
                segment.point.y + 2.0 / 3 * (segment.control.y - segment.point.y) };
            cairo_curve_to(cr, c1.x, c1.y, c2.x, c2.y, segment.point.x, segment.point.y);
            break;
        }
        case Kind::Arc:
            if (segment.sweep == 0)
                break;
            if (segment.clockwise)
                cairo_arc(cr, segment.center.x, segment.center.y, segment.radius, segment.startAngle,
                    segment.startAngle + segment.sweep);
            else
                cairo_arc_negative(cr, segment.center.x, segment.center.y, segment.radius, segment.startAngle,
                    segment.startAngle - segment.sweep);
            break;
        }
        current = segment.point;
    }
}

void strokeShape(cairo_t* cr, const ShapePath& path, const ShapeStroke& stroke)
{
    if (path.isEmpty() || stroke.strokeEnd <= 0 || stroke.color.alpha <= 0 || stroke.lineWidth <= 0)
        return;
    cairo_save(cr);
    cairo_new_path(cr);
    path.appendTo(cr);
    cairo_set_source_rgba(cr, stroke.color.red, stroke.color.green, stroke.color.blue, stroke.color.alpha);
    cairo_set_line_width(cr, stroke.lineWidth);
    cairo_set_line_cap(cr, stroke.roundCaps ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, stroke.roundCaps ? CAIRO_LINE_JOIN_ROUND : CAIRO_LINE_JOIN_MITER);
    if (!stroke.dashPattern.empty())
        cairo_set_dash(cr, stroke.dashPattern.data(), static_cast<int>(stroke.dashPattern.size()), 0);
    const double sweep = path.arcSweep();
    if (stroke.strokeEnd < 1 && sweep > 0) {
        // A partial stroke of an arc path: drawn as a dash as long as the
        // share of the arc, then a gap past its end.
        const double radius = path.segments().back().radius;
        const double length = stroke.strokeEnd * sweep * radius;
        const double pattern[] = { length, sweep * radius + stroke.lineWidth };
        cairo_set_dash(cr, pattern, 2, 0);
    }
    cairo_stroke(cr);
    cairo_restore(cr);
}

} // namespace ui
