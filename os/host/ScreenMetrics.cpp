#include "os/host/ScreenMetrics.h"

#include <cmath>
#include <utility>

namespace host {

ScreenMetrics::ScreenMetrics(double width, double height, double scale, EdgeInsets safeArea)
    : m_width(width)
    , m_height(height)
    , m_scale(scale)
    , m_safeArea(safeArea)
{
}

int ScreenMetrics::pixelWidth() const
{
    return static_cast<int>(std::lround(m_width * m_scale));
}

int ScreenMetrics::pixelHeight() const
{
    return static_cast<int>(std::lround(m_height * m_scale));
}

void ScreenMetrics::rotate()
{
    std::swap(m_width, m_height);
    const EdgeInsets old = m_safeArea;
    // Turning one way moves the left edge to the top; turning back undoes it.
    if (!m_rotated)
        m_safeArea = { old.left, old.bottom, old.right, old.top };
    else
        m_safeArea = { old.right, old.top, old.left, old.bottom };
    m_rotated = !m_rotated;
}

} // namespace host
