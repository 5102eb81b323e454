#pragma once

#include "os/ui/Color.h"
#include "os/ui/Font.h"
#include "os/ui/Geometry.h"

#include <optional>
#include <string>
#include <vector>

namespace ui {

// A polyline a view draws above its content and subviews, below its border:
// separators and edge lines that belong to the view rather than being views
// of their own. Points are in the view's bounds coordinates.
struct LineLayer {
    std::string name;
    std::vector<Point> points;
    Color color = Color::blackColor();
    double width = 1;
    bool hidden = false;
};

// A linear gradient that fills a view's background (over its background
// colour, inside its rounded corners). The start and end points are in unit
// coordinates of the bounds ({0, 0} the top-left, {1, 1} the bottom-right);
// locations, when given for every colour, place the colours along the line,
// else the colours are spread evenly.
struct LinearGradient {
    std::vector<Color> colors;
    std::vector<double> locations;
    Point startPoint{0.5, 0};
    Point endPoint{0.5, 1};
};

// A count or mark on a view's top-right corner: a red pill with the text in
// white, or a dot when the text is empty. The offset moves the pill's centre
// from the corner (positive x right, positive y down). It is drawn above the
// view and its border, outside the clip that clipsToBounds makes. The pill is
// `height` high and as wide as its text plus `padding` on each side, at
// least as wide as high; the text is in `font` (the system font of 11 when
// none) and `textColor`.
struct Badge {
    std::string text;
    Point offset;
    bool hidden = false;
    std::optional<Font> font = std::nullopt;
    Color textColor = Color::whiteColor();
    double height = 16;
    double padding = 5;
};

} // namespace ui
