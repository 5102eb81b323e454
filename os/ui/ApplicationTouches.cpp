// Touch dispatch: the host's touches go to the view that the frontmost window's
// hit test finds where each touch begins, and stay with that view until the
// touch ends. The gesture recognizers of that view and of the views above it
// see each phase first; one that recognises its gesture takes the touch from
// the view.

#include "os/ui/Application.h"

#include "os/ui/GestureRecognizer.h"
#include "os/ui/View.h"
#include "os/ui/Window.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// The frontmost shown window that has a view under the screen point, with that
// view and the point in the window's coordinates.
struct Hit {
    std::shared_ptr<Window> window;
    std::shared_ptr<View> view;
    Point locationInWindow;
};

Hit hitTestWindows(const std::vector<std::shared_ptr<Window>>& windows, Point screenLocation, const Event& event)
{
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        const std::shared_ptr<Window>& window = *it;
        if (!window || window->isHidden() || !window->frame().containsPoint(screenLocation))
            continue;
        const Point location = window->convertFromSuperview(screenLocation);
        if (View* view = window->hitTest(location, &event)) {
            // Views are owned by shared pointers; one that is not cannot be
            // kept safely for the touch's later phases.
            if (std::shared_ptr<View> owned = view->weak_from_this().lock())
                return {window, std::move(owned), location};
        }
    }
    return {};
}

void deliver(View& view, TouchPhase phase, const TouchSet& touches, const Event& event)
{
    switch (phase) {
    case TouchPhase::Began:
        view.touchesBegan(touches, &event);
        return;
    case TouchPhase::Moved:
        view.touchesMoved(touches, &event);
        return;
    case TouchPhase::Ended:
        view.touchesEnded(touches, &event);
        return;
    case TouchPhase::Cancelled:
        view.touchesCancelled(touches, &event);
        return;
    case TouchPhase::Stationary:
        return;
    }
}

// The enabled recognizers of the view and of every view above it, the
// view's own first.
std::vector<std::shared_ptr<GestureRecognizer>> recognizersFor(const View& view)
{
    std::vector<std::shared_ptr<GestureRecognizer>> found;
    for (const View* v = &view; v; v = v->superview()) {
        for (const std::shared_ptr<GestureRecognizer>& recognizer : v->gestureRecognizers()) {
            if (recognizer->isEnabled())
                found.push_back(recognizer);
        }
    }
    return found;
}

} // namespace

void Application::deliverTracked(TouchTrack& track, TouchPhase phase, const Event& event)
{
    bool recognized = false;
    // Only one recognizer acts on a touch: once one has recognised its
    // gesture (in an earlier phase, a long press even between phases, or
    // earlier in this one) the others fail. One that cannot prevent others
    // acts beside them and takes the touch from none.
    bool taken = std::any_of(track.recognizers.begin(), track.recognizers.end(), [&](const auto& recognizer) {
        return recognizer->canPreventOtherRecognizers() && recognizer->hasRecognizedTouch(track.touch);
    });
    for (const std::shared_ptr<GestureRecognizer>& recognizer : track.recognizers) {
        if (taken && !recognizer->hasRecognizedTouch(track.touch))
            recognizer->yieldToOther();
        if (recognizer->handleTouch(track.touch, phase)) {
            taken = taken || recognizer->canPreventOtherRecognizers();
            recognized = recognized || recognizer->cancelsTouchesInView();
        }
    }
    if (taken) {
        for (const std::shared_ptr<GestureRecognizer>& recognizer : track.recognizers) {
            if (!recognizer->hasRecognizedTouch(track.touch))
                recognizer->yieldToOther();
        }
    }
    std::shared_ptr<View> view = track.touch->view();
    if (track.takenFromView || !view)
        return;
    if (recognized) {
        // The gesture takes the touch: its view hears it cancelled, once.
        track.takenFromView = true;
        if (phase != TouchPhase::Began)
            deliver(*view, TouchPhase::Cancelled, {track.touch}, event);
        return;
    }
    deliver(*view, phase, {track.touch}, event);
}

// The touches in progress live only on the main thread, so they are not under
// the application's lock (which windows() takes).

