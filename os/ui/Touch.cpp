/*
 * Keeps a touch's current and previous locations in window coordinates and converts them only when
 * asked, so one touch can be read from different views.
 */
#include "os/ui/Touch.h"

#include "os/ui/Window.h"

#include <utility>

namespace ui {

Touch::Touch(std::shared_ptr<Window> window, Point locationInWindow, double timestamp)
    : m_window(std::move(window))
    , m_location(locationInWindow)
    , m_previousLocation(locationInWindow)
    , m_timestamp(timestamp)
{
}

void Touch::update(TouchPhase phase, Point locationInWindow, double timestamp)
{
    m_phase = phase;
    // Must be saved before m_location is overwritten.
    m_previousLocation = m_location;
    m_location = locationInWindow;
    m_timestamp = timestamp;
}

Point Touch::convertFromWindow(Point point, const View* view) const
{
    std::shared_ptr<Window> window = m_window.lock();
    // Once the window is gone, the point comes back unconverted, in window coordinates.
    if (!view || !window)
        return point;
    return view->convertPointFrom(point, window.get());
}

Point Touch::locationInView(const View* view) const
{
    return convertFromWindow(m_location, view);
}

Point Touch::previousLocationInView(const View* view) const
{
    return convertFromWindow(m_previousLocation, view);
}

} // namespace ui
