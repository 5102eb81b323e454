#pragma once

#include <cairo.h>

namespace ui {

class View;
struct Rect;

// Draws view trees with Cairo. Main thread.
class ViewRenderer {
public:
    // Draws view and its subviews into cr, whose user space is the view's
    // superview's coordinates (the screen's for a root view): background,
    // the view's own content, its subviews back to front, then the border;
    // with its transform, alpha, corner radius and clipping. A hidden or fully
    // transparent view draws nothing, subviews included.
    static void drawView(cairo_t* cr, View& view);
    // Draws what the view itself shows (background, content, subviews,
    // lines, border, badge) into cr in the view's bounds coordinates, without
    // its transform, alpha, mask or a transition running on it.
    static void drawLayers(cairo_t* cr, View& view);
    // Draws root's tree as drawView does, but only what comes before `stop`
    // in drawing order: nothing of stop itself, of the views drawn after it
    // or of its ancestors' lines, borders and badges, which lie above it.
    // Answers whether stop was reached. Not reentrant.
    static bool drawViewBelow(cairo_t* cr, View& root, const View& stop);
    // Makes the rectangle with its corners rounded by radius (at most half
    // the shorter side) cr's current path, as backgrounds are drawn.
    static void roundedRectPath(cairo_t* cr, const Rect& rect, double radius);
};

} // namespace ui
