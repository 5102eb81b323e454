#pragma once

#include <functional>

namespace ui {

class View;

enum class AnimationCurve { Linear, EaseInOut };

// Animates changes to views over time on the main run loop's clock (so a
// test with a manual clock completes them deterministically), in the manner
// of the platform's block animations: `changes` runs at once, and every
// frame and alpha it sets on a view is recorded instead of applied; the view
// then moves from its old value to the new one over `duration` seconds in
// steps of about 1/60 s (the view reports each step's value, and the new
// value once done). A new animation of the same property of a view, or a
// plain set outside an animation, takes over from the current value and ends
// the older one for that property. A duration of 0 or less applies at once.
// `completion` (optional) runs on the main run loop once all steps are done,
// with true, or with false when every property was taken over. Main thread.
void animate(double duration, const std::function<void()>& changes,
    std::function<void(bool finished)> completion = {}, AnimationCurve curve = AnimationCurve::EaseInOut);

} // namespace ui
