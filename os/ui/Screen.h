#pragma once

#include "os/ui/Geometry.h"

#include <mutex>

namespace ui {

// A display. Only the main screen exists. For now it carries the backlight
// brightness; the view layer adds the screen's bounds and scale. Callable
// from any thread.
class Screen {
public:
    // The main screen, alive for the life of the process.
    static Screen& mainScreen();

    Screen() = default;
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    // The brightness from 0 (darkest) to 1 (brightest); 0.5 at start.
    float brightness() const;
    // Stores the value limited to 0..1; NaN leaves the brightness unchanged.
    void setBrightness(float brightness);

    // The screen's rectangle in points, at the origin: 812 × 375 at start
    // (the host sets the real one). A size not above 0 is refused.
    Rect bounds() const;
    void setBounds(Size size);
    // Pixels per point: 2 at start. A value not above 0 is refused.
    double scale() const;
    void setScale(double scale);
    // The scale of the physical pixels; the same as scale here.
    double nativeScale() const { return scale(); }
    // The strips along the edges the system keeps for itself (a cut-out, a
    // home indicator), in points; zero at start. Negative or NaN insets count
    // as 0.
    EdgeInsets safeAreaInsets() const;
    void setSafeAreaInsets(const EdgeInsets& insets);

private:
    mutable std::mutex m_mutex;
    float m_brightness = 0.5f;
    Size m_size{812, 375};
    double m_scale = 2;
    EdgeInsets m_safeAreaInsets;
};

} // namespace ui
