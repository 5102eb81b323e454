#pragma once

#include "os/ui/View.h"

#include <memory>
#include <optional>
#include <vector>

// Border lines, corner masks and gradient backgrounds of the SDK's views.
// Main thread.

// Which edges get a border line; combine with |. 0 is the view's own border.
enum HVBorderLineType : unsigned {
    HVBorderLineTypeAll = 0,
    HVBorderLineTypeTop = 1,
    HVBorderLineTypeBottom = 2,
    HVBorderLineTypeLeft = 4,
    HVBorderLineTypeRight = 8,
};

// The name the SDK's border lines carry (each line's name begins with it).
inline constexpr const char* kHVBorderLayerName = "hv_bordLayer";

// Type 0 sets the view's own border. Otherwise, unless the view has border
// lines already, adds one line layer per edge bit (left, right, top, bottom)
// on the current frame's edges; they do not follow later size changes.
ui::View& hv_borderForColor(ui::View& view, const ui::Color& color, double width, unsigned type);
// A straight line layer named "hv_bordLayer"; the caller adds it.
ui::LineLayer hv_addLineOriginPoint(ui::Point from, ui::Point to, const ui::Color& color, double width);

// Rounds the chosen corners (ui::RectCorner bits) of the view's bounds by the
// radii's width.
void hv_addRoundedCorners(ui::View& view, unsigned corners, ui::Size radii);

// The view's gradient background; the start and end points lie in the unit
// square of the bounds. Empty colours remove it.
void hv_setGradientBackgroundWithColors(ui::View& view, const std::vector<ui::Color>& colors,
    const std::vector<double>& locations, ui::Point startPoint, ui::Point endPoint);
void hv_clearGradient(ui::View& view);
std::vector<ui::Color> hv_colors(const ui::View& view);
std::vector<double> hv_locations(const ui::View& view);
ui::Point hv_startPoint(const ui::View& view);
ui::Point hv_endPoint(const ui::View& view);

// A new view of the class with that gradient background.
template<class ViewClass = ui::View>
std::shared_ptr<ViewClass> hv_gradientViewWithColors(const std::vector<ui::Color>& colors,
    const std::vector<double>& locations, ui::Point startPoint, ui::Point endPoint)
{
    auto view = std::make_shared<ViewClass>();
    hv_setGradientBackgroundWithColors(*view, colors, locations, startPoint, endPoint);
    return view;
}
