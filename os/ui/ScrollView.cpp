#include "os/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

namespace ui {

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
    addGestureRecognizer(m_pan);
}

void ScrollView::setContentSize(Size size)
{
    if (std::isfinite(size.width) && std::isfinite(size.height))
        m_contentSize = { std::max(0.0, size.width), std::max(0.0, size.height) };
}

void ScrollView::setContentOffset(Point offset)
{
    if (!std::isfinite(offset.x) || !std::isfinite(offset.y))
        return;
    Rect bounds = this->bounds();
    if (bounds.origin == offset)
        return;
    bounds.origin = offset;
    setBounds(bounds);
    if (m_didScroll)
        m_didScroll(*this);
}

Point ScrollView::maximumContentOffset() const
{
    const Size size = bounds().size;
    return { std::max(0.0, m_contentSize.width - size.width), std::max(0.0, m_contentSize.height - size.height) };
}

double ScrollView::limitAxis(double offset, double maximum) const
{
    if (!m_bounces)
        return std::clamp(offset, 0.0, maximum);
    // Past an edge the content follows the finger at half its pace.
    if (offset < 0)
        return offset / 2;
    if (offset > maximum)
        return maximum + (offset - maximum) / 2;
    return offset;
}

void ScrollView::handlePan(PanGestureRecognizer& pan)
{
    switch (pan.state()) {
    case GestureRecognizerState::Began:
        // The drag counts from where the content was when the finger went
        // down; the distance the pan needed to begin is part of it.
        m_dragStartOffset = contentOffset();
        [[fallthrough]];
    case GestureRecognizerState::Changed: {
        const Point maximum = maximumContentOffset();
        // The translation is in this view's coordinates, which the drag
        // itself moves; the superview's do not move.
        const Point moved = pan.translationInView(superview());
        setContentOffset({ limitAxis(m_dragStartOffset.x - moved.x, maximum.x),
            limitAxis(m_dragStartOffset.y - moved.y, maximum.y) });
        break;
    }
    case GestureRecognizerState::Ended:
    case GestureRecognizerState::Cancelled: {
        const Point maximum = maximumContentOffset();
        const Point offset = contentOffset();
        setContentOffset({ std::clamp(offset.x, 0.0, maximum.x), std::clamp(offset.y, 0.0, maximum.y) });
        break;
    }
    default:
        break;
    }
}

} // namespace ui
