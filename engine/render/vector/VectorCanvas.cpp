/*
 * Turns the calls of a 2D canvas context into calls on one VectorContext, converting what differs:
 * operation numbers, packed colours, cap and arc codes, and gradient descriptions. The rest is
 * passed straight through, so the drawing state lives in the context's state stack and not here.
 * What is kept here is the last gradient, so that repeating a style does not build another ramp
 * texture. Drawing calls belong between beginFrame and endFrame, which has the back end draw what
 * was recorded.
 */
#include "engine/render/vector/VectorCanvas.h"

#include "engine/render/vector/VectorDrawCommands.h"
#include "engine/render/vector/VectorGLBackend.h"

#include <algorithm>

namespace ostrel {

std::unique_ptr<VectorCanvas> VectorCanvas::create(GLuint framebuffer, GLuint stencilRenderbuffer)
{
    auto backend = std::make_unique<VectorGLBackend>(
        framebuffer, stencilRenderbuffer, VectorGLBackend::kAntialias | VectorGLBackend::kStencilStrokes | VectorGLBackend::kDebug);
    // Taken before the move below empties `backend`. The context becomes the owner, so this
    // pointer is good only as long as m_context lives.
    VectorGLBackend* backendPointer = backend.get();
    std::unique_ptr<VectorCanvas> canvas(new VectorCanvas());
    canvas->m_context = VectorContext::create(std::move(backend));
    // A failed create has already destroyed the back end, so the raw pointer is stored only after
    // this test.
    if (!canvas->m_context)
        return nullptr;
    canvas->m_backend = backendPointer;
    return canvas;
}

VectorCanvas::~VectorCanvas() = default;

void VectorCanvas::beginFrame(int width, int height)
{
    // A ratio of 1 makes one canvas unit one device pixel, so the antialiasing fringe is one unit
    // wide.
    m_context->beginFrame(width, height, 1);
}

void VectorCanvas::endFrame(int flipY)
{
    m_context->endFrame(flipY);
}

void VectorCanvas::save()
{
    m_context->save();
}

void VectorCanvas::restore()
{
    m_context->restore();
}

void VectorCanvas::scale(float x, float y)
{
    m_context->scale(x, y);
}

void VectorCanvas::rotate(float angle)
{
    m_context->rotate(angle);
}

void VectorCanvas::translate(float x, float y)
{
    m_context->translate(x, y);
}

void VectorCanvas::transform(float a, float b, float c, float d, float e, float f)
{
    m_context->transform(a, b, c, d, e, f);
}

void VectorCanvas::setTransform(float a, float b, float c, float d, float e, float f)
{
    // transform() multiplies into the current matrix, so the reset has to come first: against the
    // identity the six values come out unchanged.
    m_context->resetTransform();
    m_context->transform(a, b, c, d, e, f);
}

void VectorCanvas::setGlobalAlpha(float alpha)
{
    m_context->setGlobalAlpha(alpha);
}

void VectorCanvas::setGlobalCompositeOperation(int op)
{
    // The context counts from 0: 1 becomes 0 (source-over) and 11 becomes 10 (xor). A 0 becomes
    // -1, which is out of range and gives copy.
    m_context->setGlobalCompositeOperation(op - 1);
}

// Colour and gradient share the state's one fill paint, so this replaces a gradient. The gradient
// cache is left alone, and setting the same gradient again still needs no new ramp.
void VectorCanvas::setFillColor(uint32_t rgba)
{
    m_context->setFillColor(vectorColorFromWord(rgba));
}

void VectorCanvas::setStrokeColor(uint32_t rgba)
{
    m_context->setStrokeColor(vectorColorFromWord(rgba));
}

std::optional<VectorPaint> VectorCanvas::gradientPaint(VectorGradientKind kind, const void* description, size_t byteLength)
{
    const bool radial = kind == VectorGradientKind::Radial;
    const std::optional<GradientDescription> gradient = GradientDescription::parse(radial, description, byteLength);
    if (!gradient)
        return std::nullopt;
    // A 2D context gives each new frame its styles again; a gradient style
    // that is still current needs no new ramp texture.
    const auto* bytes = static_cast<const uint8_t*>(description);
    // Equal bytes are not enough. The kind decides how they are parsed, and the context deletes a
    // replaced ramp after the frame, so the cached paint counts only while its texture is still
    // the current one; image 0 means no texture and never matches. Only one gradient is
    // remembered: setting A, B, A builds three ramps. The paint can be reused under another
    // transform or global alpha because those are applied to a copy when it is drawn.
    const bool same = kind == m_lastGradientKind && m_lastGradientPaint.image != 0
        && m_lastGradientPaint.image == m_context->gradientTexture()
        && std::equal(bytes, bytes + byteLength, m_lastGradient.begin(), m_lastGradient.end());
    if (same)
        return m_lastGradientPaint;
    if (radial)
        m_lastGradientPaint = m_context->radialGradient(gradient->stops, gradient->x0, gradient->y0, gradient->r0, gradient->x1, gradient->y1, gradient->r1);
    else
        m_lastGradientPaint = m_context->linearGradient(gradient->stops, gradient->x0, gradient->y0, gradient->x1, gradient->y1);
    // Bytes, kind and paint must change together, or a later match would hand out the paint of
    // another gradient.
    m_lastGradient.assign(bytes, bytes + byteLength);
    m_lastGradientKind = kind;
    return m_lastGradientPaint;
}

bool VectorCanvas::setFillGradient(VectorGradientKind kind, const void* description, size_t byteLength)
{
    const std::optional<VectorPaint> paint = gradientPaint(kind, description, byteLength);
    if (paint)
        m_context->setFillPaint(*paint);
    return paint.has_value();
}

bool VectorCanvas::setStrokeGradient(VectorGradientKind kind, const void* description, size_t byteLength)
{
    const std::optional<VectorPaint> paint = gradientPaint(kind, description, byteLength);
    if (paint)
        m_context->setStrokePaint(*paint);
    return paint.has_value();
}

void VectorCanvas::setLineWidth(float width)
{
    m_context->setStrokeWidth(width);
}

// Reads back the width as set on the current state, without the transform's scale or the limit of
// 200 that stroke() applies: a width of 300 reads as 300.
float VectorCanvas::lineWidth() const
{
    return m_context->strokeWidth();
}

void VectorCanvas::setLineCap(int cap)
{
    VectorLineCap lineCap = VectorLineCap::Butt;
    if (cap == 1)
        lineCap = VectorLineCap::Round;
    else if (cap == 2)
        lineCap = VectorLineCap::Square;
    m_context->setLineCap(lineCap);
}

void VectorCanvas::beginPath()
{
    m_context->beginPath();
}

void VectorCanvas::closePath()
{
    m_context->closePath();
}

void VectorCanvas::moveTo(float x, float y)
{
    m_context->moveTo(x, y);
}

void VectorCanvas::lineTo(float x, float y)
{
    m_context->lineTo(x, y);
}

void VectorCanvas::rect(float x, float y, float w, float h)
{
    m_context->rect(x, y, w, h);
}

void VectorCanvas::quadraticCurveTo(float cx, float cy, float x, float y)
{
    m_context->quadTo(cx, cy, x, y);
}

void VectorCanvas::bezierCurveTo(float c1x, float c1y, float c2x, float c2y, float x, float y)
{
    m_context->bezierTo(c1x, c1y, c2x, c2y, x, y);
}

void VectorCanvas::arc(float cx, float cy, float r, float a0, float a1, bool anticlockwise)
{
    m_context->arc(cx, cy, r, a0, a1, anticlockwise ? VectorArcDirection::CounterClockwise : VectorArcDirection::Clockwise);
}

void VectorCanvas::fill()
{
    m_context->fill();
}

void VectorCanvas::stroke()
{
    m_context->stroke();
}

// The clip is counted on the current state and ends at the restore that leaves it. An empty path
// starts no clip.
void VectorCanvas::clip()
{
    m_context->clip();
}

void VectorCanvas::fillRect(float x, float y, float w, float h)
{
    m_context->fillRect(x, y, w, h);
}

// Unlike fillRect, this ignores the fill colour, global alpha and composite operation of the
// state.
void VectorCanvas::clearRect(float x, float y, float w, float h)
{
    m_context->clearRect(x, y, w, h);
}

void VectorCanvas::drawText(std::unique_ptr<CanvasTextCommand> command)
{
    m_context->drawText(std::move(command));
}

void VectorCanvas::strokeText(std::unique_ptr<CanvasTextCommand> command)
{
    m_context->strokeText(std::move(command));
}

void VectorCanvas::drawImage(std::unique_ptr<CanvasImageCommand> command)
{
    m_context->drawImage(std::move(command));
}

} // namespace ostrel
