#include "os/gl/FrameFit.h"

#include <algorithm>
#include <cmath>

namespace gl {

FrameFit fitFrame(double frameWidth, double frameHeight, int windowWidth, int windowHeight)
{
    if (frameWidth <= 0 || frameHeight <= 0 || windowWidth <= 0 || windowHeight <= 0)
        return {};
    const double scale = std::min(windowWidth / frameWidth, windowHeight / frameHeight);
    // The side that fills the window keeps it exactly; the other is rounded.
    const int width = std::clamp(static_cast<int>(std::lround(frameWidth * scale)), 1, windowWidth);
    const int height = std::clamp(static_cast<int>(std::lround(frameHeight * scale)), 1, windowHeight);
    return { (windowWidth - width) / 2, (windowHeight - height) / 2, width, height };
}

} // namespace gl
