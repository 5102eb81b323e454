#pragma once

#include <cmath>

namespace ui {

// Plain geometry in points, the unit of the view layer. A point is one pixel
// at scale 1 and scale × scale pixels otherwise. The y axis points down.

struct Point {
    double x = 0;
    double y = 0;

    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    double width = 0;
    double height = 0;

    friend bool operator==(const Size&, const Size&) = default;
};

// Distances inward from each edge of a rectangle.
struct EdgeInsets {
    double top = 0;
    double left = 0;
    double bottom = 0;
    double right = 0;

    bool isZero() const { return top == 0 && left == 0 && bottom == 0 && right == 0; }
    bool isFinite() const
    {
        return std::isfinite(top) && std::isfinite(left) && std::isfinite(bottom) && std::isfinite(right);
    }
    friend bool operator==(const EdgeInsets&, const EdgeInsets&) = default;
};

// A rectangle by its origin (top-left corner) and size. Functions that take a
// rectangle accept negative sizes and treat them as the standardized rectangle.
struct Rect {
    Point origin;
    Size size;

    Rect() = default;
    Rect(Point o, Size s) : origin(o), size(s) {}
    Rect(double x, double y, double width, double height) : origin{x, y}, size{width, height} {}

    double minX() const;
    double minY() const;
    double maxX() const;
    double maxY() const;
    double midX() const { return origin.x + size.width / 2; }
    double midY() const { return origin.y + size.height / 2; }
    double width() const;
    double height() const;
    Point center() const { return {midX(), midY()}; }

    // The same rectangle with a non-negative size.
    Rect standardized() const;
    // True when the width or the height is zero.
    bool isEmpty() const { return size.width == 0 || size.height == 0; }
    // Inclusive of the top and left edges, exclusive of the bottom and right.
    bool containsPoint(Point point) const;
    bool containsRect(const Rect& other) const;
    // True when the two share an area (touching edges do not count).
    bool intersects(const Rect& other) const;
    // The common part; a zero rectangle when they do not intersect.
    Rect intersection(const Rect& other) const;
    // The smallest rectangle holding both; an empty operand does not count.
    Rect unionWith(const Rect& other) const;
    Rect offsetBy(double dx, double dy) const;
    Rect insetBy(double dx, double dy) const;
    Rect insetBy(const EdgeInsets& insets) const;
    // How far inner's edges lie inside this rectangle's, each limited to 0..
    // this rectangle's side: the insets of this rectangle that inner leaves.
    EdgeInsets insetsTo(const Rect& inner) const;
    // True when every coordinate is a finite number.
    bool isFinite() const;

    friend bool operator==(const Rect&, const Rect&) = default;
};

} // namespace ui
