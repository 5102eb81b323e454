/*
 * Turns the phases of one followed touch into gesture states and action calls. handleTouch is the
 * entry: it claims a touch, passes its phases to the subclass hooks and lets go of it at the end.
 * The hooks compare window positions and report through setState, which stores the state and calls
 * the action. The long press also moves on from a run loop timer, between phases, so its state can
 * change without a call to handleTouch.
 */
#include "os/ui/GestureRecognizer.h"

#include "os/foundation/RunLoop.h"
#include "os/ui/View.h"

#include <chrono>
#include <cmath>

namespace ui {

namespace {

double distance(Point a, Point b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

bool isActive(GestureRecognizerState state)
{
    return state == GestureRecognizerState::Began || state == GestureRecognizerState::Changed;
}

} // namespace

GestureRecognizer::GestureRecognizer(Action action)
    : m_action(std::move(action))
{
}

void GestureRecognizer::setEnabled(bool enabled)
{
    m_enabled = enabled;
    // Switched off in the middle of its gesture, it cancels it.
    if (!enabled && isActive(m_state))
        setState(GestureRecognizerState::Cancelled);
}

Point GestureRecognizer::locationInView(const View* view) const
{
    // The touch is held weakly; once it is gone the answer is the zero point.
    std::shared_ptr<Touch> touch = m_touch.lock();
    return touch ? touch->locationInView(view) : Point {};
}

bool GestureRecognizer::hasRecognized() const
{
    // Ended stays set after the touch is released, until the next touch begins.
    return isActive(m_state) || m_state == GestureRecognizerState::Ended;
}

bool GestureRecognizer::hasRecognizedTouch(const std::shared_ptr<Touch>& touch) const
{
    // The state outlasts its touch, so the touch itself must match too.
    return hasRecognized() && m_touch.lock() == touch;
}

void GestureRecognizer::yieldToOther()
{
    // Failing keeps the touch claimed, so later moves are ignored until its end releases it.
    if (m_state == GestureRecognizerState::Possible && !m_touch.expired())
        setState(GestureRecognizerState::Failed);
}

bool GestureRecognizer::handleTouch(const std::shared_ptr<Touch>& touch, TouchPhase phase)
{
    if (phase == TouchPhase::Began) {
        // A new touch is refused while another is still followed.
        if (!m_enabled || !m_touch.expired())
            return false;
        m_touch = touch;
        // Set directly, since starting over must not go through setState. reset() then clears the
        // previous touch's leftovers before touchBegan stores new ones.
        m_state = GestureRecognizerState::Possible;
        reset();
        touchBegan(*touch);
        return hasRecognized();
    }
    if (m_touch.lock() != touch)
        return false;
    // After a failure the hooks hear nothing more of this touch, but its end still reaches
    // finishTouch below.
    if (phase == TouchPhase::Moved && m_state != GestureRecognizerState::Failed)
        touchMoved(*touch);
    else if (phase == TouchPhase::Ended && m_state != GestureRecognizerState::Failed)
        touchEnded(*touch);
    else if (phase == TouchPhase::Cancelled && isActive(m_state))
        setState(GestureRecognizerState::Cancelled);
    // Cancelled is set here and in setEnabled only from an active gesture, so it counts as a
    // recognised one.
    const bool recognized = hasRecognized() || m_state == GestureRecognizerState::Cancelled;
    // Released after the hooks, so an action called for Ended can still ask for the touch's
    // location.
    if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled)
        finishTouch();
    return recognized;
}

void GestureRecognizer::finishTouch()
{
    m_touch.reset();
}

void GestureRecognizer::setState(GestureRecognizerState state)
{
    // Kept because Cancelled calls the action only when the gesture had begun.
    const GestureRecognizerState previous = m_state;
    // Stored before the action runs, so the action reads the new state.
    m_state = state;
    if (state == GestureRecognizerState::Failed)
        reset();
    const bool tells = state == GestureRecognizerState::Began || state == GestureRecognizerState::Changed
        || state == GestureRecognizerState::Ended
        || (state == GestureRecognizerState::Cancelled && isActive(previous));
    if (tells && m_action) {
        // The action may remove the recognizer from its view.
        Action action = m_action;
        action(*this);
    }
}

// Tap ------------------------------------------------------------------------

void TapGestureRecognizer::touchBegan(const Touch& touch)
{
    // Window coordinates keep the measured distance independent of the view's own movement.
    m_start = touch.locationInView(nullptr);
}

void TapGestureRecognizer::touchMoved(const Touch& touch)
{
    // Exactly 10 points still passes. Straying further fails for good, even if the touch comes
    // back.
    if (distance(touch.locationInView(nullptr), m_start) > kAllowableMovement)
        setState(GestureRecognizerState::Failed);
}

void TapGestureRecognizer::touchEnded(const Touch& touch)
{
    // Checked again, since the touch may lift at a place no move reported.
    if (distance(touch.locationInView(nullptr), m_start) > kAllowableMovement)
        setState(GestureRecognizerState::Failed);
    else
        setState(GestureRecognizerState::Ended);
}

// Pan ------------------------------------------------------------------------

Point PanGestureRecognizer::translationInView(const View* view) const
{
    const Point delta { m_current.x - m_origin.x, m_current.y - m_origin.y };
    if (!view || !this->view())
        return delta;
    // A translation is a difference of points, so only the scale and turn of
    // the view matter: convert both ends and subtract.
    const Point zero = view->convertPointFrom({ 0, 0 }, nullptr);
    // In a view drawn at twice its size with its left edge at 100, zero maps to -50 and a delta of
    // 30 maps to -35, so the translation is 15.
    const Point moved = view->convertPointFrom(delta, nullptr);
    return { moved.x - zero.x, moved.y - zero.y };
}

void PanGestureRecognizer::setTranslation(Point translation, const View* view)
{
    Point inWindow = translation;
    if (view) {
        const Point zero = view->convertPoint({ 0, 0 }, nullptr);
        const Point moved = view->convertPoint(translation, nullptr);
        inWindow = { moved.x - zero.x, moved.y - zero.y };
    }
    // Moves the origin so that current minus origin equals the requested translation. Setting 0
    // with the touch at 150 makes a later position of 170 read as 20.
    m_origin = { m_current.x - inWindow.x, m_current.y - inWindow.y };
}

void PanGestureRecognizer::touchBegan(const Touch& touch)
{
    m_origin = m_current = touch.locationInView(nullptr);
}

void PanGestureRecognizer::touchMoved(const Touch& touch)
{
    // Updated before the state changes, so the action sees the new translation.
    m_current = touch.locationInView(nullptr);
    if (isActive(state())) {
        setState(GestureRecognizerState::Changed);
        return;
    }
    // A move of 6 across and 8 down is exactly 10 and begins the drag. The origin stays at the
    // touch-down point, so the first translation includes this distance.
    if (distance(m_current, m_origin) < kMinimumDistance)
        return;
    if (m_shouldBegin && !m_shouldBegin({ m_current.x - m_origin.x, m_current.y - m_origin.y }))
        setState(GestureRecognizerState::Failed);
    else
        setState(GestureRecognizerState::Began);
}

void PanGestureRecognizer::touchEnded(const Touch& touch)
{
    m_current = touch.locationInView(nullptr);
    if (isActive(state()))
        setState(GestureRecognizerState::Ended);
    else
        setState(GestureRecognizerState::Failed);
}

// Long press -----------------------------------------------------------------

LongPressGestureRecognizer::~LongPressGestureRecognizer()
{
    // The timer's callback holds a bare this, so it must not outlive the recognizer.
    stopTimer();
}

void LongPressGestureRecognizer::setMinimumPressDuration(double seconds)
{
    // A refused value leaves the earlier duration in place; 0 is accepted.
    if (std::isfinite(seconds) && seconds >= 0)
        m_minimumPressDuration = seconds;
}

void LongPressGestureRecognizer::setAllowableMovement(double points)
{
    if (std::isfinite(points) && points >= 0)
        m_allowableMovement = points;
}

void LongPressGestureRecognizer::touchBegan(const Touch& touch)
{
    m_start = touch.locationInView(nullptr);
    // The timer holds the recognizer by address; it is stopped whenever the
    // press ends and when the recognizer goes away.
    const auto delay = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::duration<double>(m_minimumPressDuration));
    m_timer = foundation::RunLoop::main().scheduleTimer(
        delay, foundation::TimerRepeat::Once, [this](foundation::Timer&) { pressHeld(); });
}

