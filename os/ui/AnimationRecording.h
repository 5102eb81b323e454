#pragma once

#include "os/ui/AffineTransform.h"
#include "os/ui/Color.h"
#include "os/ui/Geometry.h"

namespace ui {

class View;

// The hooks between View's animatable setters and the animations of
// Animation.h. View's animatable setters (frame, alpha, centre, transform, background
// colour) call them with the checked
// value before applying it:
// - while animate's changes run, the value is recorded for the view and true
//   is returned: the caller applies nothing now;
// - otherwise a running animation of that property of the view ends (taken
//   over by the plain set) and false is returned: the caller applies the value.
// The animation's own steps pass through as plain sets of their values.
// Main thread.
namespace animation_hooks {

[[nodiscard]] bool willSetFrame(View& view, const Rect& frame);
[[nodiscard]] bool willSetAlpha(View& view, double alpha);
[[nodiscard]] bool willSetCenter(View& view, Point center);
[[nodiscard]] bool willSetTransform(View& view, const AffineTransform& transform);
[[nodiscard]] bool willSetBackgroundColor(View& view, const Color& color);

} // namespace animation_hooks

} // namespace ui
