#include "engine/render/font/CanvasTextDrawer.h"

#include "engine/render/font/FontFace.h"
#include "engine/render/gl/GLCalls.h"
#include "engine/render/gl/GLContext.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace ostrel {

namespace {

GLuint g_texture = 0;
GlyphBitmap g_bitmap;

// A bitmap side in pixels, at most `limit`.
int32_t bitmapSide(double pixels, int32_t limit)
{
    return static_cast<int32_t>(std::clamp(std::ceil(pixels), 0.0, static_cast<double>(limit)));
}

void setEmpty()
{
    g_bitmap.width = 0;
    g_bitmap.height = 0;
    g_bitmap.valid = true;
}

// Sizes the bitmap for the line and clears it; false when its bytes cannot
// be had.
bool prepareBitmap(int32_t width, int32_t height)
{
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    try {
        if (bytes > g_bitmap.pixels.size())
            g_bitmap.pixels.resize(bytes);
    } catch (const std::bad_alloc&) {
        return false;
    }
    std::fill_n(g_bitmap.pixels.begin(), bytes, uint8_t { 0 });
    g_bitmap.width = width;
    g_bitmap.height = height;
    return true;
}

} // namespace

void CanvasTextDrawer::bindGlyphTexture()
{
    if (g_texture == 0) {
        g_texture = cachedGenTexture();
        cachedBindTexture(GL_TEXTURE_2D, g_texture);
        cachedTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        cachedTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        cachedTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        cachedTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    cachedPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    cachedBindTexture(GL_TEXTURE_2D, g_texture);
}

GLuint CanvasTextDrawer::glyphTexture()
{
    return g_texture;
}

void CanvasTextDrawer::releaseGlyphTexture()
{
    if (g_texture != 0)
        cachedDeleteTexture(g_texture);
    g_texture = 0;
    g_bitmap = GlyphBitmap {};
}

const GlyphBitmap& CanvasTextDrawer::renderTextBitmap(const FontFace& face, std::string_view text, uint32_t colour,
    bool stroke, int32_t maxSize)
{
    setEmpty();
    g_bitmap.holdsLine = false;
    g_bitmap.lineWidth = 0;
    if (text.empty())
        return g_bitmap;
    const ui::TextRasterizer& rasterizer = face.rasterizer();
    const ui::TextLineBounds bounds = rasterizer.lineBounds(text);
    if (!bounds.hasGlyphs)
        return g_bitmap;

    // A side beyond the largest texture could not be uploaded at all, so the
    // bitmap keeps the part of the line that fits.
    const int32_t limit = maxSize > 0 ? maxSize : static_cast<int32_t>(ui::TextRasterizer::kMaxPixelSize);
    const double outline = face.outline();
    const double top = std::max(bounds.y + bounds.height, 0.0);
    const int32_t width = bitmapSide(bounds.width + outline, limit);
    const int32_t height = bitmapSide(top - bounds.y + outline, limit);
    if (width == 0 || height == 0 || !prepareBitmap(width, height)) {
        setEmpty();
        return g_bitmap;
    }
    g_bitmap.holdsLine = true;
    // The bitmap has whole pixels; the line's own width places it, so text
    // lines up with what it measures.
    g_bitmap.lineWidth = static_cast<float>(bounds.width + outline);
    g_bitmap.baselineFromTop = static_cast<float>(top + outline / 2);

    ui::TextLineStyle style;
    style.red = static_cast<uint8_t>(colour >> 16);
    style.green = static_cast<uint8_t>(colour >> 8);
    style.blue = static_cast<uint8_t>(colour);
    style.stroke = stroke;
    style.lineWidth = outline;
    if (!rasterizer.drawLine(text, style, outline / 2, g_bitmap.baselineFromTop, { g_bitmap.pixels.data(), width, height })) {
        setEmpty();
        g_bitmap.holdsLine = false;
    }
    return g_bitmap;
}

const GlyphBitmap& CanvasTextDrawer::glyphBitmap()
{
    return g_bitmap;
}

int32_t CanvasTextDrawer::maxTextureSize()
{
    if (GLContext* context = GLContext::current(); context && context->maxTextureSize() > 0)
        return context->maxTextureSize();
    GLint size = 0;
    cachedGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    return size;
}

} // namespace ostrel
