/*
 * Builds, combines and applies 2D affine transforms held as six numbers. The relative operations
 * create a simple transform and concatenate the current one after it, so concatenation alone
 * decides the order of steps. Nothing here changes its object; results come back as new values.
 */
#include "os/ui/AffineTransform.h"

#include <algorithm>
#include <cmath>

namespace ui {

AffineTransform AffineTransform::translation(double tx, double ty)
{
    return {1, 0, 0, 1, tx, ty};
}

AffineTransform AffineTransform::scale(double sx, double sy)
{
    return {sx, 0, 0, sy, 0, 0};
}

AffineTransform AffineTransform::rotation(double angle)
{
    const double cosine = std::cos(angle);
    const double sine = std::sin(angle);
    // A quarter turn takes (1, 0) to (0, 1), which is downwards on screen.
    return {cosine, sine, -sine, cosine, 0, 0};
}

bool AffineTransform::isIdentity() const
{
    // The comparison is exact, so a rounding residue counts as a difference.
    return *this == AffineTransform{};
}

AffineTransform AffineTransform::concatenating(const AffineTransform& o) const
{
    // Order matters: scaling by 2 and then moving by 10 takes x = 1 to 12, the reverse to 22.
    return {a * o.a + b * o.c, a * o.b + b * o.d, c * o.a + d * o.c, c * o.b + d * o.d,
        tx * o.a + ty * o.c + o.tx, tx * o.b + ty * o.d + o.ty};
}

AffineTransform AffineTransform::translatedBy(double x, double y) const
{
    // The move comes first, so the existing transform acts on it: a scale of 2 translated by 10
    // moves the origin by 20.
    return translation(x, y).concatenating(*this);
}

AffineTransform AffineTransform::scaledBy(double sx, double sy) const
{
    return scale(sx, sy).concatenating(*this);
}

AffineTransform AffineTransform::rotatedBy(double angle) const
{
    return rotation(angle).concatenating(*this);
}

bool AffineTransform::isInvertible() const
{
    const double determinant = a * d - b * c;
    // NaN also differs from zero, so the finiteness test is what rejects it.
    return determinant != 0 && std::isfinite(determinant);
}

AffineTransform AffineTransform::inverted() const
{
    if (!isInvertible())
        return *this;
    const double det = a * d - b * c;
    return {d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det};
}

Point AffineTransform::apply(Point p) const
{
    return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty};
}

Size AffineTransform::apply(Size s) const
{
    // Translation plays no part in a size, and a rotation can make a side negative.
    return {a * s.width + c * s.height, b * s.width + d * s.height};
}

Rect AffineTransform::apply(const Rect& rect) const
{
    const Rect r = rect.standardized();
    const Point corners[] = {apply(Point{r.minX(), r.minY()}), apply(Point{r.maxX(), r.minY()}),
        apply(Point{r.minX(), r.maxY()}), apply(Point{r.maxX(), r.maxY()})};
    // After a rotation any corner may be the outermost, so all four are compared. A quarter turn
    // of a 10 by 20 rectangle at the origin spans x from -20 to 0 and y from 0 to 10.
    double left = corners[0].x, right = corners[0].x, top = corners[0].y, bottom = corners[0].y;
    for (const Point& corner : corners) {
        left = std::min(left, corner.x);
        right = std::max(right, corner.x);
        top = std::min(top, corner.y);
        bottom = std::max(bottom, corner.y);
    }
    return {left, top, right - left, bottom - top};
}

} // namespace ui
