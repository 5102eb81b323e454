#include "engine/render/canvas/RenderingContext.h"

#include "engine/render/canvas/CanvasHost.h"
#include "engine/render/canvas/HTMLCanvasElement.h"
#include "engine/render/gl/GLContext.h"

#include <atomic>
#include <utility>

namespace ostrel {

namespace {

// Image ids of rendering contexts: process-wide, the first context gets 0.
// Images count separately.
std::atomic<int32_t> gNextImageId{0};

GLRect toGLRect(const RenderingContext::ContextRect& rect)
{
    return GLRect{ rect.x, rect.y, rect.width, rect.height };
}

} // namespace

RenderingContext::RenderingContext(HTMLCanvasElement* canvas, RenderingContextKind kind)
    : m_runtime(CanvasHost::current())
    , m_canvas(canvas)
    , m_kind(kind)
    , m_imageId(gNextImageId.fetch_add(1))
{
    installOwnerRectsReader();
    if (m_canvas)
        m_canvas->protect();
}

RenderingContext::~RenderingContext()
{
    m_batchTarget.reset();
    if (!m_canvas)
        return;
    // The canvas may go with this unprotect, so it forgets us first.
    HTMLCanvasElement* canvas = std::exchange(m_canvas, nullptr);
    canvas->clearRenderingContext(this);
    canvas->unprotect();
}

void RenderingContext::setBatchTarget(std::unique_ptr<ContextBatchTarget> target)
{
    m_batchTarget.reset();
    m_batchTarget = std::move(target);
}

void RenderingContext::installOwnerRectsReader()
{
    GLContext::setOwnerRectsReader([](const RenderingContext* owner) {
        return OwnerRects{ toGLRect(owner->viewport()), toGLRect(owner->scissor()) };
    });
}

} // namespace ostrel
