#include "platform/touch_tools/HVCircleProgressView.h"

#include <cmath>
#include <numbers>

namespace {

constexpr double kProgressRingPi = std::numbers::pi;
// The gap left at the ring's start so that a full ring shows where it begins.
constexpr double kProgressRingGap = 0.01;

} // namespace

HVCircleProgressView::HVCircleProgressView(const ui::Rect& frame)
    : ui::View(frame)
{
    // The system blue and grey.
    m_progressStroke.color = ui::Color::rgba(0, 122.0 / 255, 1);
    m_tubeStroke.color = ui::Color::rgba(142.0 / 255, 142.0 / 255, 147.0 / 255);
    m_progressStroke.lineWidth = m_borderWidth;
    m_tubeStroke.lineWidth = m_borderWidth;
}

void HVCircleProgressView::setProgress(double progress)
{
    m_progress = std::min(progress, 1.0);
    buildProgressPath();
}

void HVCircleProgressView::setProgressColor(const ui::Color& color)
{
    m_progressStroke.color = color;
    buildProgressPath();
}

void HVCircleProgressView::setTubeColor(const ui::Color& color)
{
    m_tubeStroke.color = color;
    buildTubePath();
}

void HVCircleProgressView::setBorderWidth(double width)
{
    m_borderWidth = width;
    m_progressStroke.lineWidth = width;
    m_tubeStroke.lineWidth = width;
    buildTubePath();
    buildProgressPath();
}

void HVCircleProgressView::setLineDashPattern(const std::vector<double>& pattern)
{
    m_lineDashPattern = pattern;
    applyDashes();
    buildProgressPath();
    buildTubePath();
}

void HVCircleProgressView::layoutSubviews()
{
    ui::View::layoutSubviews();
    buildTubePath();
}

ui::Point HVCircleProgressView::ringCenter() const
{
    const ui::Size size = frame().size;
    return { size.width / 2, size.height / 2 };
}

double HVCircleProgressView::ringRadius() const
{
    // The width alone sets the radius.
    return frame().size.width / 2 - m_borderWidth / 2;
}

void HVCircleProgressView::applyDashes()
{
    const std::vector<double> dashes = m_progressWithDashline ? m_lineDashPattern : std::vector<double> {};
    m_progressStroke.dashPattern = dashes;
    m_tubeStroke.dashPattern = dashes;
}

void HVCircleProgressView::buildProgressPath()
{
    if (!m_layersMade) {
        m_layersMade = true;
        m_tubeBelow = false;
        applyDashes();
    }
    ui::ShapePath path;
    if (m_clockwise) {
        const double gap = m_progress != 0 ? kProgressRingGap : 0;
        path.addArc(ringCenter(), ringRadius(), 3 * kProgressRingPi / 2, m_progress * 2 * kProgressRingPi - kProgressRingPi / 2 - gap, true);
    } else {
        path.addArc(ringCenter(), ringRadius(), kProgressRingPi / 2, -(m_progress * 2 * kProgressRingPi - kProgressRingPi / 2), false);
    }
    m_progressPath = path;
    setNeedsDisplay();
}

void HVCircleProgressView::buildTubePath()
{
    if (!m_layersMade) {
        m_layersMade = true;
        m_tubeBelow = true;
        applyDashes();
    }
    ui::ShapePath path;
    if (m_clockwise)
        path.addArc(ringCenter(), ringRadius(), 3 * kProgressRingPi / 2, 3 * kProgressRingPi / 2 - kProgressRingGap, true);
    else
        path.addArc(ringCenter(), ringRadius(), kProgressRingPi / 2, -(3 * kProgressRingPi / 2 - kProgressRingGap), false);
    m_tubePath = path;
    setNeedsDisplay();
}

void HVCircleProgressView::draw(cairo_t* cr, const ui::Rect& rect)
{
    ui::View::draw(cr, rect);
    if (m_tubeBelow) {
        ui::strokeShape(cr, m_tubePath, m_tubeStroke);
        ui::strokeShape(cr, m_progressPath, m_progressStroke);
    } else {
        ui::strokeShape(cr, m_progressPath, m_progressStroke);
        ui::strokeShape(cr, m_tubePath, m_tubeStroke);
    }
}
