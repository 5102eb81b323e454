#pragma once

#include "os/ui/Geometry.h"
#include "os/ui/Touch.h"

#include <functional>
#include <memory>

namespace foundation {
class Timer;
}

namespace ui {

class View;

enum class GestureRecognizerState { Possible, Began, Changed, Ended, Cancelled, Failed };

// Watches the touches that begin on its view (or the view's subviews) and
// tells its action when it sees its gesture. The application's touch dispatch
// feeds it each phase before the touched view hears of it. A recognizer that
// recognises its gesture cancels the touched view's touches (the view hears
// touchesCancelled and nothing more of them), unless cancelsTouchesInView is
// off. After its gesture ends, fails or is cancelled it starts over with the
// next touch. One touch at a time: touches that begin while it follows one
// are ignored. Of the recognizers that watch one touch only one acts: once
// one recognises its gesture, the others that have not fail; a recognizer
// that cannot prevent others is the exception, acting beside them (it still
// fails once another took the touch before it). Main thread.
class GestureRecognizer {
public:
    using Action = std::function<void(GestureRecognizer&)>;

    explicit GestureRecognizer(Action action = {});
    virtual ~GestureRecognizer() = default;
    GestureRecognizer(const GestureRecognizer&) = delete;
    GestureRecognizer& operator=(const GestureRecognizer&) = delete;

    void setAction(Action action) { m_action = std::move(action); }
    GestureRecognizerState state() const { return m_state; }
    // The view it is attached to; null when none.
    View* view() const { return m_view; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    bool cancelsTouchesInView() const { return m_cancelsTouchesInView; }
    void setCancelsTouchesInView(bool cancels) { m_cancelsTouchesInView = cancels; }
    // Whether recognising its gesture makes the other recognizers of the
    // touch fail (on by default). Off, it acts alongside them, as a view's
    // own touch handling would: a list's row selection leaves a tap on the
    // view around the list free to act on the same touch.
    bool canPreventOtherRecognizers() const { return m_canPreventOthers; }
    void setCanPreventOtherRecognizers(bool prevents) { m_canPreventOthers = prevents; }
    // Where the touch it follows is, in the view's coordinates (the window's
    // when view is null).
    Point locationInView(const View* view) const;

    // For the touch dispatch: one phase of a touch that began on the view or
    // below it. Returns true when the gesture was recognised by this phase
    // (or already was), so the touch no longer goes to its view.
    bool handleTouch(const std::shared_ptr<Touch>& touch, TouchPhase phase);
    bool hasRecognized() const;
    // For the touch dispatch: whether it recognised its gesture in the touch
    // it follows now.
    bool hasRecognizedTouch(const std::shared_ptr<Touch>& touch) const;
    // For the touch dispatch: another recognizer took the touch it follows,
    // so a gesture not recognised yet fails.
    void yieldToOther();

protected:
    // The touch it follows; null when none.
    std::shared_ptr<Touch> followedTouch() const { return m_touch.lock(); }
    // A phase of the followed touch, in the subclass's terms.
    virtual void touchBegan(const Touch& touch) = 0;
    virtual void touchMoved(const Touch& touch) = 0;
    virtual void touchEnded(const Touch& touch) = 0;
    // The state changes; Began, Changed and Ended (and Cancelled after
    // Began) call the action.
    void setState(GestureRecognizerState state);
    // Drops what the subclass keeps of a touch: called before each new touch
    // and when the gesture fails.
    virtual void reset() {}

private:
    friend class View;
    void attach(View* view) { m_view = view; }
    void finishTouch();

    Action m_action;
    GestureRecognizerState m_state = GestureRecognizerState::Possible;
    View* m_view = nullptr;
    bool m_enabled = true;
    bool m_cancelsTouchesInView = true;
    bool m_canPreventOthers = true;
    std::weak_ptr<Touch> m_touch;
};

// A single tap: the touch lifts within kAllowableMovement points of where it
// began. State Ended when recognised.
class TapGestureRecognizer : public GestureRecognizer {
public:
    static constexpr double kAllowableMovement = 10;
    using GestureRecognizer::GestureRecognizer;

protected:
    void touchBegan(const Touch& touch) override;
    void touchMoved(const Touch& touch) override;
    void touchEnded(const Touch& touch) override;

private:
    Point m_start;
};

// A drag: it begins once the touch has moved kMinimumDistance points, changes
// with every move after that and ends when the touch lifts. The translation
// is how far the touch moved since it began (or since setTranslation).
class PanGestureRecognizer : public GestureRecognizer {
public:
    static constexpr double kMinimumDistance = 10;
    using GestureRecognizer::GestureRecognizer;

