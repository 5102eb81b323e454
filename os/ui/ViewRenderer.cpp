/*
 * Paints a view tree by recursion. drawView moves into a view's own coordinates, applies its mask,
 * backdrop and alpha, then lets a running transition or drawLayers paint it, and drawLayers calls
 * drawView again for each subview. A CairoStateScope brackets a view's changes to the context, so
 * siblings start from the same coordinates and clip. drawViewBelow runs the same recursion with
 * two shared variables set, which make it stop at a chosen view.
 */
#include "os/ui/ViewRenderer.h"

#include "os/ui/CairoHandles.h"
#include "os/ui/LayerAnimation.h"
#include "os/ui/Transition.h"
#include "os/ui/View.h"
#include "os/ui/ViewContentCache.h"

#include <algorithm>
#include <numbers>

namespace ui {

namespace {

// A rectangle with only the chosen corners (RectCorner bits) rounded, as the
// current path.
void maskPath(cairo_t* cr, const Rect& rect, double radius, unsigned corners)
{
    // A radius past half the shorter side would make the arcs overlap: a 100 by 20 rectangle asked
    // for 30 gets 10.
    radius = std::min({radius, rect.width() / 2, rect.height() / 2});
    constexpr double kQuarter = std::numbers::pi / 2;
    const auto corner = [&](unsigned bit, double cx, double cy, double x, double y, double from) {
        if ((corners & bit) && radius > 0)
            cairo_arc(cr, cx, cy, radius, from, from + kQuarter);
        else
            cairo_line_to(cr, x, y);
    };
    // With no current point yet, the first arc or line starts the outline instead of being joined
    // to an older path. The corners then run clockwise, y pointing down, with straight edges
    // between them.
    cairo_new_sub_path(cr);
    corner(kRectCornerTopRight, rect.maxX() - radius, rect.minY() + radius, rect.maxX(), rect.minY(), -kQuarter);
    corner(kRectCornerBottomRight, rect.maxX() - radius, rect.maxY() - radius, rect.maxX(), rect.maxY(), 0);
    corner(kRectCornerBottomLeft, rect.minX() + radius, rect.maxY() - radius, rect.minX(), rect.maxY(), kQuarter);
    corner(kRectCornerTopLeft, rect.minX() + radius, rect.minY() + radius, rect.minX(), rect.minY(), 2 * kQuarter);
    cairo_close_path(cr);
}

void setSource(cairo_t* cr, const Color& color)
{
    cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
}

// Makes the view's bounds coordinates the user space: the bounds' middle
// sits on the view's centre, turned by its transform and by the turn a
// layer animation shows.
void enterViewCoordinates(cairo_t* cr, const View& view)
{
    const Point center = view.center();
    const Rect bounds = view.bounds();
    // Cairo applies the latest call to a point first, so read these from the bottom: the bounds'
    // middle goes to the origin, is transformed there, then moves to the centre. With bounds of
    // 100 by 40 at the origin, centre (60, 30) and no transform, the top-left lands at (10, 10).
    cairo_translate(cr, center.x, center.y);
    const AffineTransform t = presentationTransform(view);
    if (!t.isIdentity()) {
        const cairo_matrix_t matrix{t.a, t.b, t.c, t.d, t.tx, t.ty};
        cairo_transform(cr, &matrix);
    }
    cairo_translate(cr, -(bounds.origin.x + bounds.size.width / 2), -(bounds.origin.y + bounds.size.height / 2));
}

void fillGradient(cairo_t* cr, const Rect& bounds, const LinearGradient& gradient)
{
    const auto at = [&](Point unit) {
        return Point{bounds.minX() + unit.x * bounds.width(), bounds.minY() + unit.y * bounds.height()};
    };
    const Point start = at(gradient.startPoint);
    const Point end = at(gradient.endPoint);
    CairoPatternPtr pattern(cairo_pattern_create_linear(start.x, start.y, end.x, end.y));
    const size_t count = gradient.colors.size();
    const bool placed = gradient.locations.size() == count;
    for (size_t i = 0; i < count; ++i) {
        // Three colours without matching locations get 0, 0.5 and 1; a single colour gets 0, which
        // avoids dividing by zero.
        const double offset = placed ? gradient.locations[i] : count == 1 ? 0 : static_cast<double>(i) / (count - 1);
        const Color& color = gradient.colors[i];
        cairo_pattern_add_color_stop_rgba(pattern.get(), offset, color.red, color.green, color.blue, color.alpha);
    }
    cairo_set_source(cr, pattern.get());
    // The shape is the current path, so the caller must set it first; filling consumes it.
    cairo_fill(cr);
}

void strokeLines(cairo_t* cr, const std::vector<LineLayer>& lines)
{
    for (const LineLayer& line : lines) {
        if (line.hidden || line.points.size() < 2 || line.width <= 0 || line.color.isClear())
            continue;
        cairo_move_to(cr, line.points[0].x, line.points[0].y);
        for (size_t i = 1; i < line.points.size(); ++i)
            cairo_line_to(cr, line.points[i].x, line.points[i].y);
        setSource(cr, line.color);
        cairo_set_line_width(cr, line.width);
        cairo_stroke(cr);
    }
}

// The view drawViewBelow stops at, and whether it has been reached.
const View* g_stopView = nullptr;
bool g_stopReached = false;

} // namespace

void ViewRenderer::drawView(cairo_t* cr, View& view)
{
    if (g_stopReached)
        return;
    // Tested before the hidden check, so a hidden stop view still counts as reached; one inside a
    // hidden ancestor does not, as that ancestor returns below.
    if (&view == g_stopView) {
        g_stopReached = true;
        return;
    }
    if (view.isHidden() || view.alpha() <= 0)
        return;
    CairoStateScope state(cr);
    enterViewCoordinates(cr, view);
    if (view.maskedCorners()) {
        // The mask cuts everything the view draws, its border included.
        maskPath(cr, view.bounds(), view.cornerMaskRadius(), view.maskedCorners());
        cairo_clip(cr);
    }
    // A transition running on the view draws its own picture of it.
    {
        // A scope of its own undoes the clip a backdrop may set, as VisualEffectView's does,
        // before the contents are drawn.
        CairoStateScope backdrop(cr);
        view.drawBackdrop(cr);
    }
    const auto drawContents = [&] {
        if (!drawRunningTransition(cr, view))
            drawLayers(cr, view);
    };
    if (view.alpha() >= 1) {
        drawContents();
        return;
    }
    // A translucent view fades as one picture, so its overlapping subviews do
    // not show through each other.
    cairo_push_group(cr);
    drawContents();
    // Even when the stop view is met inside, control comes back here, so the group is closed and
    // what was drawn before it is painted at this alpha.
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, view.alpha());
}

