/*
 * Draws borders, rounded corners and background gradients by setting properties on the view. A
 * full border uses the view's own border, while single edges become named line layers, and those
 * names are how a later call finds that lines exist. The gradient readers take their values from
 * the view's current gradient and fall back to fixed defaults when it has none.
 */
#include "platform/core/HVViewLayers.h"

#include <algorithm>
#include <string>

namespace {

// Matches by prefix because the stored names carry an edge suffix after the common name.
bool hasBorderLines(const ui::View& view)
{
    return std::any_of(view.lineLayers().begin(), view.lineLayers().end(),
        [](const ui::LineLayer& line) { return line.name.starts_with(kHVBorderLayerName); });
}

} // namespace

ui::View& hv_borderForColor(ui::View& view, const ui::Color& color, double width, unsigned type)
{
    if (type == HVBorderLineTypeAll) {
        view.setBorderWidth(width);
        view.setBorderColor(color);
        return view;
    }
    // Once the view has any border line, further calls for edges change nothing, even with another
    // colour or edge. All wanted edges therefore belong in one call.
    if (hasBorderLines(view))
        return view;
    // The end points are fixed from the size at this moment, so the view needs its final size
    // first. At 100 by 40 the right line runs from (100, 0) to (100, 40).
    const double w = view.frame().size.width;
    const double h = view.frame().size.height;
    // The view keeps one line per name, so each edge's line carries the
    // common name with its edge after it.
    const struct {
        unsigned bit;
        const char* edge;
        ui::Point from;
        ui::Point to;
    } edges[] = {
        { HVBorderLineTypeLeft, "left", { 0, 0 }, { 0, h } },
        { HVBorderLineTypeRight, "right", { w, 0 }, { w, h } },
        { HVBorderLineTypeTop, "top", { 0, 0 }, { w, 0 } },
        { HVBorderLineTypeBottom, "bottom", { 0, h }, { w, h } },
    };
    for (const auto& edge : edges) {
        if (!(type & edge.bit))
            continue;
        ui::LineLayer line = hv_addLineOriginPoint(edge.from, edge.to, color, width);
        line.name += std::string(".") + edge.edge;
        view.setLineLayer(std::move(line));
    }
    return view;
}

// Only builds the line and returns it; the caller has to attach it to a view.
ui::LineLayer hv_addLineOriginPoint(ui::Point from, ui::Point to, const ui::Color& color, double width)
{
    return ui::LineLayer { kHVBorderLayerName, { from, to }, color, width, false };
}

void hv_addRoundedCorners(ui::View& view, unsigned corners, ui::Size radii)
{
    view.setCornerMask(corners, radii.width);
}

void hv_setGradientBackgroundWithColors(ui::View& view, const std::vector<ui::Color>& colors,
    const std::vector<double>& locations, ui::Point startPoint, ui::Point endPoint)
{
    // An empty colour list means no gradient, which is what hv_clearGradient relies on.
    if (colors.empty()) {
        view.setBackgroundGradient(std::nullopt);
        return;
    }
    view.setBackgroundGradient(ui::LinearGradient { colors, locations, startPoint, endPoint });
}

void hv_clearGradient(ui::View& view)
{
    hv_setGradientBackgroundWithColors(view, {}, {}, { 0, 0 }, { 1, 1 });
}

std::vector<ui::Color> hv_colors(const ui::View& view)
{
    return view.backgroundGradient() ? view.backgroundGradient()->colors : std::vector<ui::Color>();
}

std::vector<double> hv_locations(const ui::View& view)
{
    return view.backgroundGradient() ? view.backgroundGradient()->locations : std::vector<double>();
}

ui::Point hv_startPoint(const ui::View& view)
{
    return view.backgroundGradient() ? view.backgroundGradient()->startPoint : ui::Point { 0, 0 };
}

ui::Point hv_endPoint(const ui::View& view)
{
    // Without a gradient the points run from (0, 0) to (1, 1), the same pair hv_clearGradient
    // passes.
    return view.backgroundGradient() ? view.backgroundGradient()->endPoint : ui::Point { 1, 1 };
}
