#pragma once

namespace ostrel {

struct CanvasTextRenderer;

// The canvas text renderer over the font cache: fonts resolve through the
// runtime's resource cache (CanvasFont::resolveFontPath), widths and cuts
// come from the cached faces, and text commands draw through the shared
// glyph bitmap and texture (CanvasTextDrawCommand).
[[nodiscard]] CanvasTextRenderer fontCacheTextRenderer();

// Makes the 2D contexts measure and draw text with fontCacheTextRenderer.
// Main thread, before the first text is measured or drawn (the runtime's
// start).
void installCanvasTextRenderer();

} // namespace ostrel
