#include "os/ui/GestureRecognizer.h"

#include "os/ui/View.h"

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
    std::shared_ptr<Touch> touch = m_touch.lock();
    return touch ? touch->locationInView(view) : Point {};
}

bool GestureRecognizer::hasRecognized() const
{
    return isActive(m_state) || m_state == GestureRecognizerState::Ended;
}

bool GestureRecognizer::handleTouch(const std::shared_ptr<Touch>& touch, TouchPhase phase)
{
    if (phase == TouchPhase::Began) {
        if (!m_enabled || !m_touch.expired())
            return false;
        m_touch = touch;
        m_state = GestureRecognizerState::Possible;
        reset();
        touchBegan(*touch);
        return hasRecognized();
    }
    if (m_touch.lock() != touch)
        return false;
    if (phase == TouchPhase::Moved && m_state != GestureRecognizerState::Failed)
        touchMoved(*touch);
    else if (phase == TouchPhase::Ended && m_state != GestureRecognizerState::Failed)
        touchEnded(*touch);
    else if (phase == TouchPhase::Cancelled && isActive(m_state))
        setState(GestureRecognizerState::Cancelled);
    const bool recognized = hasRecognized() || m_state == GestureRecognizerState::Cancelled;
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
    const GestureRecognizerState previous = m_state;
    m_state = state;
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
    m_start = touch.locationInView(nullptr);
}

void TapGestureRecognizer::touchMoved(const Touch& touch)
{
    if (distance(touch.locationInView(nullptr), m_start) > kAllowableMovement)
        setState(GestureRecognizerState::Failed);
}

void TapGestureRecognizer::touchEnded(const Touch& touch)
{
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
    m_origin = { m_current.x - inWindow.x, m_current.y - inWindow.y };
}

void PanGestureRecognizer::touchBegan(const Touch& touch)
{
    m_origin = m_current = touch.locationInView(nullptr);
}

void PanGestureRecognizer::touchMoved(const Touch& touch)
{
    m_current = touch.locationInView(nullptr);
    if (isActive(state())) {
        setState(GestureRecognizerState::Changed);
        return;
    }
    if (distance(m_current, m_origin) >= kMinimumDistance)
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

} // namespace ui