void LongPressGestureRecognizer::pressHeld()
{
    // The timer has done its one run. A touch cancelled before the press began leaves the state
    // Possible but is released, so the followedTouch() check below then stops the press from
    // beginning.
    m_timer.reset();
    // One taken off its view in the meantime no longer acts.
    if (state() == GestureRecognizerState::Possible && followedTouch() && view())
        setState(GestureRecognizerState::Began);
}

void LongPressGestureRecognizer::touchMoved(const Touch& touch)
{
    // Once the press has begun, movement is no longer limited.
    if (isActive(state())) {
        setState(GestureRecognizerState::Changed);
        return;
    }
    // Failing calls reset(), which also stops the timer.
    if (distance(touch.locationInView(nullptr), m_start) > m_allowableMovement)
        setState(GestureRecognizerState::Failed);
}

void LongPressGestureRecognizer::touchEnded(const Touch&)
{
    stopTimer();
    setState(isActive(state()) ? GestureRecognizerState::Ended : GestureRecognizerState::Failed);
}

void LongPressGestureRecognizer::reset()
{
    stopTimer();
}

void LongPressGestureRecognizer::stopTimer()
{
    // Does nothing when no timer is held, so repeated calls are harmless.
    if (m_timer)
        m_timer->invalidate();
    m_timer.reset();
}

