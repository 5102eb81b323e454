/*
 * Turns a text request into a command that later draws the line as one textured quad. create fixes
 * the device scale and takes a face of that size from the font cache; draw, at replay, gets the
 * line's texture and passes it to placeQuad. There quad and quadTop divide bitmap pixels by the
 * scale to get back to canvas units, apply alignment and baseline, and only then the transform.
 * Face and quad must therefore use the same scale, or the text comes out at the wrong size.
 */
#include "engine/render/canvas/CanvasTextDrawCommand.h"

#include "engine/render/canvas/CanvasRenderingContext2D.h"
#include "engine/render/font/CanvasTextDrawer.h"
#include "engine/render/font/FontCache.h"
#include "engine/render/font/FontFace.h"
#include "engine/render/font/FontKey.h"
#include "engine/render/font/GlyphBitmap.h"
#include "engine/render/gl/GLCalls.h"
#include "engine/render/gl/GLStateCache.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>

namespace ostrel {

// Only the magnitude counts, so a negative size passes.
bool CanvasTextDrawCommand::isDrawable(float fontSize, const std::string& text)
{
    return !(std::fabs(fontSize) < FLT_EPSILON) && !text.empty();
}

std::unique_ptr<CanvasTextDrawCommand> CanvasTextDrawCommand::create(const CanvasTextRequest& request)
{
    if (!isDrawable(request.fontSize, request.text))
        return nullptr;
    // Signs are kept: a mirrored transform draws at scale 1.
    const float scale = std::max({ request.transform.a, request.transform.d, 1.0f });
    // With a = 2, d = 1.5, size 20 and line width 1 the scale is 2, giving a face of size 40 and
    // stroke 2. A bitmap 100 pixels wide then spans 50 canvas units, which the transform stretches
    // to 100 again.
    const FontKey key(request.font, request.bold, request.italic, request.fontSize * scale, request.strokeWidth * scale);
    return std::unique_ptr<CanvasTextDrawCommand>(new CanvasTextDrawCommand(request, scale, FontCache::get(key)));
}

// Copies what drawing needs, as the command outlives the request. The shift drops the colour's
// lowest byte: 0x336699FF becomes 0x336699.
CanvasTextDrawCommand::CanvasTextDrawCommand(const CanvasTextRequest& request, float scale,
    std::shared_ptr<const FontFace> face)
    : m_face(std::move(face))
    , m_colour(request.color >> 8)
    , m_x(request.x)
    , m_y(request.y)
    , m_text(request.text)
    , m_stroke(request.stroke)
    , m_transform { request.transform.a, request.transform.b, request.transform.c, request.transform.d, request.transform.e,
          request.transform.f }
    , m_align(request.align)
    , m_baseline(request.baseline)
    , m_scale(scale)
{
}

void CanvasTextDrawCommand::draw(int /*viewWidth*/, int /*viewHeight*/, int /*screen*/)
{
    const CanvasTextDrawer::LineTexture& line
        = CanvasTextDrawer::lineTexture(m_face, m_text, m_colour, m_stroke, CanvasTextDrawer::maxTextureSize());
    placeQuad(line.texture, line.placement);
}

void CanvasTextDrawCommand::placeQuad(GLuint texture, const GlyphBitmap& placement)
{
    const std::optional<std::array<float, 16>> vertices = quad(placement);
    if (!vertices || texture == 0)
        return;
    cachedBindTexture(GL_TEXTURE_2D, texture);
    // The stride of 16 bytes is four floats, with u and v two floats in. GL reads this local array
    // at the draw call, so it must live until then.
    cachedVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, vertices->data());
    cachedVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 16, vertices->data() + 2);
    // A mirroring transform turns the quad's back to the viewer.
    const GLStateCache* cache = GLStateCache::current();
    // With no current cache, culling counts as off and is left alone. Otherwise it is switched
    // back on after the draw only if it was on before.
    const bool culling = cache && cache->capability(GL_CULL_FACE);
    if (culling)
        cachedDisable(GL_CULL_FACE);
    static const uint16_t kQuadIndices[6] = { 2, 1, 0, 1, 2, 3 };
    cachedDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, kQuadIndices);
    if (culling)
        cachedEnable(GL_CULL_FACE);
}

std::optional<std::array<float, 16>> CanvasTextDrawCommand::quad(const GlyphBitmap& bitmap) const
{
    if (bitmap.width <= 0 || bitmap.height <= 0)
        return std::nullopt;
    const float s = m_scale;
    const float width = static_cast<float>(bitmap.width) / s;
    const float height = static_cast<float>(bitmap.height) / s;
    // Alignment goes by the whole line at its exact width (the bitmap is
    // rounded up to whole pixels), also when the bitmap holds only the part
    // of it that fits in a texture.
    const float lineWidth = (bitmap.lineWidth > 0 ? bitmap.lineWidth : static_cast<float>(bitmap.width)) / s;
    float left = m_x;
    if (m_align == kAlignRight)
        left = m_x - lineWidth;
    else if (m_align == kAlignCenter)
        left = m_x - lineWidth / 2;
    const float top = quadTop(bitmap, height);

    const auto& t = m_transform;
    // v is 0 along the top edge and 1 along the bottom, so the bitmap's first row lands at the
    // top.
    auto corner = [&](float x, float y, float u, float v, float* out) {
        out[0] = t[0] * x + t[2] * y + t[4];
        out[1] = t[1] * x + t[3] * y + t[5];
        out[2] = u;
        out[3] = v;
    };
    std::array<float, 16> vertices {};
    corner(left, top + height, 0, 1, &vertices[0]);
    corner(left, top, 0, 0, &vertices[4]);
    corner(left + width, top + height, 1, 1, &vertices[8]);
    corner(left + width, top, 1, 0, &vertices[12]);
    return vertices;
}

float CanvasTextDrawCommand::quadTop(const GlyphBitmap& bitmap, float height) const
{
    const float s = m_scale;
    const float ascent = m_face->ascent() / s;
    const float descent = m_face->descent() / s;
    // Here the baseline's place within the bitmap is known and is shifted to the requested one.
    // With scale 1, y = 100, ascent 16, descent 4 and baselineFromTop 18, alphabetic puts the top
    // at 82, top at 98, middle at 88 and bottom at 78.
    if (bitmap.holdsLine) {
        float baseline = bitmap.baselineFromTop / s;
        switch (m_baseline) {
        case kBaselineIdeographic:
        case kBaselineBottom: baseline += descent; break;
        case kBaselineMiddle: baseline += (descent - ascent) / 2; break;
        case kBaselineTop:
        case kBaselineHanging: baseline -= ascent; break;
        default: break;
        }
        return m_y - baseline;
    }
    // Otherwise the bitmap's own edges or centre are set on y, and only the alphabetic case uses
    // the ascent.
    switch (m_baseline) {
    case kBaselineIdeographic:
    case kBaselineBottom: return m_y - height;
    case kBaselineMiddle: return m_y - height / 2;
    case kBaselineTop:
    case kBaselineHanging: return m_y;
    default: return m_y - ascent;
    }
}

} // namespace ostrel
