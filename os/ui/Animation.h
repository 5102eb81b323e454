#pragma once

#include <functional>
#include <optional>

namespace ui {

class View;

enum class AnimationCurve { Linear, EaseInOut, EaseOut };

// A damped spring: a ratio below 1 overshoots and settles, 1 or more comes
// to rest without overshooting. The initial velocity is in whole distances
// per second (1 covers the whole change in a second at the start). The
// spring's motion is scaled in time so that it ends exactly at the duration.
struct SpringParameters {
    double dampingRatio = 1;
    double initialVelocity = 0;
};

struct AnimationOptions {
    // Seconds before the change starts; the view keeps its old value until
    // then.
    double delay = 0;
    AnimationCurve curve = AnimationCurve::EaseInOut;
    // When set, the change follows the spring instead of the curve.
    std::optional<SpringParameters> spring;
};

// Animates changes to views over time on the main run loop's clock (so a
// test with a manual clock completes them deterministically), in the manner
// of the platform's block animations: `changes` runs at once, and every
// frame, alpha, centre, transform and background colour it sets on a view is
// recorded instead of applied; the view
// then moves from its old value to the new one over `duration` seconds in
// steps of about 1/60 s (the view reports each step's value, and the new
// value once done). A new animation of the same property of a view, or a
// plain set outside an animation, takes over from the current value and ends
// the older one for that property. A duration of 0 or less applies at once.
// `completion` (optional) runs on the main run loop once all steps are done,
// with true, or with false when every property was taken over; it runs
// once. Main thread.
void animate(double duration, const std::function<void()>& changes,
    std::function<void(bool finished)> completion = {}, AnimationCurve curve = AnimationCurve::EaseInOut);
// The same with a delay and, optionally, a spring. With no duration and no
// delay the changes apply at once.
void animate(double duration, const AnimationOptions& options, const std::function<void()>& changes,
    std::function<void(bool finished)> completion = {});

// Whether any animation started by animate is still moving a view (or
// waiting out its delay). Main thread.
bool hasRunningAnimations();

// The share of the change the curve has made at the share t of the duration,
// both limited to 0..1. The ease-in-out curve is the cubic Bézier through
// (0, 0), (0.42, 0), (0.58, 1) and (1, 1); the ease-out curve starts at full
// speed, through (0, 0), (0, 0), (0.58, 1) and (1, 1).
double curveProgress(AnimationCurve curve, double t);

// The share of the change a spring has made at the share t (0..1) of the
// duration: 0 at 0 and exactly 1 at 1. Here the initial velocity is in
// distances per duration, and limited to ±100.
double springProgress(const SpringParameters& spring, double t);

} // namespace ui