// Swipe ----------------------------------------------------------------------

void SwipeGestureRecognizer::touchBegan(const Touch& touch)
{
    m_start = touch.locationInView(nullptr);
    m_startTime = touch.timestamp();
}

void SwipeGestureRecognizer::touchMoved(const Touch& touch)
{
    judge(touch);
}

void SwipeGestureRecognizer::touchEnded(const Touch& touch)
{
    // The lift position can still complete the stroke, so it is judged before a short one is
    // failed.
    judge(touch);
    // Lifted before it went far enough.
    if (state() == GestureRecognizerState::Possible)
        setState(GestureRecognizerState::Failed);
}

void SwipeGestureRecognizer::judge(const Touch& touch)
{
    // Moves keep arriving after Ended; without this check one stroke could call the action
    // repeatedly.
    if (state() != GestureRecognizerState::Possible)
        return;
    // Time is tested before distance, so a slow stroke fails however far it went.
    if (touch.timestamp() - m_startTime > kMaximumDuration) {
        setState(GestureRecognizerState::Failed);
        return;
    }
    const Point at = touch.locationInView(nullptr);
    const double dx = at.x - m_start.x;
    const double dy = at.y - m_start.y;
    // A tie counts as horizontal.
    const bool horizontal = std::abs(dx) >= std::abs(dy);
    const double along = horizontal ? std::abs(dx) : std::abs(dy);
    const double across = horizontal ? std::abs(dy) : std::abs(dx);
    if (along < kMinimumDistance)
        return;
    // The y axis points down, so a positive dy is a downward stroke.
    const unsigned taken = horizontal ? (dx > 0 ? kSwipeDirectionRight : kSwipeDirectionLeft)
                                      : (dy > 0 ? kSwipeDirectionDown : kSwipeDirectionUp);
    // 60 along allows up to 30 across: 25 passes and 35 fails. The outcome is final for this
    // touch.
    const bool straight = across <= along / 2;
    setState(straight && (m_direction & taken) ? GestureRecognizerState::Ended : GestureRecognizerState::Failed);
}

} // namespace ui
