#include "UiOverlay.h"

#include "os/ui/ScreenRenderer.h"

namespace player {

void UiOverlay::composite(gl::RgbaImage& screen)
{
    // A screen shows no transparency: what the game left transparent shows
    // the black behind it.
    for (size_t i = 3; i < screen.pixels.size(); i += 4)
        screen.pixels[i] = 255;
    const ui::RgbaBuffer windows = ui::ScreenRenderer::renderScreen(screen.width, screen.height, m_scale);
    const size_t count = static_cast<size_t>(screen.width) * static_cast<size_t>(screen.height) * 4;
    if (!windows.isValid() || windows.bytes.size() != count || screen.pixels.size() != count)
        return;
    uint8_t* out = screen.pixels.data();
    const uint8_t* over = windows.bytes.data();
    // Premultiplied windows "over" the opaque frame: out = over + frame × (1 − α).
    for (size_t i = 0; i < count; i += 4) {
        const unsigned alpha = over[i + 3];
        if (alpha == 0)
            continue;
        const unsigned keep = 255 - alpha;
        for (size_t c = 0; c < 3; ++c)
            out[i + c] = static_cast<uint8_t>(over[i + c] + (out[i + c] * keep + 127) / 255);
    }
}

} // namespace player
