#pragma once

#include "os/ui/GestureRecognizer.h"
#include "os/ui/View.h"

#include <chrono>
#include <functional>
#include <memory>

namespace foundation {
class Timer;
}

namespace ui {

class RefreshFooter;
class RefreshHeader;

// Whether a change of the content offset jumps or glides there.
enum class ScrollAnimation { None, Animated };

// A view that shows a part of a larger content and scrolls over it with a
// pan: the content offset is the bounds' origin, so subviews laid out in
// content coordinates move with it. A drag moves the content within its size
// and the content inset (offsets from −inset.top to content size + inset.bottom
// − bounds size on the vertical axis, alike on the horizontal one). With
// bounces on, a drag past an edge goes half as far beyond it and the content
// springs back into place when the finger lifts; an axis bounces only when its
// content is larger than the bounds, or when told to always bounce. A drag
// mostly along an axis that neither scrolls nor bounces is left to the
// views around it. With
// paging on, a drag ends on a page boundary (pages are the bounds' size).
// It clips its subviews. Main thread.
class ScrollView : public View {
public:
    // How long an animated scroll and a page snap take.
    static constexpr double kScrollAnimationDuration = 0.25;

    ScrollView();
    explicit ScrollView(const Rect& frame);
    ~ScrollView() override;

    Size contentSize() const { return m_contentSize; }
    void setContentSize(Size size);
    Point contentOffset() const { return bounds().origin; }
    // Sets the offset as given (code may scroll anywhere); drags keep within
    // the content. An animated change glides there on the run loop's clock
    // and then calls the did-end-scrolling-animation handler; a drag or a new
    // offset stops a glide in progress.
    void setContentOffset(Point offset);
    void setContentOffset(Point offset, ScrollAnimation animation);
    // The smallest and the largest offset a drag comes to rest at on each
    // axis (the smallest is −inset, the largest never below it).
    Point minimumContentOffset() const;
    Point maximumContentOffset() const;
    // Room around the content: insets that are not finite are refused.
    const EdgeInsets& contentInset() const { return m_contentInset; }
    void setContentInset(const EdgeInsets& inset);

    bool bounces() const { return m_bounces; }
    void setBounces(bool bounces) { m_bounces = bounces; }
    bool alwaysBounceVertical() const { return m_alwaysBounceVertical; }
    void setAlwaysBounceVertical(bool bounce) { m_alwaysBounceVertical = bounce; }
    bool alwaysBounceHorizontal() const { return m_alwaysBounceHorizontal; }
    void setAlwaysBounceHorizontal(bool bounce) { m_alwaysBounceHorizontal = bounce; }
    bool isPagingEnabled() const { return m_pagingEnabled; }
    void setPagingEnabled(bool enabled) { m_pagingEnabled = enabled; }
    bool isScrollEnabled() const { return m_pan->isEnabled(); }
    void setScrollEnabled(bool enabled) { m_pan->setEnabled(enabled); }
    PanGestureRecognizer& panGestureRecognizer() { return *m_pan; }
    // True while a finger drags the content; true while the content glides
    // into place after a drag (a page snap).
    bool isDragging() const { return m_dragging; }
    bool isDecelerating() const { return m_decelerating; }

    // Called after every change of the offset.
    void setDidScrollHandler(std::function<void(ScrollView&)> handler) { m_didScroll = std::move(handler); }
    // Called when a drag begins and when the finger lifts.
    void setWillBeginDraggingHandler(std::function<void(ScrollView&)> handler) { m_willBeginDragging = std::move(handler); }
    void setDidEndDraggingHandler(std::function<void(ScrollView&)> handler) { m_didEndDragging = std::move(handler); }
    // Called once the content has come to rest after a drag (at once when
    // there was nothing to glide).
    void setDidEndDeceleratingHandler(std::function<void(ScrollView&)> handler) { m_didEndDecelerating = std::move(handler); }
    // Called when an animated setContentOffset has arrived.
    void setDidEndScrollingAnimationHandler(std::function<void(ScrollView&)> handler)
    {
        m_didEndScrollingAnimation = std::move(handler);
    }

    // The pull-to-refresh header above the content and the load-more footer
    // below it (RefreshControl.h): one slot each. Setting one replaces the
    // previous one (null removes it) and makes the vertical axis always
    // bounce, so an empty or short list can still be pulled.
    const std::shared_ptr<RefreshHeader>& refreshHeader() const { return m_refreshHeader; }
    void setRefreshHeader(std::shared_ptr<RefreshHeader> header);
    const std::shared_ptr<RefreshFooter>& refreshFooter() const { return m_refreshFooter; }
    void setRefreshFooter(std::shared_ptr<RefreshFooter> footer);

    void layoutSubviews() override;

protected:
    // Called after every change of the offset, before the did-scroll handler;
    // lists tile their cells here.
    virtual void contentOffsetDidChange() {}
    // Called after a change of the content size.
    virtual void contentSizeDidChange() {}

private:
    enum class Glide { Animation, Deceleration };

    void handlePan(PanGestureRecognizer& pan);
    void endDrag();
    double limitAxis(double offset, double minimum, double maximum, bool bounces) const;
    Point restingOffset(Point offset) const;
    Point pageOffset(Point offset) const;
    void applyOffset(Point offset);
    void startGlide(Point target, Glide glide);
    void stepGlide();
    void stopGlide();
    void finishGlide(Glide glide);

    Size m_contentSize;
    EdgeInsets m_contentInset;
    bool m_bounces = true;
    bool m_alwaysBounceVertical = false;
    bool m_alwaysBounceHorizontal = false;
    bool m_pagingEnabled = false;
    bool m_dragging = false;
    bool m_decelerating = false;
    Point m_dragStartOffset;
    std::shared_ptr<PanGestureRecognizer> m_pan;
    std::function<void(ScrollView&)> m_didScroll;
    std::function<void(ScrollView&)> m_willBeginDragging;
    std::function<void(ScrollView&)> m_didEndDragging;
    std::function<void(ScrollView&)> m_didEndDecelerating;
    std::function<void(ScrollView&)> m_didEndScrollingAnimation;
    std::shared_ptr<RefreshHeader> m_refreshHeader;
    std::shared_ptr<RefreshFooter> m_refreshFooter;
    // The glide in progress: from where, to where, since when.
    std::shared_ptr<foundation::Timer> m_glideTimer;
    Glide m_glide = Glide::Animation;
    Point m_glideFrom;
    Point m_glideTo;
    std::chrono::steady_clock::time_point m_glideStart;
};

} // namespace ui
