#pragma once

#include "os/ui/Geometry.h"
#include "os/ui/Surface.h"

#include <cairo.h>

#include <cstdint>

namespace ui {

class View;

// The picture under every window while the screen is drawn (the game's
// frame): `rgba` of width × height pixels stretched over `points`, the
// screen's size. Without pixels (`rgba` null) nothing lies under the windows.
struct ScreenUnderlay {
    const uint8_t* rgba = nullptr;
    int width = 0;
    int height = 0;
    AlphaFormat format = AlphaFormat::Straight;
    Size points;
};

// Marks a pass that draws the application's windows as the screen shows
// them: while it lasts, what lies under a blurring view also takes in the
// windows below the view's own and the underlay. Outside one (a window's or
// a view's snapshot) only the view's own tree counts. The underlay's pixels
// must outlive the scope. Main thread; scopes do not nest.
class ScreenPassScope {
public:
    explicit ScreenPassScope(const ScreenUnderlay& underlay);
    ~ScreenPassScope();
    ScreenPassScope(const ScreenPassScope&) = delete;
    ScreenPassScope& operator=(const ScreenPassScope&) = delete;

    // Whether a blurring view drew what lies under it during this pass: the
    // picture then follows the underlay and the windows below, and cannot be
    // shown again over another underlay.
    bool tookInUnderlay() const;
};

// Paints, within cr's clip, a blurred picture of everything drawn before
// `view` underneath it: cr's user space is the view's bounds coordinates, as
// in View::draw. `radius` (points) is the blur's Gaussian standard deviation.
// OPTIMIZATION: the picture is drawn at a reduced size and blurred with three
// box passes each way, which together approach the Gaussian.
// Answers false, painting nothing, for a radius that is not positive or
// while a backdrop is being drawn: a blurring view under another shows its
// tint alone there. Main thread.
bool paintBlurredBackdrop(cairo_t* cr, View& view, double radius);

// Blurs premultiplied ARGB32 pixels in place with three box passes each way
// of the radius that best approaches a Gaussian of standard deviation
// `sigma` (pixels); the edges repeat their outermost pixels.
void blurPixels(uint8_t* data, int width, int height, int stride, double sigma);

} // namespace ui
