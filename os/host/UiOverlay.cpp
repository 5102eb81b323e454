#include "os/host/UiOverlay.h"

namespace host {

void UiOverlay::composite(gl::RgbaImage& screen)
{
    const size_t count = static_cast<size_t>(screen.width) * static_cast<size_t>(screen.height) * 4;
    if (screen.width <= 0 || screen.height <= 0 || screen.pixels.size() != count)
        return;
    m_compositor.composite(screen.pixels.data(), screen.width, screen.height, m_scale);
}

} // namespace host
