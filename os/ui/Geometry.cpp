/*
 * Does the rectangle arithmetic of the view layer. The edge functions minX to maxY accept a
 * negative size and put the edges in order; the comparisons and combinations are built on them, so
 * they need no sign handling of their own. Results are returned as new values and the operands
 * stay unchanged.
 */
#include "os/ui/Geometry.h"

#include <algorithm>
#include <cmath>

namespace ui {

double Rect::minX() const
{
    // With origin 10 and width -4 the edges are 6 and 10, so the smaller one is not always the
    // origin.
    return std::min(origin.x, origin.x + size.width);
}

double Rect::minY() const
{
    return std::min(origin.y, origin.y + size.height);
}

double Rect::maxX() const
{
    return std::max(origin.x, origin.x + size.width);
}

double Rect::maxY() const
{
    return std::max(origin.y, origin.y + size.height);
}

double Rect::width() const
{
    return size.width < 0 ? -size.width : size.width;
}

double Rect::height() const
{
    return size.height < 0 ? -size.height : size.height;
}

Rect Rect::standardized() const
{
    return {minX(), minY(), width(), height()};
}

bool Rect::containsPoint(Point point) const
{
    // Half-open edges give a point on the border between two adjacent rectangles to just one of
    // them.
    return point.x >= minX() && point.x < maxX() && point.y >= minY() && point.y < maxY();
}

bool Rect::containsRect(const Rect& other) const
{
    // Shared edges count as inside, so a rectangle contains itself.
    return other.minX() >= minX() && other.maxX() <= maxX() && other.minY() >= minY()
        && other.maxY() <= maxY();
}

bool Rect::intersects(const Rect& other) const
{
    // The strict comparison makes touching edges fail: 0..10 and 10..20 give 10 < 10.
    return std::max(minX(), other.minX()) < std::min(maxX(), other.maxX())
        && std::max(minY(), other.minY()) < std::min(maxY(), other.maxY());
}

Rect Rect::intersection(const Rect& other) const
{
    if (!intersects(other))
        return {};
    const double left = std::max(minX(), other.minX());
    const double top = std::max(minY(), other.minY());
    const double right = std::min(maxX(), other.maxX());
    const double bottom = std::min(maxY(), other.maxY());
    return {left, top, right - left, bottom - top};
}

Rect Rect::unionWith(const Rect& other) const
{
    // When both are empty, this rectangle is the one returned.
    if (other.isEmpty())
        return standardized();
    if (isEmpty())
        return other.standardized();
    const double left = std::min(minX(), other.minX());
    const double top = std::min(minY(), other.minY());
    const double right = std::max(maxX(), other.maxX());
    const double bottom = std::max(maxY(), other.maxY());
    return {left, top, right - left, bottom - top};
}

Rect Rect::offsetBy(double dx, double dy) const
{
    // The size keeps its sign; nothing is standardized here.
    return {origin.x + dx, origin.y + dy, size.width, size.height};
}

Rect Rect::insetBy(double dx, double dy) const
{
    // Standardizing first makes positive insets move inward even when the size was negative.
    const Rect r = standardized();
    return {r.origin.x + dx, r.origin.y + dy, r.size.width - 2 * dx, r.size.height - 2 * dy};
}

Rect Rect::insetBy(const EdgeInsets& insets) const
{
    const Rect r = standardized();
    return {r.origin.x + insets.left, r.origin.y + insets.top,
        r.size.width - insets.left - insets.right, r.size.height - insets.top - insets.bottom};
}

EdgeInsets Rect::insetsTo(const Rect& inner) const
{
    const double w = width();
    const double h = height();
    // The order is top, left, bottom, right. For an outer span 0..100 and an inner span 20..130,
    // left is 20 and right is -30, limited to 0. width() and height() are not negative, which
    // std::clamp needs for its upper bound.
    return {std::clamp(inner.minY() - minY(), 0.0, h), std::clamp(inner.minX() - minX(), 0.0, w),
        std::clamp(maxY() - inner.maxY(), 0.0, h), std::clamp(maxX() - inner.maxX(), 0.0, w)};
}

bool Rect::isFinite() const
{
    return std::isfinite(origin.x) && std::isfinite(origin.y) && std::isfinite(size.width)
        && std::isfinite(size.height);
}

} // namespace ui
