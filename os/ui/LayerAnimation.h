#pragma once

#include "os/ui/AffineTransform.h"
#include "os/ui/Animation.h"

#include <optional>
#include <string>
#include <vector>

namespace ui {

class View;

// The property a layer animation turns: the view's turn about its vertical
// centre line, in radians.
inline constexpr const char* kLayerKeyPathRotationY = "transform.rotation.y";

// A repeat count from this value up (the largest float, or infinity) plays
// the animation until it is removed.
inline constexpr double kLayerAnimationRepeatForever = 3.4028234663852886e38;

// A property animation attached to a view's layer under a key, in the manner
// of the platform's basic animations: it plays from `fromValue` to `toValue`
// over `duration` seconds along the timing curve, back again when it
// autoreverses, `repeatCount` times, on the main run loop's clock. It changes
// only what the view shows (its presentation), never the view's own
// properties, and it is gone once it played its last repeat or is removed.
struct BasicAnimation {
    std::string keyPath = kLayerKeyPathRotationY;
    // Where each play starts; none starts from the view's own value (views
    // here have no turn of their own, so 0).
    std::optional<double> fromValue;
    double toValue = 0;
    double duration = 0.25;
    bool autoreverses = false;
    // Each repeat starts where the previous one ended instead of at the start
    // value; an autoreversing play ends where it started, so it adds nothing.
    bool cumulative = false;
    AnimationCurve timingFunction = AnimationCurve::Linear;
    // Plays (a forward run, with its way back when autoreversing); values
    // of 0 or less play once.
    double repeatCount = 1;
};

// Attaches the animation to the view under the key, replacing one under the
// same key; it starts now. Refused (false) for a key path the layer does not
// animate, an empty key or a duration that is not a positive finite number.
// Main thread.
bool addLayerAnimation(View& view, const BasicAnimation& animation, const std::string& key);
// Removes the animation under the key, or every one; the view shows its own
// values again at once. Nothing when there is none. Main thread.
void removeLayerAnimation(View& view, const std::string& key);
void removeAllLayerAnimations(View& view);
// The keys of the animations the view runs now, in the order added.
std::vector<std::string> layerAnimationKeys(const View& view);
bool hasLayerAnimation(const View& view, const std::string& key);

// The view's turn about its vertical centre line as it shows now.
double presentationRotationY(const View& view);
// For the renderer: the view's transform with the turn it shows now, seen
// flat (the width shrinks by the cosine of the turn; at a half turn the view
// shows its back, mirrored).
AffineTransform presentationTransform(const View& view);

} // namespace ui
