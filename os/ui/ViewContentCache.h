#pragma once

#include <cairo.h>

#include <cstddef>

namespace ui {

class View;
struct Rect;

// Keeps the pictures views draw themselves (View::draw: text laid out,
// images scaled), so that a view whose content did not change is shown from
// its kept picture instead of being drawn again, as the platform's layers
// keep their contents between frames.
//
// A picture is kept only for views whose drawing follows nothing but their
// own state, every change of which marks them as needing display: labels,
// buttons and image views showing a still image. It is shown again only
// while everything it was drawn from still holds: the view was not marked
// as needing display since, its bounds and tint colour are the same, and it
// lands on the same device pixels
// at the same scale (the same linear transform and the same fraction of a
// pixel), so the kept pixels are the ones drawing afresh would give.
// Anything else (a view turned, scaled or moved by part of a pixel) draws
// afresh; a view that settles at a new placement keeps a new picture there.
// What lies around the content (background, border, clip, subviews) is
// drawn by the renderer as before.
//
// Main thread, like all drawing of the view layer.
class ViewContentCache {
public:
    // Draws view.draw(cr, bounds) into cr, whose user space is the view's
    // bounds coordinates, from the kept picture where it holds.
    static void drawContent(cairo_t* cr, View& view, const Rect& bounds);
    // Whether the view's content may be kept (see above).
    static bool keepsContentOf(const View& view);

    // View::setNeedsDisplay reports here: the view's kept picture, if any,
    // no longer holds.
    static void viewNeedsDisplay(const View& view);
    // A view going away drops its picture.
    static void forgetView(const View& view);

    // On by default. Off, every view's content is drawn afresh; the pictures
    // kept stay (still marked stale by changes) until turned on again or
    // cleared. Tests compare both.
    static void setEnabled(bool enabled);
    static bool isEnabled();
    // Drops every kept picture.
    static void clear();
    // How many views have a picture kept.
    static size_t keptCount();
};

} // namespace ui
