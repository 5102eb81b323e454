#include "engine/render/font/CanvasTextDrawer.h"

#include "engine/render/font/FontFace.h"
#include "engine/render/gl/GLCalls.h"
#include "engine/render/gl/GLContext.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <new>
#include <string>
#include <unordered_map>

namespace ostrel {

namespace {

GlyphBitmap g_bitmap;
bool g_holdsTextures = false;

// What makes two draws of a line give the same pixels. The kept line holds
// its face, so the face's address stays that face's.
struct LineKey {
    const FontFace* face = nullptr;
    std::string text;
    uint32_t colour = 0;
    bool stroke = false;
    int32_t maxSize = 0;

    friend bool operator==(const LineKey&, const LineKey&) = default;
};

struct LineKeyHash {
    size_t operator()(const LineKey& key) const
    {
        size_t hash = std::hash<std::string>()(key.text);
        for (const size_t part : { std::hash<const FontFace*>()(key.face), size_t { key.colour }, size_t { key.stroke },
                 static_cast<size_t>(key.maxSize) })
            hash = hash * 31 + part;
        return hash;
    }
};

struct KeptLine {
    std::shared_ptr<const FontFace> face;
    CanvasTextDrawer::LineTexture line;
    size_t bytes = 0;
    uint64_t lastUse = 0;
};

using LineMap = std::unordered_map<LineKey, KeptLine, LineKeyHash>;

LineMap& keptLines()
{
    static LineMap lines;
    return lines;
}

size_t g_keptBytes = 0;
uint64_t g_useCount = 0;

void dropLine(LineMap::iterator line)
{
    if (line->second.line.texture != 0)
        cachedDeleteTexture(line->second.line.texture);
    g_keptBytes -= line->second.bytes;
    keptLines().erase(line);
}

// Makes room for a line of `bytes`, dropping the lines drawn longest ago.
void makeRoom(size_t bytes)
{
    LineMap& lines = keptLines();
    while (!lines.empty()
        && (lines.size() >= CanvasTextDrawer::kMaxKeptLines || g_keptBytes + bytes > CanvasTextDrawer::kMaxKeptBytes)) {
        auto oldest = lines.begin();
        for (auto line = lines.begin(); line != lines.end(); ++line) {
            if (line->second.lastUse < oldest->second.lastUse)
                oldest = line;
        }
        dropLine(oldest);
    }
}

// A texture holding the bitmap's pixels; the unpack alignment is 1.
GLuint uploadLine(const GlyphBitmap& bitmap)
{
    const GLuint texture = cachedGenLinearClampedTexture();
    cachedTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, bitmap.width, bitmap.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, bitmap.pixels.data());
    return texture;
}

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

// OPTIMIZATION: each line keeps its own texture. Lines drawn again (most
// text of a game, every frame) are neither laid out nor uploaded again, and
// no upload goes into a texture that earlier draws of the frame still read,
// which makes GL finish those draws first.
const CanvasTextDrawer::LineTexture& CanvasTextDrawer::lineTexture(const std::shared_ptr<const FontFace>& face,
    std::string_view text, uint32_t colour, bool stroke, int32_t maxSize)
{
    g_holdsTextures = true;
    cachedPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    LineKey key { face.get(), std::string(text), colour, stroke, maxSize };
    LineMap& lines = keptLines();
    if (auto found = lines.find(key); found != lines.end()) {
        found->second.lastUse = ++g_useCount;
        return found->second.line;
    }
    const GlyphBitmap& bitmap = renderTextBitmap(*face, text, colour, stroke, maxSize);
    KeptLine kept;
    kept.face = face;
    kept.line.placement.width = bitmap.width;
    kept.line.placement.height = bitmap.height;
    kept.line.placement.valid = bitmap.valid;
    kept.line.placement.holdsLine = bitmap.holdsLine;
    kept.line.placement.baselineFromTop = bitmap.baselineFromTop;
    kept.line.placement.lineWidth = bitmap.lineWidth;
    kept.bytes = static_cast<size_t>(bitmap.width) * static_cast<size_t>(bitmap.height) * 4;
    kept.lastUse = ++g_useCount;
    makeRoom(kept.bytes);
    if (bitmap.width > 0 && bitmap.height > 0)
        kept.line.texture = uploadLine(bitmap);
    g_keptBytes += kept.bytes;
    return lines.emplace(std::move(key), std::move(kept)).first->second.line;
}

bool CanvasTextDrawer::holdsTextures()
{
    return g_holdsTextures;
}

size_t CanvasTextDrawer::keptLineCount()
{
    return keptLines().size();
}

void CanvasTextDrawer::releaseTextures()
{
    LineMap& lines = keptLines();
    while (!lines.empty())
        dropLine(lines.begin());
    g_holdsTextures = false;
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
