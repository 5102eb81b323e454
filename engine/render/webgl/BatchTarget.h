#pragma once

#include "engine/render/canvas/RenderingContext.h"
#include "engine/script/ScriptRefs.h"

#include <cstdint>

namespace ostrel {

class CanvasRenderingContext2D;
class GLBatch;
class WebGLRenderingContext;

// One rendering context registered with a GLBatch, named in the stream by
// its id. Exactly one of the two contexts is set.
//
// Lifetime: owned by its rendering context (RenderingContext::
// setBatchTarget), which destroys it in its own destructor; the context
// pointers are therefore valid for the target's whole life. Holds a counted
// reference on the GLBatch; the destructor frees the id, makes the GLBatch
// forget it when it is the current target, and releases the GLBatch.
// Thread: main thread only.
class BatchTarget final : public ContextBatchTarget {
public:
    BatchTarget(GLBatch& owner, WebGLRenderingContext* webgl, CanvasRenderingContext2D* context2d);
    ~BatchTarget() override;

    // Asks the stream's writer to flush (GLBatch::flushWriter).
    void willResize() override;
    // The owning GLBatch.
    const ScriptObject* writer() const override;

    // Registers the target in its owner's table; false when the table is
    // full (the id stays -1).
    [[nodiscard]] bool registerId();

    int32_t id() const { return m_id; }
    WebGLRenderingContext* webgl() const { return m_webgl; }
    CanvasRenderingContext2D* context2d() const { return m_context2d; }

private:
    ObjectRef<GLBatch> m_owner;
    WebGLRenderingContext* m_webgl = nullptr;
    CanvasRenderingContext2D* m_context2d = nullptr;
    int32_t m_id = -1;
};

} // namespace ostrel
