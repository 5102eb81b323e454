#pragma once

#include <cstdint>
#include <vector>

namespace ostrel {

// The bitmap one text command draws its line into before it is uploaded:
// premultiplied RGBA bytes, rows top first, width·4 bytes per row. One serves
// all canvas text (CanvasTextDrawer); its bytes grow to the largest line
// drawn and are kept until the font cache is cleared.
struct GlyphBitmap {
    // The buffer; its size is the capacity in bytes.
    std::vector<uint8_t> pixels;
    int32_t width = 0;
    int32_t height = 0;
    // The content matches width and height.
    bool valid = false;
    // A line was laid out into it (an empty text or a line without glyphs
    // leaves it 0 x 0 without one).
    bool holdsLine = false;
    // The baseline's distance from the top row, in pixels.
    float baselineFromTop = 0;
    // The width the whole line takes, in pixels, unrounded: up to a pixel
    // less than `width` (which is rounded up), or more when the bitmap was
    // cut at the largest texture size, in which case the line's end is
    // missing from the bitmap.
    float lineWidth = 0;
};

} // namespace ostrel
