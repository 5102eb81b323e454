/*
 * Keeps the main screen's values behind one mutex, so a reader gets a whole size or set of insets,
 * not half of an update. Getters return copies. Setters filter their input first: a bad size or
 * scale leaves the old value, while a bad inset becomes 0 on its own.
 */
#include "os/ui/Screen.h"

#include <algorithm>
#include <cmath>

namespace ui {

Screen& Screen::mainScreen()
{
    static Screen screen;
    return screen;
}

float Screen::brightness() const
{
    std::lock_guard lock(m_mutex);
    return m_brightness;
}

void Screen::setBrightness(float brightness)
{
    // NaN compares false with both limits, so std::clamp would let it through.
    if (std::isnan(brightness))
        return;
    std::lock_guard lock(m_mutex);
    m_brightness = std::clamp(brightness, 0.0f, 1.0f);
}

Rect Screen::bounds() const
{
    std::lock_guard lock(m_mutex);
    return {{0, 0}, m_size};
}

void Screen::setBounds(Size size)
{
    // The negated test also refuses NaN, which fails every such comparison.
    if (!(size.width > 0 && size.height > 0) || !std::isfinite(size.width) || !std::isfinite(size.height))
        return;
    std::lock_guard lock(m_mutex);
    m_size = size;
}

double Screen::scale() const
{
    std::lock_guard lock(m_mutex);
    return m_scale;
}

void Screen::setScale(double scale)
{
    if (!(scale > 0) || !std::isfinite(scale))
        return;
    std::lock_guard lock(m_mutex);
    m_scale = scale;
}

EdgeInsets Screen::safeAreaInsets() const
{
    std::lock_guard lock(m_mutex);
    return m_safeAreaInsets;
}

void Screen::setSafeAreaInsets(const EdgeInsets& insets)
{
    auto valid = [](double inset) { return std::isfinite(inset) && inset > 0 ? inset : 0.0; };
    std::lock_guard lock(m_mutex);
    m_safeAreaInsets = {valid(insets.top), valid(insets.left), valid(insets.bottom), valid(insets.right)};
}

} // namespace ui
