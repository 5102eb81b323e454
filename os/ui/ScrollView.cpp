#include "os/ui/ScrollView.h"

#include "os/foundation/Clock.h"
#include "os/foundation/RunLoop.h"
#include "os/ui/RefreshControl.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// About one glide step per screen refresh.
constexpr std::chrono::nanoseconds kGlideStep {16'666'667};

// Without a finger's speed to go by, a drag of this share of a page is
// taken as a flick that turns it.
constexpr double kPageTurnShare = 0.25;

double easeOut(double t)
{
    const double rest = 1 - std::clamp(t, 0.0, 1.0);
    return 1 - rest * rest * rest;
}

// The page boundary a drag from start to offset ends on, along one axis of
// page length page.
double pageAlongAxis(double start, double offset, double page)
{
    if (page <= 0)
        return offset;
    const double startPage = std::round(start / page);
    double target = std::round(offset / page);
    const double moved = offset - start;
    if (target == startPage && std::abs(moved) >= page * kPageTurnShare)
        target += moved > 0 ? 1 : -1;
    return target * page;
}

} // namespace

ScrollView::ScrollView()
    : ScrollView(Rect {})
{
}

ScrollView::ScrollView(const Rect& frame)
    : View(frame)
    , m_pan(std::make_shared<PanGestureRecognizer>())
{
    setClipsToBounds(true);
    // The recognizer lives as long as this view, which owns it.
    m_pan->setAction([this](GestureRecognizer& recognizer) { handlePan(static_cast<PanGestureRecognizer&>(recognizer)); });
    // A drag mostly along an axis this view cannot scroll on is not its
    // own: a vertical list inside a horizontal pager lets the pager have
    // sideways swipes.
    m_pan->setShouldBegin([this](Point translation) {
        const Point minimum = minimumContentOffset();
        const Point maximum = maximumContentOffset();
        if (std::abs(translation.x) > std::abs(translation.y))
            return m_alwaysBounceHorizontal || maximum.x > minimum.x;
        return m_alwaysBounceVertical || maximum.y > minimum.y;
    });
    addGestureRecognizer(m_pan);
}

ScrollView::~ScrollView()
{
    stopGlide();
}

void ScrollView::setContentSize(Size size)
{
    if (!std::isfinite(size.width) || !std::isfinite(size.height))
        return;
    m_contentSize = { std::max(0.0, size.width), std::max(0.0, size.height) };
    if (m_refreshFooter)
        m_refreshFooter->placeInScrollView();
    contentSizeDidChange();
}

void ScrollView::setContentInset(const EdgeInsets& inset)
{
    if (!std::isfinite(inset.top) || !std::isfinite(inset.left) || !std::isfinite(inset.bottom)
        || !std::isfinite(inset.right))
        return;
    m_contentInset = inset;
    if (m_refreshFooter)
        m_refreshFooter->placeInScrollView();
}

void ScrollView::setContentOffset(Point offset)
{
    setContentOffset(offset, ScrollAnimation::None);
}

void ScrollView::setContentOffset(Point offset, ScrollAnimation animation)
{
    if (!std::isfinite(offset.x) || !std::isfinite(offset.y))
        return;
    stopGlide();
    if (animation == ScrollAnimation::Animated && offset != contentOffset()) {
        startGlide(offset, Glide::Animation);
        return;
    }
    applyOffset(offset);
}

void ScrollView::applyOffset(Point offset)
{
    Rect bounds = this->bounds();
    if (bounds.origin == offset)
        return;
    bounds.origin = offset;
    setBounds(bounds);
    contentOffsetDidChange();
    if (m_refreshHeader)
        m_refreshHeader->scrollViewDidScroll();
    if (m_refreshFooter)
        m_refreshFooter->scrollViewDidScroll();
    if (m_didScroll)
        m_didScroll(*this);
}

Point ScrollView::minimumContentOffset() const
{
    return { -m_contentInset.left, -m_contentInset.top };
}

Point ScrollView::maximumContentOffset() const
{
    const Size size = bounds().size;
    const Point minimum = minimumContentOffset();
    return { std::max(minimum.x, m_contentSize.width + m_contentInset.right - size.width),
        std::max(minimum.y, m_contentSize.height + m_contentInset.bottom - size.height) };
}

void ScrollView::setRefreshHeader(std::shared_ptr<RefreshHeader> header)
{
    if (m_refreshHeader)
        m_refreshHeader->removeFromSuperview();
    m_refreshHeader = std::move(header);
    if (!m_refreshHeader)
        return;
    m_alwaysBounceVertical = true;
    addSubview(m_refreshHeader);
    m_refreshHeader->placeInScrollView();
}

void ScrollView::setRefreshFooter(std::shared_ptr<RefreshFooter> footer)
{
    if (m_refreshFooter)
        m_refreshFooter->removeFromSuperview();
    m_refreshFooter = std::move(footer);
    if (!m_refreshFooter)
        return;
    m_alwaysBounceVertical = true;
    addSubview(m_refreshFooter);
    m_refreshFooter->placeInScrollView();
}

