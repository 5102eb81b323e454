#pragma once

#include "engine/render/font/GlyphBitmap.h"

#include <GLES2/gl2.h>

#include <cstdint>
#include <string_view>

namespace ostrel {

class FontFace;

// The process-wide drawing state of canvas text: one GL texture and one
// bitmap that every text command draws its line into and uploads in turn.
//
// Thread: main thread only, with a GL context of the engine's sharegroup
// current for the texture functions. Process-wide and unlocked. The texture
// is a name of that sharegroup: clearFontCache must run before its last
// context goes (the runtime's stop does), or a later sharegroup would bind a
// name that is not its own.
class CanvasTextDrawer {
public:
    // Creates the text texture on first use (LINEAR filters, CLAMP_TO_EDGE),
    // sets the unpack alignment to 1 and binds the texture to GL_TEXTURE_2D
    // on the active unit.
    static void bindGlyphTexture();
    // The text texture, 0 before the first bind and after a release.
    [[nodiscard]] static GLuint glyphTexture();
    // Deletes the text texture and frees the bitmap's bytes.
    static void releaseGlyphTexture();

    // Draws the text as one line in the face into the shared bitmap and
    // answers it: 0 x 0 for an empty text or a line without glyphs; else wide
    // enough for the line's advance plus the face's outline and tall enough
    // for its ascent and descent plus the outline, each side cut at
    // `maxSize` (the largest texture side; 0 or less for the rasteriser's
    // own limit). `colour` is 0xRRGGBB, drawn opaque; `stroke` outlines the
    // glyphs with the face's outline width instead of filling them.
    static const GlyphBitmap& renderTextBitmap(const FontFace& face, std::string_view text, uint32_t colour, bool stroke,
        int32_t maxSize);
    [[nodiscard]] static const GlyphBitmap& glyphBitmap();

    // The largest texture side of the current GL context.
    [[nodiscard]] static int32_t maxTextureSize();
};

} // namespace ostrel
