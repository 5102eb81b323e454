#pragma once

#include "os/ui/Animation.h"

#include <cairo.h>

#include <functional>

namespace ui {

class View;

// How a transition replaces a view's old picture with its new one.
enum class TransitionType {
    // The new picture slides in from the given side and pushes the old one
    // out the other side.
    Push,
    // The view turns about its vertical centre line: the old picture turns
    // away edge-on, then the new one turns in from the back, in perspective.
    Flip,
    // The old picture fades out as the new one fades in (a layer's fade).
    Fade,
    // The same blend as Fade, as a view transition names it.
    CrossDissolve,
};

// The side a push comes in from, or the side of a flip that turns toward the
// viewer.
enum class TransitionEdge { FromRight, FromLeft };

struct Transition {
    TransitionType type = TransitionType::Fade;
    TransitionEdge from = TransitionEdge::FromRight;
    // Seconds on the main run loop's clock.
    double duration = 0.25;
    AnimationCurve curve = AnimationCurve::Linear;
};

// Starts a transition on the view: what the view shows now (its own
// picture with its subviews, not its transform or alpha) is kept as a
// snapshot, so the caller may change the view's content at once; for the
// duration the view then draws the snapshot going and its live content
// coming as the type says, and after it only the live content. A new
// transition on a view ends the one running there (its completion gets
// false) and starts from the picture shown at that moment. The completion
// (optional) runs on the main run loop when the transition ends, with true
// when it ran its whole duration; a duration of 0 or less ends it at once.
// Main thread.
void beginTransition(View& view, const Transition& transition, std::function<void(bool finished)> completion = {});

// A view transition as one call: snapshot, the changes at once, then the
// transition over them.
void transitionWithView(View& view, const Transition& transition, const std::function<void()>& changes,
    std::function<void(bool finished)> completion = {});

// Whether a transition is running on the view.
bool hasRunningTransition(const View& view);
// Whether a transition is running on any view still alive.
bool hasRunningTransitions();

// For the renderer: when a transition runs on the view, draws its current
// picture into cr (whose user space is the view's bounds coordinates) and
// returns true; otherwise draws nothing and returns false.
bool drawRunningTransition(cairo_t* cr, View& view);

} // namespace ui
