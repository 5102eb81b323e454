#pragma once

#include "os/ui/Color.h"
#include "os/ui/Geometry.h"

#include <vector>

typedef struct _cairo cairo_t;

namespace ui {

// A path of lines, circular arcs and quadratic curves in a view's
// coordinates (y downwards, angles in radians from the x axis, so π/2 points
// down), and how a shape layer strokes it: colour, line width, dash pattern,
// round or flat caps and the share of the path drawn (stroke end). Views
// that draw shapes keep these and stroke them in draw(). Main thread.
class ShapePath {
public:
    enum class Kind { Move, Line, Arc, Quad };
    struct Segment {
        Kind kind = Kind::Move;
        Point point;        // the end point (Move, Line, Quad)
        Point control;      // Quad
        Point center;       // Arc
        double radius = 0;  // Arc
        double startAngle = 0;
        double endAngle = 0;
        bool clockwise = true;
        // Arc: the angle swept in the direction drawn, 0 to 2π: an end a turn
        // or more ahead draws the whole circle, one behind the start wraps
        // around (a whole turn behind draws nothing).
        double sweep = 0;
    };

    void moveToPoint(Point point);
    void addLineToPoint(Point point);
    void addQuadCurveToPoint(Point point, Point control);
    // An arc from startAngle to endAngle, clockwise on the screen (angles
    // growing) or counter-clockwise, never more than one turn; it starts with
    // a line from the current point when there is one.
    void addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise);

    const std::vector<Segment>& segments() const { return m_segments; }
    bool isEmpty() const { return m_segments.empty(); }
    // The angle swept by the path's arcs, in radians; 0 without arcs.
    double arcSweep() const;

    // Adds the path to cairo's current path.
    void appendTo(cairo_t* cr) const;

private:
    std::vector<Segment> m_segments;
};

// How a shape is stroked.
struct ShapeStroke {
    Color color = Color::blackColor();
    double lineWidth = 1;
    std::vector<double> dashPattern;
    bool roundCaps = false;
    // The share of the path drawn, 0 to 1 (of its arcs' sweep for an arc
    // path; other paths are drawn whole unless it is 0).
    double strokeEnd = 1;
};

// Strokes the path as the stroke says.
void strokeShape(cairo_t* cr, const ShapePath& path, const ShapeStroke& stroke);

} // namespace ui
