#pragma once

#include "os/ui/GestureRecognizer.h"

#include <functional>

namespace ui {

// The swipe a table watches its rows with: it recognises only a stroke that
// starts where the table has something to show for it (offers says so,
// asked with the touch's start in the view's coordinates), so a list without
// swipe actions leaves sideways strokes to the views around it. For the table
// view alone. Main thread.
class TableRowSwipeRecognizer final : public SwipeGestureRecognizer {
public:
    using Offers = std::function<bool(Point start)>;

    explicit TableRowSwipeRecognizer(Offers offers)
        : m_offers(std::move(offers))
    {
    }

protected:
    void touchBegan(const Touch& touch) override
    {
        m_offered = m_offers && m_offers(touch.locationInView(view()));
        SwipeGestureRecognizer::touchBegan(touch);
    }
    void touchMoved(const Touch& touch) override
    {
        if (!m_offered) {
            setState(GestureRecognizerState::Failed);
            return;
        }
        SwipeGestureRecognizer::touchMoved(touch);
    }
    void touchEnded(const Touch& touch) override
    {
        if (!m_offered) {
            setState(GestureRecognizerState::Failed);
            return;
        }
        SwipeGestureRecognizer::touchEnded(touch);
    }

private:
    Offers m_offers;
    bool m_offered = false;
};

} // namespace ui