// The event goes through the touch's window when it still has one, so the
// window event observer sees it; straight to the views otherwise.
void Application::deliverThroughWindow(TouchTrack& track, TouchPhase phase, const Event& event)
{
    if (const std::shared_ptr<Window> window = track.touch->window())
        window->sendEvent(event, [&] { deliverTracked(track, phase, event); });
    else
        deliverTracked(track, phase, event);
}

void Application::sendTouch(int64_t id, TouchPhase phase, Point screenLocation, double timestamp, TouchMark mark,
    const std::shared_ptr<Window>& target)
{
    if (phase == TouchPhase::Stationary || !std::isfinite(screenLocation.x) || !std::isfinite(screenLocation.y))
        return;

    if (phase == TouchPhase::Began) {
        // A touch that begins again without having ended lost its end on the
        // way; its view hears it cancelled, so it never waits for it.
        if (auto stale = m_touches.find(id); stale != m_touches.end()) {
            const std::shared_ptr<Touch> old = stale->second.touch;
            const Point last = old->locationInView(nullptr);
            sendTouch(id, TouchPhase::Cancelled, old->window() ? old->window()->convertToSuperview(last) : last,
                timestamp);
        }
        Event probe {timestamp, {}};
        Hit hit = hitTestWindows(target ? std::vector<std::shared_ptr<Window>> { target } : windows(), screenLocation, probe);
        if (!hit.view)
            return;
        // A view that takes one touch at a time ignores the others while it
        // tracks one.
        if (!hit.view->isMultipleTouchEnabled()) {
            for (const auto& [otherId, other] : m_touches) {
                if (other.touch->view() == hit.view)
                    return;
            }
        }
        auto touch = std::make_shared<Touch>(hit.window, hit.locationInWindow, timestamp);
        touch->setView(hit.view);
        touch->setIsSimulatedTouch(mark == TouchMark::Simulated);
        m_touches[id] = TouchTrack {touch, recognizersFor(*hit.view), false};
        Event event {timestamp, {}};
        for (const auto& [touchId, inProgress] : m_touches)
            event.allTouches.push_back(inProgress.touch);
        // A copy: a handler may end this touch.
        TouchTrack track = m_touches[id];
        deliverThroughWindow(track, phase, event);
        if (auto again = m_touches.find(id); again != m_touches.end() && again->second.touch == touch)
            again->second.takenFromView = track.takenFromView;
        return;
    }

    auto found = m_touches.find(id);
    if (found == m_touches.end())
        return;
    // Kept for the whole delivery: a handler may end other touches or cancel
    // them all.
    TouchTrack track = found->second;
    const std::shared_ptr<Touch>& touch = track.touch;
    const std::shared_ptr<Window> window = touch->window();
    const Point location = window ? window->convertFromSuperview(screenLocation) : screenLocation;
    touch->update(phase, location, timestamp);
    Event event {timestamp, {}};
    for (const auto& [touchId, inProgress] : m_touches)
        event.allTouches.push_back(inProgress.touch);
    const bool ends = phase == TouchPhase::Ended || phase == TouchPhase::Cancelled;
    if (ends)
        m_touches.erase(found);
    if (!touch->view() && track.recognizers.empty()) {
        if (!ends)
            m_touches.erase(id); // Its view is gone; nobody listens to the rest.
        return;
    }
    deliverThroughWindow(track, phase, event);
    if (auto again = m_touches.find(id); !ends && again != m_touches.end() && again->second.touch == touch)
        again->second.takenFromView = track.takenFromView;
}

void Application::cancelAllTouches()
{
    // Taken out first, so that touches a handler begins meanwhile are new ones
    // and are not cancelled with these.
    std::map<int64_t, TouchTrack> cancelled;
    cancelled.swap(m_touches);
    Event event;
    for (const auto& [id, track] : cancelled) {
        event.allTouches.push_back(track.touch);
        event.timestamp = std::max(event.timestamp, track.touch->timestamp());
    }
    for (auto& [id, track] : cancelled) {
        const std::shared_ptr<Touch>& touch = track.touch;
        touch->update(TouchPhase::Cancelled, touch->locationInView(nullptr), touch->timestamp());
        deliverThroughWindow(track, TouchPhase::Cancelled, event);
    }
}

} // namespace ui