void ViewRenderer::drawLayers(cairo_t* cr, View& view)
{
    const Rect bounds = view.bounds();
    if (!view.backgroundColor().isClear()) {
        roundedRectPath(cr, bounds, view.cornerRadius());
        setSource(cr, view.backgroundColor());
        cairo_fill(cr);
    }
    if (const auto& gradient = view.backgroundGradient()) {
        roundedRectPath(cr, bounds, view.cornerRadius());
        fillGradient(cr, bounds, *gradient);
    }
    {
        // The clip ends with this scope, so clipsToBounds does not cut the border and badge below.
        CairoStateScope content(cr);
        if (view.clipsToBounds()) {
            roundedRectPath(cr, bounds, view.cornerRadius());
            cairo_clip(cr);
        }
        ViewContentCache::drawContent(cr, view, bounds);
        // A subview's drawing may change the tree only through layout, which
        // runs before drawing; the copy keeps the loop safe all the same.
        const std::vector<std::shared_ptr<View>> subviews = view.subviews();
        for (const std::shared_ptr<View>& subview : subviews)
            drawView(cr, *subview);
        // Each drawLayers on the way up from the stop view returns here too, so none of those
        // ancestors adds its lines, border or badge.
        if (g_stopReached)
            return;
        strokeLines(cr, view.lineLayers());
    }
    const double width = view.borderWidth();
    if (width > 0 && !view.borderColor().isClear()) {
        // A stroke lies half on each side of its path, so the path is inset by half the width: a
        // border of 2 on a radius of 8 runs 1 inside with radius 7, and its outer edge meets the
        // bounds.
        roundedRectPath(cr, bounds.insetBy(width / 2, width / 2), std::max(0.0, view.cornerRadius() - width / 2));
        setSource(cr, view.borderColor());
        cairo_set_line_width(cr, width);
        cairo_stroke(cr);
    }
    view.drawBadge(cr);
}

void ViewRenderer::roundedRectPath(cairo_t* cr, const Rect& rect, double radius)
{
    radius = std::min({radius, rect.width() / 2, rect.height() / 2});
    if (radius <= 0) {
        cairo_rectangle(cr, rect.minX(), rect.minY(), rect.width(), rect.height());
        return;
    }
    constexpr double kQuarter = std::numbers::pi / 2;
    cairo_new_sub_path(cr);
    cairo_arc(cr, rect.maxX() - radius, rect.minY() + radius, radius, -kQuarter, 0);
    cairo_arc(cr, rect.maxX() - radius, rect.maxY() - radius, radius, 0, kQuarter);
    cairo_arc(cr, rect.minX() + radius, rect.maxY() - radius, radius, kQuarter, 2 * kQuarter);
    cairo_arc(cr, rect.minX() + radius, rect.minY() + radius, radius, 2 * kQuarter, 3 * kQuarter);
    cairo_close_path(cr);
}

bool ViewRenderer::drawViewBelow(cairo_t* cr, View& root, const View& stop)
{
    g_stopView = &stop;
    g_stopReached = false;
    drawView(cr, root);
    const bool reached = g_stopReached;
    // Both are reset so that later plain drawView calls run to the end; a g_stopReached left true
    // would make them draw nothing.
    g_stopView = nullptr;
    g_stopReached = false;
    return reached;
}

} // namespace ui
