/*
 * Keeps the state stack, the gradient textures and the frame cycle of the vector rasteriser.
 * Setters write to the top state, and drawing calls read that state when they are made and hand
 * the result to the back end, which draws it all at flush. Paints are stored as given; transform
 * and global alpha are applied to a copy at each use. Gradient textures that get replaced wait in
 * a list until the frame that may sample them has been drawn. The stack must hold at least one
 * state, since top() and state() index by depth minus one.
 */
#include "engine/render/vector/VectorContext.h"

#include "engine/render/vector/VectorDrawCommands.h"
#include "engine/render/vector/VectorTransform.h"

#include <algorithm>

namespace ostrel {

namespace {

// Counts floats, not path commands. It is only the starting capacity; the list can grow past it.
constexpr size_t kInitialCommands = 256;

} // namespace

VectorContext::VectorContext(std::unique_ptr<VectorRendererCallbacks> renderer)
    : m_renderer(std::move(renderer))
{
    m_commands.reserve(kInitialCommands);
}

std::unique_ptr<VectorContext> VectorContext::create(std::unique_ptr<VectorRendererCallbacks> renderer)
{
    if (!renderer)
        return nullptr;
    std::unique_ptr<VectorContext> context(new VectorContext(std::move(renderer)));
    // The depth starts at 0, where top() would index before the array, so save() has to make the
    // first state before reset() can fill it.
    context->save();
    context->reset();
    context->setDevicePixelRatio(1);
    if (!context->m_renderer->create())
        return nullptr;
    return context;
}

VectorContext::~VectorContext()
{
    // Textures go while the back end that made them still exists.
    deleteRetiredGradients();
    if (m_gradientTexture)
        m_renderer->deleteTexture(m_gradientTexture);
    m_gradientTexture = 0;
}

// The tolerances and the fringe are in context units, and dividing by the ratio keeps them
// constant in device pixels. A ratio of 2 gives 0.125, 0.005 and a fringe of 0.5 units, which is
// one device pixel. The ratio must not be 0.
void VectorContext::setDevicePixelRatio(float ratio)
{
    m_tessTol = 0.25f / ratio;
    m_distTol = 0.01f / ratio;
    m_fringeWidth = 1.0f / ratio;
    m_devicePixelRatio = ratio;
}

void VectorContext::beginFrame(int width, int height, float devicePixelRatio)
{
    // Clips of the states dropped here end with the frame that drew them.
    m_stateDepth = 0;
    // At depth 0 save() copies nothing and just opens the first slot, which reset() then fills.
    // Saves left open in the last frame therefore neither pile up nor leak their settings into
    // this one.
    save();
    reset();
    setDevicePixelRatio(devicePixelRatio);
    m_viewWidth = static_cast<float>(width);
    m_viewHeight = static_cast<float>(height);
    m_renderer->viewport(static_cast<float>(width), static_cast<float>(height), devicePixelRatio);
}

void VectorContext::endFrame(int flipY)
{
    // Only path commands are dropped here. The draw calls already sit in the back end and are
    // drawn by the flush, which must come before the retired ramps they may sample are deleted.
    m_commands.clear();
    m_firstUnflattened = 0;
    m_renderer->flush(flipY);
    deleteRetiredGradients();
}

void VectorContext::save()
{
    // At depth 32 the next slot would lie past the end of m_states.
    if (m_stateDepth >= kMaxStates)
        return;
    if (m_stateDepth > 0) {
        m_states[static_cast<size_t>(m_stateDepth)] = m_states[static_cast<size_t>(m_stateDepth - 1)];
        // A clip belongs to the state it was set on: it lasts until the
        // restore that leaves that state, not the first restore after it.
        m_states[static_cast<size_t>(m_stateDepth)].clip = 0;
    }
    ++m_stateDepth;
}

void VectorContext::restore()
{
    if (m_stateDepth < 1)
        return;
    // Ends one clip in the back end for each one counted on this state and leaves the count at 0.
    // This happens on the last remaining state too, which is then kept with its other settings so
    // that top() stays valid.
    for (; top().clip > 0; --top().clip)
        m_renderer->popClip();
    if (m_stateDepth >= 2)
        --m_stateDepth;
}

void VectorContext::reset()
{
    top() = vectorResetState();
}

void VectorContext::transform(float a, float b, float c, float d, float e, float f)
{
    // The new matrix is the left operand, so it acts on points before the existing one. After
    // translate(10, 0) and scale(2, 2), the point (1, 0) is first scaled to 2 and then moved to
    // 12.
    VectorTransform t { a, b, c, d, e, f };
    vectorTransformMultiply(t, top().transform);
    top().transform = t;
}

void VectorContext::resetTransform()
{
    top().transform = kVectorIdentity;
}

void VectorContext::translate(float x, float y)
{
    const VectorTransform t = vectorTranslate(x, y);
    transform(t[0], t[1], t[2], t[3], t[4], t[5]);
}

void VectorContext::rotate(float angle)
{
    const VectorTransform t = vectorRotate(angle);
    transform(t[0], t[1], t[2], t[3], t[4], t[5]);
}

void VectorContext::scale(float x, float y)
{
    const VectorTransform t = vectorScale(x, y);
    transform(t[0], t[1], t[2], t[3], t[4], t[5]);
}

void VectorContext::setStrokeWidth(float width)
{
    top().strokeWidth = width;
}

float VectorContext::strokeWidth() const
{
    return state().strokeWidth;
}

void VectorContext::setLineCap(VectorLineCap cap)
{
    top().lineCap = cap;
}

void VectorContext::setGlobalAlpha(float alpha)
{
    // Replaces the old value and does not multiply with it: setting 0.5 twice leaves 0.5.
    top().alpha = alpha;
}

void VectorContext::setGlobalCompositeOperation(int op)
{
    top().composite = vectorCompositeOperation(op);
}

void VectorContext::setFillColor(const VectorColor& color)
{
    top().fill = vectorColorPaint(color);
}

void VectorContext::setFillPaint(const VectorPaint& paint)
{
    top().fill = paint;
}

void VectorContext::setStrokeColor(const VectorColor& color)
{
    top().stroke = vectorColorPaint(color);
}

void VectorContext::setStrokePaint(const VectorPaint& paint)
{
    top().stroke = paint;
}

int32_t VectorContext::makeGradientTexture(std::span<const VectorGradientStop> stops)
{
    const std::vector<uint8_t> row = vectorGradientRow(stops);
    // The texture it replaces may still be sampled by calls recorded in this
    // frame, so it is deleted only once the frame has been drawn.
    if (m_gradientTexture)
        m_retiredGradients.push_back(m_gradientTexture);
    // The back end has to take the pixels during this call, because `row` is freed on return.
    m_gradientTexture = m_renderer->createTexture(VectorTextureType::Rgba, kVectorGradientWidth, 1, kVectorImageNearest, row.data());
    return m_gradientTexture;
}

// The current gradient texture is not in this list, so it survives the frame and VectorCanvas can
// go on using its cached paint.
void VectorContext::deleteRetiredGradients()
{
    for (int32_t id : m_retiredGradients)
        m_renderer->deleteTexture(id);
    m_retiredGradients.clear();
}

VectorPaint VectorContext::linearGradient(std::span<const VectorGradientStop> stops, float x0, float y0, float x1, float y1)
{
    return vectorLinearGradientPaint(makeGradientTexture(stops), x0, y0, x1, y1);
}

VectorPaint VectorContext::radialGradient(
    std::span<const VectorGradientStop> stops, float x0, float y0, float /*r0*/, float /*x1*/, float /*y1*/, float r1)
{
    return vectorRadialGradientPaint(makeGradientTexture(stops), x0, y0, r1);
}

VectorPaint VectorContext::paintForUse(const VectorPaint& source) const
{
    VectorPaint paint = source;
    vectorTransformMultiply(paint.transform, state().transform);
    paint.innerColor.a *= state().alpha;
    paint.outerColor.a *= state().alpha;
    return paint;
}

void VectorContext::drawText(std::unique_ptr<CanvasTextCommand> command)
{
    recordText(std::move(command), state().fill);
}

void VectorContext::strokeText(std::unique_ptr<CanvasTextCommand> command)
{
    recordText(std::move(command), state().stroke);
}

// Both text calls end here and differ only in whose alpha they pass, the fill's or the stroke's.
// `source` refers to the live state, hence the copy before scaling. A null command is dropped.
void VectorContext::recordText(std::unique_ptr<CanvasTextCommand> command, const VectorPaint& source)
{
    if (!command)
        return;
    // The command draws its own colour; the paint gives it only the alpha.
    VectorPaint paint = source;
    paint.innerColor.a *= state().alpha;
    paint.outerColor.a *= state().alpha;
    m_renderer->text(std::move(command), state().composite, paint, state().scissor);
}

void VectorContext::drawImage(std::unique_ptr<CanvasImageCommand> command)
{
    recordImage(std::move(command), state().alpha);
}

void VectorContext::recordImage(std::unique_ptr<CanvasImageCommand> command, float alpha)
{
    if (!command)
        return;
    // The back end multiplies the picture's texels by the paint's alpha.
    const VectorPaint paint = vectorColorPaint(VectorColor { 1, 1, 1, alpha });
    m_renderer->image(std::move(command), state().composite, paint, state().scissor);
}

} // namespace ostrel
