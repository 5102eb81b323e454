// Rectangles, images and canvases of the 2D context.

#include "engine/render/canvas/CanvasRenderingContext2D.h"

#include "engine/base/Log.h"
#include "engine/base/Saturate.h"
#include "engine/render/canvas/CanvasImageDrawCommand.h"
#include "engine/render/canvas/CanvasRenderTarget.h"
#include "engine/render/canvas/HTMLCanvasElement.h"
#include "engine/render/image/Image.h"
#include "engine/render/vector/VectorCanvas.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <initializer_list>

namespace ostrel {

namespace {

// A rectangle with a negative side moved so that the side is positive.
struct FloatRect {
    float x, y, w, h;
};

FloatRect normalised(float x, float y, float w, float h)
{
    if (w < 0) {
        x += w;
        w = -w;
    }
    if (h < 0) {
        y += h;
        h = -h;
    }
    return FloatRect { x, y, w, h };
}

// Whether a rectangle with these sides covers nothing: a side of 0 or not a
// number. A side below one unit still covers as much as the transform makes
// of it: a game that draws in world units draws a sprite a quarter of a unit
// wide under a scale of 200 as 50 pixels.
bool isEmpty(float w, float h)
{
    return !(std::fabs(w) > 0 && std::fabs(h) > 0);
}

// Whether every number of an image or canvas draw is finite: a draw with
// one that is NaN or infinite (a position a game's physics made NaN, say)
// draws nothing at all.
bool allFinite(std::initializer_list<float> values)
{
    return std::all_of(values.begin(), values.end(), [](float value) { return std::isfinite(value); });
}

void logNullImage()
{
    logMessage(kLogError, "nativeDrawImage: image is null");
}

} // namespace

CanvasRenderingContext2D::Bounds CanvasRenderingContext2D::transformedBounds(float x, float y, float w, float h) const
{
    const FloatRect r = normalised(x, y, w, h);
    const CanvasTransform& t = m_transform;
    Bounds bounds { FLT_MAX, FLT_MAX, -1, -1 };
    const float xs[2] = { r.x, r.x + r.w };
    const float ys[2] = { r.y, r.y + r.h };
    for (const float px : xs) {
        for (const float py : ys) {
            const float tx = t.a * px + t.c * py + t.e;
            const float ty = t.b * px + t.d * py + t.f;
            bounds.minX = std::min(bounds.minX, tx);
            bounds.minY = std::min(bounds.minY, ty);
            bounds.maxX = std::max(bounds.maxX, tx);
            bounds.maxY = std::max(bounds.maxY, ty);
        }
    }
    return bounds;
}

bool CanvasRenderingContext2D::isVisible(float x, float y, float w, float h) const
{
    const Bounds b = transformedBounds(x, y, w, h);
    return b.maxX > 0 && b.maxY > 0 && b.minX < static_cast<float>(m_renderTarget->width())
        && b.minY < static_cast<float>(m_renderTarget->height());
}

void CanvasRenderingContext2D::fillRect(float x, float y, float w, float h)
{
    if (!isVisible(x, y, w, h) || !ensureFrame())
        return;
    m_vectorCanvas->fillRect(x, y, w, h);
}

void CanvasRenderingContext2D::clearRect(int32_t x, int32_t y, int32_t w, int32_t h)
{
    if (w == 0 || h == 0)
        return;
    const auto fx = static_cast<float>(x), fy = static_cast<float>(y);
    const auto fw = static_cast<float>(w), fh = static_cast<float>(h);
    if (!isVisible(fx, fy, fw, fh) || !ensureFrame())
        return;
    m_vectorCanvas->clearRect(fx, fy, fw, fh);
}

std::array<float, 16> CanvasRenderingContext2D::quadVertices(float dx, float dy, float dw, float dh, float uMin,
    float vMin, float uMax, float vMax) const
{
    const FloatRect d = normalised(dx, dy, dw, dh);
    const float left = d.x, top = d.y, right = d.x + d.w, bottom = d.y + d.h;
    // Corners (left, bottom), (left, top), (right, bottom), (right, top); the
    // texture's row 0 is the picture's top row.
    const float corners[4][4] = {
        { left, bottom, uMin, vMax }, { left, top, uMin, vMin }, { right, bottom, uMax, vMax }, { right, top, uMax, vMin },
    };
    const CanvasTransform& t = m_transform;
    std::array<float, 16> vertices {};
    for (size_t i = 0; i < 4; ++i) {
        const float x = corners[i][0], y = corners[i][1];
        vertices[i * 4] = t.a * x + t.c * y + t.e;
        vertices[i * 4 + 1] = t.b * x + t.d * y + t.f;
        vertices[i * 4 + 2] = corners[i][2];
        vertices[i * 4 + 3] = corners[i][3];
    }
    return vertices;
}

void CanvasRenderingContext2D::drawImage(Image* image, float dx, float dy)
{
    if (!image) {
        logNullImage();
        return;
    }
    const auto iw = static_cast<float>(image->width());
    const auto ih = static_cast<float>(image->height());
    if (image->width() == 0 || image->height() == 0)
        return;
    drawImageRect(image, 0, 0, iw, ih, dx, dy, iw, ih);
}

void CanvasRenderingContext2D::drawImageScaled(Image* image, float dx, float dy, float dw, float dh)
{
    if (!image) {
        logNullImage();
        return;
    }
    if (dw == 0 || dh == 0 || image->width() == 0 || image->height() == 0)
        return;
    drawImageRect(image, 0, 0, static_cast<float>(image->width()), static_cast<float>(image->height()), dx, dy, dw, dh);
}

void CanvasRenderingContext2D::drawImageRect(Image* image, float sx, float sy, float sw, float sh, float dx, float dy,
    float dw, float dh)
{
    if (!image) {
        logNullImage();
        return;
    }
    if (isEmpty(sw, sh) || isEmpty(dw, dh) || !allFinite({ sx, sy, sw, sh, dx, dy, dw, dh }))
        return;
    if (image->width() <= 0 || image->height() <= 0 || !isVisible(dx, dy, dw, dh))
        return;
    const FloatRect s = normalised(sx, sy, sw, sh);
    const auto iw = static_cast<float>(image->width());
    const auto ih = static_cast<float>(image->height());
    if (!ensureFrame())
        return;
    const std::array<float, 16> vertices = quadVertices(dx, dy, dw, dh, s.x / iw, s.y / ih, (s.x + s.w) / iw, (s.y + s.h) / ih);
    m_vectorCanvas->drawImage(std::make_unique<CanvasImageDrawCommand>(*image, vertices, m_renderTarget->shared2d()));
    submitAtBatchSize();
}

void CanvasRenderingContext2D::drawCanvas(HTMLCanvasElement* canvas, float dx, float dy)
{
    if (!canvas)
        return;
    const auto cw = static_cast<float>(canvas->width());
    const auto ch = static_cast<float>(canvas->height());
    drawCanvasRect(canvas, 0, 0, cw, ch, dx, dy, cw, ch);
}

void CanvasRenderingContext2D::drawCanvasScaled(HTMLCanvasElement* canvas, float dx, float dy, float dw, float dh)
{
    if (!canvas)
        return;
    drawCanvasRect(canvas, 0, 0, static_cast<float>(canvas->width()), static_cast<float>(canvas->height()), dx, dy, dw, dh);
}

void CanvasRenderingContext2D::drawCanvasRect(HTMLCanvasElement* canvas, float sx, float sy, float sw, float sh,
    float dx, float dy, float dw, float dh)
{
    if (!canvas)
        return;
    if (isEmpty(sw, sh) || isEmpty(dw, dh) || !allFinite({ sx, sy, sw, sh, dx, dy, dw, dh }))
        return;
    if (!isVisible(dx, dy, dw, dh))
        return;
    RenderingContext* source = canvas->renderingContext();
    if (!source) {
        clearRect(toInt32Saturated(dx), toInt32Saturated(dy), toInt32Saturated(dw), toInt32Saturated(dh));
        return;
    }
    const auto cw = static_cast<float>(std::max(canvas->width(), 1));
    const auto ch = static_cast<float>(std::max(canvas->height(), 1));
    const FloatRect s = normalised(sx, sy, sw, sh);
    // The copy is taken now, at recording time; drawing into this canvas
    // afterwards (also when it is the source) does not change what shows.
    ObjectRef<WebGLTexture> texture = source->textureObject();
    if (!texture || !ensureFrame())
        return;
    const std::array<float, 16> vertices = quadVertices(dx, dy, dw, dh, s.x / cw, s.y / ch, (s.x + s.w) / cw, (s.y + s.h) / ch);
    m_vectorCanvas->drawImage(std::make_unique<CanvasImageDrawCommand>(std::move(texture), vertices));
    submitAtBatchSize();
}

} // namespace ostrel
