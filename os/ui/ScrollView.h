#pragma once

#include "os/ui/GestureRecognizer.h"
#include "os/ui/View.h"

#include <functional>
#include <memory>

namespace ui {

// A view that shows a part of a larger content and scrolls over it with a
// pan: the content offset is the bounds' origin, so subviews laid out in
// content coordinates move with it. A drag moves the content within its size
// (offsets from 0 to content size − bounds size, 0 when the content is
// smaller); with bounces on, a drag past an edge goes half as far beyond it
// and the content springs back into place when the finger lifts. It clips its
// subviews. Main thread.
class ScrollView : public View {
public:
    ScrollView();
    explicit ScrollView(const Rect& frame);

    Size contentSize() const { return m_contentSize; }
    void setContentSize(Size size);
    Point contentOffset() const { return bounds().origin; }
    // Sets the offset as given (code may scroll anywhere); drags keep within
    // the content.
    void setContentOffset(Point offset);
    // The largest offset a drag reaches on each axis.
    Point maximumContentOffset() const;

    bool bounces() const { return m_bounces; }
    void setBounces(bool bounces) { m_bounces = bounces; }
    bool isScrollEnabled() const { return m_pan->isEnabled(); }
    void setScrollEnabled(bool enabled) { m_pan->setEnabled(enabled); }
    PanGestureRecognizer& panGestureRecognizer() { return *m_pan; }

    // Called after every change of the offset.
    void setDidScrollHandler(std::function<void(ScrollView&)> handler) { m_didScroll = std::move(handler); }

private:
    void handlePan(PanGestureRecognizer& pan);
    double limitAxis(double offset, double maximum) const;

    Size m_contentSize;
    bool m_bounces = true;
    Point m_dragStartOffset;
    std::shared_ptr<PanGestureRecognizer> m_pan;
    std::function<void(ScrollView&)> m_didScroll;
};

} // namespace ui
