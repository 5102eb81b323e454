#pragma once

#include "os/ui/Geometry.h"

namespace ui {

// The screen turned to `size` points with those safe-area insets (the host
// calls this when it turns its screen). In order: the root controller of
// every shown window, and the controllers those present, hear
// viewWillTransitionToSize with the size their window is about to have (the
// new screen size for a window that covered the whole screen, its own size
// otherwise) while their views still have the old one; the main screen takes
// the new bounds and insets; the status bar's orientation follows (portrait
// when the screen is taller than wide, landscape right otherwise); and every
// shown window that covered the whole screen is made to cover it again, so
// its root view is laid out at the new size. Main thread.
void rotateInterface(Size size, const EdgeInsets& safeArea);

} // namespace ui
