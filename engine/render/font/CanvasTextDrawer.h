#pragma once

#include "engine/render/font/GlyphBitmap.h"

#include <GLES2/gl2.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace ostrel {

class FontFace;

// The process-wide drawing state of canvas text: the lines drawn lately,
// each kept in a GL texture of its own, and one bitmap that lines are drawn
// into before they are uploaded.
//
// Thread: main thread only, with a GL context of the engine's sharegroup
// current for the texture functions. Process-wide and unlocked. The textures
// are names of that sharegroup: clearFontCache must run before its last
// context goes (the runtime's stop does), or a later sharegroup would bind
// names that are not its own.
class CanvasTextDrawer {
public:
    // A line in its texture: `texture` is 0 for a line without pixels;
    // `placement` has the bitmap's size and placement (no pixels).
    struct LineTexture {
        GLuint texture = 0;
        GlyphBitmap placement;
    };

    // The line as renderTextBitmap draws it, in a texture (LINEAR filters,
    // CLAMP_TO_EDGE) made at its first draw and kept for the next draws of
    // the same text in the same face, colour, stroke and size limit. Lines
    // drawn longest ago go once more than kMaxKeptLines lines or
    // kMaxKeptBytes bytes of texture are kept. Sets the unpack alignment to
    // 1; leaves the texture binding of the active unit changed. The answer
    // is valid until the next call.
    static const LineTexture& lineTexture(const std::shared_ptr<const FontFace>& face, std::string_view text,
        uint32_t colour, bool stroke, int32_t maxSize);
    // Whether any line was drawn since the textures were last released.
    [[nodiscard]] static bool holdsTextures();
    // The lines kept now.
    [[nodiscard]] static size_t keptLineCount();
    // Deletes every kept texture and frees the bitmap's bytes.
    static void releaseTextures();

    static constexpr size_t kMaxKeptLines = 256;
    static constexpr size_t kMaxKeptBytes = 16u << 20;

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
