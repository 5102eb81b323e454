#pragma once

#include "os/ui/Geometry.h"
#include "os/ui/Touch.h"

#include <functional>
#include <memory>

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
// are ignored. Main thread.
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
    // Where the touch it follows is, in the view's coordinates (the window's
    // when view is null).
    Point locationInView(const View* view) const;

    // For the touch dispatch: one phase of a touch that began on the view or
    // below it. Returns true when the gesture was recognised by this phase
    // (or already was), so the touch no longer goes to its view.
    bool handleTouch(const std::shared_ptr<Touch>& touch, TouchPhase phase);
    bool hasRecognized() const;

protected:
    // A phase of the followed touch, in the subclass's terms.
    virtual void touchBegan(const Touch& touch) = 0;
    virtual void touchMoved(const Touch& touch) = 0;
    virtual void touchEnded(const Touch& touch) = 0;
    // The state changes; Began, Changed and Ended (and Cancelled after
    // Began) call the action.
    void setState(GestureRecognizerState state);
    // Back to Possible for the next touch.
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

protected:
    void touchBegan(const Touch& touch) override;
    void touchMoved(const Touch& touch) override;
    void touchEnded(const Touch& touch) override;

private:
    // In window coordinates: where the translation counts from.
    Point m_origin;
    Point m_current;
};

} // namespace ui
