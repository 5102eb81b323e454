// Drawing operations of VectorContext: fill, stroke, clip and the rectangle
// fills that leave the current path alone.
#include "engine/render/vector/VectorContext.h"

#include "engine/render/vector/VectorTessellator.h"
#include "engine/render/vector/VectorTransform.h"

#include <algorithm>
#include <cmath>

namespace ostrel {

namespace {

// Fills join with this miter limit, whatever the state's.
constexpr float kFillMiterLimit = 2.4f;
constexpr float kMaxStrokeWidth = 200.0f;

} // namespace

void VectorContext::fill()
{
    const VectorPaint paint = paintForUse(state().fill);
    flattenPaths();
    VectorTessellator::expandFill(m_cache, m_fringeWidth, kFillMiterLimit);
    if (!m_cache.paths().empty())
        m_renderer->fill(paint, state().composite, state().scissor, m_fringeWidth, m_cache.bounds(), m_cache.paths());
}

void VectorContext::stroke()
{
    const VectorTransform& xform = state().transform;
    const float scale = (std::hypot(xform[0], xform[1]) + std::hypot(xform[2], xform[3])) * 0.5f;
    float width = std::clamp(state().strokeWidth * scale, 0.0f, kMaxStrokeWidth);
    VectorPaint paint = paintForUse(state().stroke);
    if (!(width >= m_fringeWidth)) {
        // A hairline is drawn one fringe wide, faded by its coverage.
        const float coverage = std::clamp(width / m_fringeWidth, 0.0f, 1.0f);
        const float fade = std::isfinite(coverage) ? coverage * coverage : 0.0f;
        paint.innerColor.a *= fade;
        paint.outerColor.a *= fade;
        width = m_fringeWidth;
    }
    flattenPaths();
    VectorTessellator::expandStroke(
        m_cache, width * 0.5f + m_fringeWidth * 0.5f, state().lineCap, state().miterLimit, m_fringeWidth, m_tessTol);
    if (!m_cache.paths().empty())
        m_renderer->stroke(paint, state().composite, state().scissor, m_fringeWidth, width, m_cache.paths());
}

void VectorContext::clip()
{
    flattenPaths();
    VectorTessellator::expandClip(m_cache, kFillMiterLimit);
    // A path with nothing in it starts no clip, so no restore may end one
    // for it.
    if (m_cache.paths().empty())
        return;
    m_renderer->clip(state().composite, m_cache.paths());
    ++top().clip;
}

void VectorContext::fillRectWith(
    const VectorPaint& paint, const VectorCompositeState& composite, float x, float y, float w, float h, const VectorTransform& xform)
{
    m_rectCache.clear();
    m_rectCache.addPath();
    const float corners[4][2] = { { x, y }, { x + w, y }, { x + w, y + h }, { x, y + h } };
    // An upright rectangle whose edges all lie between device pixels covers
    // whole pixels only, so it needs no anti-aliased fringe. Drawn with one,
    // a rectangle narrower than two fringes had the fringes of its opposite
    // edges meet on its pixels and blended them twice (a one-pixel line at
    // half alpha came out at three quarters).
    bool onPixelEdges = xform[1] == 0 && xform[2] == 0;
    for (const auto& corner : corners) {
        float tx = 0, ty = 0;
        vectorTransformPoint(tx, ty, xform, corner[0], corner[1]);
        m_rectCache.addPoint(tx, ty, kVectorPointCorner, m_distTol);
        onPixelEdges = onPixelEdges && liesBetweenDevicePixels(tx) && liesBetweenDevicePixels(ty);
    }
    m_rectCache.closePath();
    m_rectCache.finishPaths(m_distTol);
    VectorTessellator::expandFill(m_rectCache, onPixelEdges ? 0.0f : m_fringeWidth, kFillMiterLimit);
    m_renderer->fill(paint, composite, state().scissor, m_fringeWidth, m_rectCache.bounds(), m_rectCache.paths());
}

bool VectorContext::liesBetweenDevicePixels(float coordinate) const
{
    // The fringe is one device pixel in the context's units.
    const float pixels = coordinate / m_fringeWidth;
    return std::isfinite(pixels) && std::fabs(pixels - std::round(pixels)) < 1e-3f;
}

void VectorContext::fillRect(float x, float y, float w, float h)
{
    fillRectWith(paintForUse(state().fill), state().composite, x, y, w, h, state().transform);
}

bool VectorContext::coversView(float x, float y, float w, float h, const VectorTransform& xform) const
{
    // Only a transform that keeps edges upright maps the rectangle onto a
    // rectangle of the frame.
    if (xform[1] != 0 || xform[2] != 0)
        return false;
    float left = 0, top = 0, right = 0, bottom = 0;
    vectorTransformPoint(left, top, xform, x, y);
    vectorTransformPoint(right, bottom, xform, x + w, y + h);
    if (std::isnan(left) || std::isnan(top) || std::isnan(right) || std::isnan(bottom))
        return false;
    return std::min(left, right) <= 0 && std::min(top, bottom) <= 0 && std::max(left, right) >= m_viewWidth
        && std::max(top, bottom) >= m_viewHeight;
}

void VectorContext::clearRect(float x, float y, float w, float h)
{
    // OPTIMIZATION: games clear the whole canvas every frame. As a fill that
    // is a full-screen pass of the paths shader, the costliest pixels a
    // software rasteriser draws; a clear of the target writes the same
    // transparent black (the copy operation leaves every covered pixel at the
    // paint's zero, edge pixels included) for almost nothing.
    if (coversView(x, y, w, h, state().transform) && m_renderer->clearView())
        return;
    VectorPaint paint = state().fill;
    paint.innerColor = {};
    paint.outerColor = {};
    fillRectWith(paint, vectorCompositeOperation(9), x, y, w, h, state().transform);
}

} // namespace ostrel
