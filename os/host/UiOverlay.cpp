#include "os/host/UiOverlay.h"

#include "os/ui/ScreenChanges.h"

namespace host {

bool UiOverlay::needsComposite() const
{
    const ui::ScreenChanges& changes = ui::ScreenChanges::shared();
    return changes.generation() != m_drawnGeneration || changes.isAnimating();
}

void UiOverlay::composite(gl::RgbaImage& screen)
{
    const size_t count = static_cast<size_t>(screen.width) * static_cast<size_t>(screen.height) * 4;
    if (screen.width <= 0 || screen.height <= 0 || screen.pixels.size() != count)
        return;
    m_compositor.composite(screen.pixels.data(), screen.width, screen.height, m_scale);
    // Drawing lays the windows out first; what that layout changed is in this
    // picture, so the count is taken afterwards.
    m_drawnGeneration = ui::ScreenChanges::shared().generation();
}

void UiOverlay::skipComposite()
{
    m_drawnGeneration = ui::ScreenChanges::shared().generation();
}

} // namespace host
