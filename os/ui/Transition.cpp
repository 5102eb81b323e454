#include "os/ui/Transition.h"

#include "os/foundation/Clock.h"
#include "os/foundation/RunLoop.h"
#include "os/ui/CairoHandles.h"
#include "os/ui/ScreenChanges.h"
#include "os/ui/Surface.h"
#include "os/ui/View.h"
#include "os/ui/ViewRenderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <numbers>

namespace ui {

namespace {

// A transition under way on one view.
struct Running {
    uint64_t id = 0;
    std::weak_ptr<View> view;
    Transition transition;
    // The view's picture when the transition began, at `scale` pixels per
    // point.
    std::shared_ptr<Surface> old;
    double scale = 1;
    std::chrono::steady_clock::time_point start;
    std::function<void(bool)> completion;
    std::shared_ptr<foundation::Timer> timer;
};

// By view address; the weak reference tells a live view from a new one at
// the address of one that went away.
std::map<const View*, Running>& runningTransitions()
{
    static std::map<const View*, Running> running;
    return running;
}

Running* runningOn(const View& view)
{
    auto& running = runningTransitions();
    if (running.empty())
        return nullptr;
    const auto found = running.find(&view);
    if (found == running.end() || found->second.view.lock().get() != &view)
        return nullptr;
    return &found->second;
}

void postCompletion(std::function<void(bool)> completion, bool finished)
{
    if (completion)
        foundation::RunLoop::main().post([completion = std::move(completion), finished] { completion(finished); });
}

// Ends the transition of that id, if it still runs.
void finish(uint64_t id)
{
    auto& running = runningTransitions();
    for (auto it = running.begin(); it != running.end(); ++it) {
        if (it->second.id != id)
            continue;
        std::function<void(bool)> completion = std::move(it->second.completion);
        running.erase(it);
        // The view shows its live content alone from now on.
        ScreenChanges::shared().markChanged();
        if (completion)
            completion(true);
        return;
    }
}

// The view's picture as a surface of its bounds, with a transition running
// on it drawn as it shows now when `current` is set.
std::shared_ptr<Surface> picture(View& view, double scale, bool current)
{
    const Rect bounds = view.bounds();
    auto surface = std::make_shared<Surface>(std::max(1, static_cast<int>(std::ceil(bounds.width() * scale))),
        std::max(1, static_cast<int>(std::ceil(bounds.height() * scale))));
    if (!surface->isValid())
        return nullptr;
    CairoPtr cr = surface->createContext();
    cairo_scale(cr.get(), scale, scale);
    cairo_translate(cr.get(), -bounds.minX(), -bounds.minY());
    if (!current || !drawRunningTransition(cr.get(), view))
        ViewRenderer::drawLayers(cr.get(), view);
    return surface;
}

// Paints a picture of the view over its bounds, moved by dx points.
void paintPicture(cairo_t* cr, const Surface& surface, const Rect& bounds, double scale, double dx, double alpha)
{
    CairoStateScope state(cr);
    cairo_translate(cr, bounds.minX() + dx, bounds.minY());
    cairo_scale(cr, 1 / scale, 1 / scale);
    cairo_set_source_surface(cr, surface.cairoSurface(), 0, 0);
    cairo_paint_with_alpha(cr, alpha);
}

// Paints a picture turned by `angle` (radians, between -π/2 and π/2) about
// the vertical centre line, seen in perspective: in thin vertical strips,
// each moved and scaled as its distance from the viewer asks. `side` is 1
// when the right edge comes toward the viewer for a positive angle, -1 when
// the left one does.
void paintTurned(cairo_t* cr, const Surface& surface, const Rect& bounds, double scale, double angle, double side)
{
    constexpr int kStrips = 48;
    // Seams between strips would show as hairlines; each strip reaches a
    // little into the next.
    constexpr double kOverlap = 0.6;
    const double width = bounds.width();
    const double eye = std::max(500.0, 2 * width);
    const double cx = bounds.midX();
    const double cy = bounds.midY();
    const auto depthScale = [&](double x) { return eye / (eye - side * x * std::sin(angle)); };
    const auto projected = [&](double x) { return x * std::cos(angle) * depthScale(x); };
    for (int i = 0; i < kStrips; ++i) {
        const double x0 = -width / 2 + width * i / kStrips;
        const double x1 = x0 + width / kStrips;
        const double px0 = projected(x0);
        const double px1 = projected(x1);
        if (px1 - px0 < 1e-3)
            continue;
        CairoStateScope state(cr);
        cairo_translate(cr, cx + px0, cy);
        cairo_scale(cr, (px1 - px0) / (x1 - x0), depthScale((x0 + x1) / 2));
        cairo_translate(cr, -(cx + x0), -cy);
        cairo_rectangle(cr, cx + x0, bounds.minY(), x1 - x0 + kOverlap, bounds.height());
        cairo_clip(cr);
        paintPicture(cr, surface, bounds, scale, 0, 1);
    }
}

void drawPush(cairo_t* cr, View& view, const Running& running, double p)
{
    const Rect bounds = view.bounds();
    const double width = bounds.width();
    // From the right the pictures travel left; from the left, right.
    const double direction = running.transition.from == TransitionEdge::FromRight ? -1 : 1;
    paintPicture(cr, *running.old, bounds, running.scale, direction * p * width, 1);
    CairoStateScope state(cr);
    cairo_translate(cr, -direction * (1 - p) * width, 0);
    ViewRenderer::drawLayers(cr, view);
}

void drawBlend(cairo_t* cr, View& view, const Running& running, double p)
{
    // Old × (1 − p) + new × p: the two added, each at its share.
    cairo_push_group(cr);
    paintPicture(cr, *running.old, view.bounds(), running.scale, 0, 1 - p);
    cairo_push_group(cr);
    ViewRenderer::drawLayers(cr, view);
    cairo_pop_group_to_source(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_ADD);
    cairo_paint_with_alpha(cr, p);
    cairo_pop_group_to_source(cr);
    cairo_paint(cr);
}

void drawFlip(cairo_t* cr, View& view, const Running& running, double p)
{
    const double side = running.transition.from == TransitionEdge::FromRight ? 1 : -1;
    const double angle = std::numbers::pi * p;
    if (angle < std::numbers::pi / 2) {
        paintTurned(cr, *running.old, view.bounds(), running.scale, angle, side);
        return;
    }
    // The new picture is the back of the card: it turns in from edge-on.
    if (std::shared_ptr<Surface> current = picture(view, running.scale, false))
        paintTurned(cr, *current, view.bounds(), running.scale, angle - std::numbers::pi, side);
}

} // namespace

void beginTransition(View& view, const Transition& transition, std::function<void(bool finished)> completion)
{
    auto& running = runningTransitions();
    std::function<void(bool)> replaced;
    std::shared_ptr<Surface> old;
    const double scale = view.contentScaleFactor();
    const bool owned = !view.weak_from_this().expired();
    if (owned && transition.duration > 0 && std::isfinite(transition.duration)) {
        view.layoutIfNeeded();
        old = picture(view, scale, true);
    }
    if (Running* previous = runningOn(view)) {
        replaced = std::move(previous->completion);
        if (previous->timer)
            previous->timer->invalidate();
    }
    running.erase(&view);
    postCompletion(std::move(replaced), false);
    if (!old) {
        postCompletion(std::move(completion), true);
        return;
    }

    static uint64_t nextId = 0;
    const uint64_t id = ++nextId;
    Running entry { id, view.weak_from_this(), transition, std::move(old), scale, foundation::clock().now(),
        std::move(completion), nullptr };
    const auto duration = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::duration<double>(transition.duration));
    entry.timer = foundation::RunLoop::main().scheduleTimer(
        duration, foundation::TimerRepeat::Once, [id](foundation::Timer&) { finish(id); });
    running[&view] = std::move(entry);
}