void ScrollView::layoutSubviews()
{
    if (m_refreshHeader)
        m_refreshHeader->placeInScrollView();
    if (m_refreshFooter)
        m_refreshFooter->placeInScrollView();
}

double ScrollView::limitAxis(double offset, double minimum, double maximum, bool bounces) const
{
    if (!bounces)
        return std::clamp(offset, minimum, maximum);
    // Past an edge the content follows the finger at half its pace.
    if (offset < minimum)
        return minimum + (offset - minimum) / 2;
    if (offset > maximum)
        return maximum + (offset - maximum) / 2;
    return offset;
}

Point ScrollView::restingOffset(Point offset) const
{
    const Point minimum = minimumContentOffset();
    const Point maximum = maximumContentOffset();
    return { std::clamp(offset.x, minimum.x, maximum.x), std::clamp(offset.y, minimum.y, maximum.y) };
}

Point ScrollView::pageOffset(Point offset) const
{
    const Size page = bounds().size;
    return restingOffset({ pageAlongAxis(m_dragStartOffset.x, offset.x, page.width),
        pageAlongAxis(m_dragStartOffset.y, offset.y, page.height) });
}

void ScrollView::handlePan(PanGestureRecognizer& pan)
{
    switch (pan.state()) {
    case GestureRecognizerState::Began:
        // The drag counts from where the content was when the finger went
        // down; the distance the pan needed to begin is part of it.
        stopGlide();
        m_dragStartOffset = contentOffset();
        m_dragging = true;
        if (m_willBeginDragging)
            m_willBeginDragging(*this);
        [[fallthrough]];
    case GestureRecognizerState::Changed: {
        const Point minimum = minimumContentOffset();
        const Point maximum = maximumContentOffset();
        const Size size = bounds().size;
        const bool bouncesX = m_bounces && (m_alwaysBounceHorizontal || m_contentSize.width > size.width);
        const bool bouncesY = m_bounces && (m_alwaysBounceVertical || m_contentSize.height > size.height);
        // The translation is in this view's coordinates, which the drag
        // itself moves; the superview's do not move.
        const Point moved = pan.translationInView(superview());
        applyOffset({ limitAxis(m_dragStartOffset.x - moved.x, minimum.x, maximum.x, bouncesX),
            limitAxis(m_dragStartOffset.y - moved.y, minimum.y, maximum.y, bouncesY) });
        break;
    }
    case GestureRecognizerState::Ended:
    case GestureRecognizerState::Cancelled:
        endDrag();
        break;
    default:
        break;
    }
}

void ScrollView::endDrag()
{
    // The refresh controls see the release while the drag still counts, so
    // that one pulled past its threshold starts refreshing and widens the
    // inset the content then rests against.
    if (m_refreshHeader)
        m_refreshHeader->scrollViewDidEndDragging();
    if (m_refreshFooter)
        m_refreshFooter->scrollViewDidEndDragging();
    m_dragging = false;
    if (m_didEndDragging)
        m_didEndDragging(*this);
    const Point offset = contentOffset();
    const Point target = m_pagingEnabled ? pageOffset(offset) : restingOffset(offset);
    if (m_pagingEnabled && target != offset) {
        startGlide(target, Glide::Deceleration);
        return;
    }
    applyOffset(target);
    if (m_didEndDecelerating)
        m_didEndDecelerating(*this);
}

void ScrollView::startGlide(Point target, Glide glide)
{
    stopGlide();
    m_glide = glide;
    m_glideFrom = contentOffset();
    m_glideTo = target;
    m_glideStart = foundation::clock().now();
    m_decelerating = glide == Glide::Deceleration;
    // The timer is invalidated before this view goes away.
    m_glideTimer = foundation::RunLoop::main().scheduleTimer(
        kGlideStep, foundation::TimerRepeat::Repeating, [this](foundation::Timer&) { stepGlide(); });
}

void ScrollView::stepGlide()
{
    const std::chrono::duration<double> elapsed = foundation::clock().now() - m_glideStart;
    const double t = elapsed.count() / kScrollAnimationDuration;
    if (t >= 1) {
        const Glide glide = m_glide;
        const Point target = m_glideTo;
        stopGlide();
        applyOffset(target);
        finishGlide(glide);
        return;
    }
    const double p = easeOut(t);
    applyOffset({ m_glideFrom.x + (m_glideTo.x - m_glideFrom.x) * p, m_glideFrom.y + (m_glideTo.y - m_glideFrom.y) * p });
}

void ScrollView::stopGlide()
{
    if (m_glideTimer)
        m_glideTimer->invalidate();
    m_glideTimer.reset();
    m_decelerating = false;
}

void ScrollView::finishGlide(Glide glide)
{
    const auto& handler = glide == Glide::Deceleration ? m_didEndDecelerating : m_didEndScrollingAnimation;
    if (handler) {
        // The handler may replace itself.
        auto call = handler;
        call(*this);
    }
}

} // namespace ui
