/*
 * Gives a rendering context an id in the GLBatch's target table and passes its resize notices on
 * to that GLBatch.
 */
#include "engine/render/webgl/BatchTarget.h"

#include "engine/render/webgl/GLBatch.h"

namespace ostrel {

BatchTarget::BatchTarget(GLBatch& owner, WebGLRenderingContext* webgl, CanvasRenderingContext2D* context2d)
    : m_owner(&owner)
    , m_webgl(webgl)
    , m_context2d(context2d)
{
}

BatchTarget::~BatchTarget()
{
    // The id is still -1 when registration failed, so there is no slot to free.
    if (m_id > 0)
        m_owner->removeTarget(this, m_id);
}

void BatchTarget::willResize()
{
    m_owner->flushWriter();
}

const ScriptObject* BatchTarget::writer() const
{
    return m_owner.get();
}

bool BatchTarget::registerId()
{
    const int id = m_owner->addTarget(this);
    if (id <= 0)
        return false;
    m_id = id;
    return true;
}

} // namespace ostrel
