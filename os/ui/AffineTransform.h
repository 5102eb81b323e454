#pragma once

#include "os/ui/Geometry.h"

namespace ui {

// A 2D affine transform mapping (x, y) to
// (a·x + c·y + tx, b·x + d·y + ty), the layout Cairo's matrix uses too.
struct AffineTransform {
    double a = 1;
    double b = 0;
    double c = 0;
    double d = 1;
    double tx = 0;
    double ty = 0;

    static AffineTransform identity() { return {}; }
    static AffineTransform translation(double tx, double ty);
    static AffineTransform scale(double sx, double sy);
    // Rotation by angle radians; positive angles turn clockwise on screen
    // (the y axis points down).
    static AffineTransform rotation(double angle);

    bool isIdentity() const;
    // This transform followed by other.
    AffineTransform concatenating(const AffineTransform& other) const;
    AffineTransform translatedBy(double tx, double ty) const;
    AffineTransform scaledBy(double sx, double sy) const;
    AffineTransform rotatedBy(double angle) const;
    // The inverse; this transform unchanged when it cannot be inverted.
    AffineTransform inverted() const;
    bool isInvertible() const;

    Point apply(Point point) const;
    Size apply(Size size) const;
    // The bounding box of the transformed rectangle.
    Rect apply(const Rect& rect) const;

    friend bool operator==(const AffineTransform&, const AffineTransform&) = default;
};

} // namespace ui
