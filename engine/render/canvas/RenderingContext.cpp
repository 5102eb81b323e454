#include "engine/render/canvas/RenderingContext.h"

#include "engine/render/canvas/CanvasHost.h"
#include "engine/render/canvas/HTMLCanvasElement.h"
#include "engine/render/gl/GLContext.h"

#include <algorithm>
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
    m_batchTargets.clear();
    if (!m_canvas)
        return;
    // The canvas may go with this unprotect, so it forgets us first.
    HTMLCanvasElement* canvas = std::exchange(m_canvas, nullptr);
    canvas->clearRenderingContext(this);
    canvas->unprotect();
}

ContextBatchTarget* RenderingContext::batchTargetOf(const ScriptObject* writer) const
{
    for (const std::unique_ptr<ContextBatchTarget>& target : m_batchTargets) {
        if (target->writer() == writer)
            return target.get();
    }
    return nullptr;
}

void RenderingContext::setBatchTarget(const ScriptObject* writer, std::unique_ptr<ContextBatchTarget> target)
{
    // The previous target goes before the new one is kept: its destructor
    // frees its id, and the writer must not find it once replaced.
    const auto previous = std::find_if(m_batchTargets.begin(), m_batchTargets.end(),
        [writer](const std::unique_ptr<ContextBatchTarget>& kept) { return kept->writer() == writer; });
    if (previous != m_batchTargets.end()) {
        std::unique_ptr<ContextBatchTarget> doomed = std::move(*previous);
        m_batchTargets.erase(previous);
        doomed.reset();
    }
    if (target)
        m_batchTargets.push_back(std::move(target));
}

void RenderingContext::batchTargetsWillResize()
{
    // The flushes run script, which may add or drop targets: each writer's
    // target is looked up again before it is told.
    std::vector<const ScriptObject*> writers;
    writers.reserve(m_batchTargets.size());
    for (const std::unique_ptr<ContextBatchTarget>& target : m_batchTargets)
        writers.push_back(target->writer());
    for (const ScriptObject* writer : writers) {
        if (ContextBatchTarget* target = batchTargetOf(writer))
            target->willResize();
    }
}

void RenderingContext::installOwnerRectsReader()
{
    GLContext::setOwnerRectsReader([](const RenderingContext* owner) {
        return OwnerRects{ toGLRect(owner->viewport()), toGLRect(owner->scissor()) };
    });
}

} // namespace ostrel
