#pragma once

#include <cairo.h>

namespace ui {

class View;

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
};

} // namespace ui