void transitionWithView(View& view, const Transition& transition, const std::function<void()>& changes,
    std::function<void(bool finished)> completion)
{
    beginTransition(view, transition, std::move(completion));
    if (changes)
        changes();
}

bool hasRunningTransition(const View& view)
{
    return runningOn(view) != nullptr;
}

bool hasRunningTransitions()
{
    const auto& running = runningTransitions();
    return std::any_of(running.begin(), running.end(), [](const auto& entry) { return !entry.second.view.expired(); });
}

bool drawRunningTransition(cairo_t* cr, View& view)
{
    const Running* running = runningOn(view);
    if (!running)
        return false;
    const double elapsed = std::chrono::duration<double>(foundation::clock().now() - running->start).count();
    const double t = std::clamp(elapsed / running->transition.duration, 0.0, 1.0);
    if (t >= 1)
        return false;
    const double p = curveProgress(running->transition.curve, t);
    CairoStateScope state(cr);
    if (view.clipsToBounds()) {
        const Rect bounds = view.bounds();
        cairo_rectangle(cr, bounds.minX(), bounds.minY(), bounds.width(), bounds.height());
        cairo_clip(cr);
    }
    switch (running->transition.type) {
    case TransitionType::Push:
        drawPush(cr, view, *running, p);
        break;
    case TransitionType::Flip:
        drawFlip(cr, view, *running, p);
        break;
    case TransitionType::Fade:
    case TransitionType::CrossDissolve:
        drawBlend(cr, view, *running, p);
        break;
    }
    return true;
}

} // namespace ui