    // In the coordinates of view (the window's when null).
    Point translationInView(const View* view) const;
    void setTranslation(Point translation, const View* view);
    // Asked with the translation (window coordinates) when the drag would
    // begin; false fails it, leaving the touch to other recognizers (a
    // scroll view that cannot move that way lets the one around it scroll).
    void setShouldBegin(std::function<bool(Point translation)> shouldBegin) { m_shouldBegin = std::move(shouldBegin); }

protected:
    void touchBegan(const Touch& touch) override;
    void touchMoved(const Touch& touch) override;
    void touchEnded(const Touch& touch) override;

private:
    // In window coordinates: where the translation counts from.
    Point m_origin;
    Point m_current;
    std::function<bool(Point)> m_shouldBegin;
};

// A press held in place: it begins once the touch has stayed down
// minimumPressDuration seconds (timed on the main run loop's clock) within
// allowableMovement points of where it began, changes with every move after
// that and ends when the touch lifts. A touch that lifts or strays too far
// before then fails it. The press begins from a timer, between the touch's
// phases, so the touched view hears its touch cancelled with the next phase.
class LongPressGestureRecognizer : public GestureRecognizer {
public:
    static constexpr double kDefaultMinimumPressDuration = 0.5;
    using GestureRecognizer::GestureRecognizer;
    ~LongPressGestureRecognizer() override;

    double minimumPressDuration() const { return m_minimumPressDuration; }
    // Seconds; negative and non-finite values are refused.
    void setMinimumPressDuration(double seconds);
    double allowableMovement() const { return m_allowableMovement; }
    void setAllowableMovement(double points);

protected:
    void touchBegan(const Touch& touch) override;
    void touchMoved(const Touch& touch) override;
    void touchEnded(const Touch& touch) override;
    void reset() override;

private:
    void pressHeld();
    void stopTimer();

    double m_minimumPressDuration = kDefaultMinimumPressDuration;
    double m_allowableMovement = 10;
    Point m_start;
    std::shared_ptr<foundation::Timer> m_timer;
};

// The directions a swipe may take; combine them with |.
enum SwipeDirection : unsigned {
    kSwipeDirectionRight = 1,
    kSwipeDirectionLeft = 2,
    kSwipeDirectionUp = 4,
    kSwipeDirectionDown = 8,
};

// A quick straight stroke: recognised (state Ended) as soon as the touch has
// travelled kMinimumDistance points in one of its directions, no more than
// half as far across it, within kMaximumDuration seconds of touching down. A
// stroke in another direction, one that lifts short or one too slow fails
// it. The direction starts as right only.
class SwipeGestureRecognizer : public GestureRecognizer {
public:
    static constexpr double kMinimumDistance = 50;
    static constexpr double kMaximumDuration = 0.5;
    using GestureRecognizer::GestureRecognizer;

    unsigned direction() const { return m_direction; }
    void setDirection(unsigned directions) { m_direction = directions; }

protected:
    void touchBegan(const Touch& touch) override;
    void touchMoved(const Touch& touch) override;
    void touchEnded(const Touch& touch) override;

private:
    // Fails or recognises once the stroke says which.
    void judge(const Touch& touch);

    unsigned m_direction = kSwipeDirectionRight;
    Point m_start;
    double m_startTime = 0;
};

} // namespace ui
