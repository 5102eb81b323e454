/*
 * Plays timed turns on views without touching the views' own properties. Attached animations sit
 * in one process-wide map, and their values are computed from the clock when a presentation
 * function asks for them; the timer only requests redraws and clears out what has finished.
 * addLayerAnimation fills the map and starts the timer, and stepLayerAnimations stops it once the
 * map is empty. Map and timer are shared without a lock, so calls belong on the main thread.
 */
#include "os/ui/LayerAnimation.h"

#include "os/foundation/Clock.h"
#include "os/foundation/RunLoop.h"
#include "os/ui/ScreenChanges.h"
#include "os/ui/View.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>

namespace ui {

namespace {

// About 60 ticks a second. A late tick delays a redraw but does not slow an animation, because
// values follow the elapsed time and not the number of ticks.
constexpr std::chrono::nanoseconds kLayerAnimationStep {16'666'667};

struct AttachedLayerAnimation {
    std::string key;
    BasicAnimation animation;
    std::chrono::steady_clock::time_point start;
};

struct LayerAnimations {
    std::weak_ptr<const View> view;
    std::vector<AttachedLayerAnimation> list;
};

// By view address; the weak reference tells a live view from a new one at
// the address of one that went away.
std::map<const View*, LayerAnimations>& attachedLayerAnimations()
{
    static std::map<const View*, LayerAnimations> attached;
    return attached;
}

// Set while ticks are scheduled and null otherwise, so addLayerAnimation can tell from it whether
// a timer has to be started.
std::shared_ptr<foundation::Timer>& layerAnimationTimer()
{
    static std::shared_ptr<foundation::Timer> timer;
    return timer;
}

// The negated comparison also makes a NaN repeat count endless, since comparing with NaN is false.
bool repeatsForever(const BasicAnimation& animation)
{
    return !(animation.repeatCount < kLayerAnimationRepeatForever);
}

double playLength(const BasicAnimation& animation)
{
    return animation.autoreverses ? 2 * animation.duration : animation.duration;
}

double elapsedSeconds(const AttachedLayerAnimation& attached)
{
    return std::chrono::duration<double>(foundation::clock().now() - attached.start).count();
}

// A fractional count ends part-way through a play: 2.5 repeats of a 2-second play end after 5
// seconds. Counts below 1 are raised to 1.
bool hasEnded(const AttachedLayerAnimation& attached)
{
    const BasicAnimation& animation = attached.animation;
    if (repeatsForever(animation))
        return false;
    return elapsedSeconds(attached) >= playLength(animation) * std::max(1.0, animation.repeatCount);
}

// Splits the elapsed time into whole plays and a share of the current one. From 0 to 3 over 2
// seconds, cumulative and linear, 5 seconds in: 2 plays are done, the share is 0.5, the offset is
// 6 and the value 7.5. Divides by the duration, which addLayerAnimation has checked to be above 0.
double valueAt(const AttachedLayerAnimation& attached)
{
    const BasicAnimation& animation = attached.animation;
    const double from = animation.fromValue.value_or(0);
    const double change = animation.toValue - from;
    const double play = playLength(animation);
    const double elapsed = std::max(0.0, elapsedSeconds(attached));
    const double repeat = std::floor(elapsed / play);
    const double inPlay = elapsed - repeat * play;
    double share = inPlay / animation.duration;
    // An autoreversing play lasts two durations, so the share runs from 0 to 2; 1.5 on the way
    // back becomes 0.5.
    if (share > 1)
        share = 2 - share; // on the way back
    const double offset = animation.cumulative && !animation.autoreverses ? repeat * change : 0;
    return from + offset + change * curveProgress(animation.timingFunction, share);
}

// Null also when the entry belongs to an earlier view at the same address. The pointer leads into
// the map, so it must not be kept past the current call: a later tick may erase the entry.
LayerAnimations* animationsOf(const View& view)
{
    auto& attached = attachedLayerAnimations();
    const auto found = attached.find(&view);
    if (found == attached.end() || found->second.view.lock().get() != &view)
        return nullptr;
    return &found->second;
}

// Drops the animations that ended or whose view went away, asks for a new
// picture while any runs, and stops the ticks when none is left.
void stepLayerAnimations()
{
    auto& attached = attachedLayerAnimations();
    for (auto it = attached.begin(); it != attached.end();) {
        std::erase_if(it->second.list, hasEnded);
        if (it->second.view.expired() || it->second.list.empty())
            it = attached.erase(it);
        else
            ++it;
    }
    // Marked even when the last animation was dropped just above, so that one more picture shows
    // the view without it.
    ScreenChanges::shared().markChanged();
    if (attached.empty() && layerAnimationTimer()) {
        layerAnimationTimer()->invalidate();
        layerAnimationTimer().reset();
    }
}

} // namespace

bool addLayerAnimation(View& view, const BasicAnimation& animation, const std::string& key)
{
    if (key.empty() || animation.keyPath != kLayerKeyPathRotationY || !std::isfinite(animation.duration)
        || animation.duration <= 0)
        return false;
    // The lookup creates an empty entry for a new view. Its weak reference is null and fails the
    // next check, so a new view and a reused address are set up the same way, without inheriting
    // old animations. The view must already be owned by a shared_ptr, or weak_from_this() yields
    // nothing to find it by.
    auto& entry = attachedLayerAnimations()[&view];
    if (entry.view.lock().get() != &view)
        entry = LayerAnimations { view.weak_from_this(), {} };
    // A replaced animation moves to the end of the list, so it becomes the one that
    // presentationRotationY prefers.
    std::erase_if(entry.list, [&](const AttachedLayerAnimation& attached) { return attached.key == key; });
    entry.list.push_back({ key, animation, foundation::clock().now() });
    ScreenChanges::shared().markChanged();
    if (!layerAnimationTimer()) {
        layerAnimationTimer() = foundation::RunLoop::main().scheduleTimer(kLayerAnimationStep,
            foundation::TimerRepeat::Repeating, [](foundation::Timer&) { stepLayerAnimations(); });
    }
    return true;
}

void removeLayerAnimation(View& view, const std::string& key)
{
    if (LayerAnimations* animations = animationsOf(view)) {
        // An emptied list stays in the map until the next tick, which erases the entry and, if it
        // was the last, stops the timer.
        std::erase_if(animations->list, [&](const AttachedLayerAnimation& attached) { return attached.key == key; });
        ScreenChanges::shared().markChanged();
    }
}

void removeAllLayerAnimations(View& view)
{
    if (LayerAnimations* animations = animationsOf(view)) {
        animations->list.clear();
        ScreenChanges::shared().markChanged();
    }
}

std::vector<std::string> layerAnimationKeys(const View& view)
{
    std::vector<std::string> keys;
    if (const LayerAnimations* animations = animationsOf(view)) {
        for (const auto& attached : animations->list) {
            // An ended animation remains listed until the next tick, so it is filtered out here.
            if (!hasEnded(attached))
                keys.push_back(attached.key);
        }
    }
    return keys;
}

bool hasLayerAnimation(const View& view, const std::string& key)
{
    const auto keys = layerAnimationKeys(view);
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

double presentationRotationY(const View& view)
{
    const LayerAnimations* animations = animationsOf(view);
    if (!animations)
        return 0;
    // The last one added wins, as a later animation of a property covers an
    // earlier one.
    for (auto it = animations->list.rbegin(); it != animations->list.rend(); ++it) {
        if (!hasEnded(*it))
            return valueAt(*it);
    }
    return 0;
}

AffineTransform presentationTransform(const View& view)
{
    const double turn = presentationRotationY(view);
    if (turn == 0)
        return view.transform();
    // A turn of a third of pi halves the width, as its cosine is 0.5.
    return AffineTransform::scale(std::cos(turn), 1).concatenating(view.transform());
}

} // namespace ui
