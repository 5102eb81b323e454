#pragma once

#include "os/ui/Color.h"
#include "os/ui/Geometry.h"
#include "os/ui/Image.h"

#include <cairo.h>

namespace ui {

// Draws image stretched over target in cr's user space, smoothly filtered,
// its edge pixels repeated to the target's edges. A template image
// (ImageRenderingMode::AlwaysTemplate) paints tint through its alpha, so only
// its shape shows; any other image draws its own colours and ignores tint. A
// resizable image is drawn in nine parts: its cap insets keep their size in
// points and only the parts between them stretch.
// An empty target or image draws nothing. Main thread.
void drawImage(cairo_t* cr, const Image& image, const Rect& target, const Color& tint);

} // namespace ui
