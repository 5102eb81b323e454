// Paths of the 2D context. A moveTo waits as the pending move until a
// segment needs it, so consecutive moves keep only the last point and a move
// without a segment adds nothing.

#include "engine/render/canvas/CanvasRenderingContext2D.h"

#include "engine/render/vector/VectorCanvas.h"

namespace ostrel {

void CanvasRenderingContext2D::emitPendingMove()
{
    if (!m_hasPendingMove)
        return;
    m_vectorCanvas->moveTo(m_pendingMoveX, m_pendingMoveY);
    m_hasPendingMove = false;
}

void CanvasRenderingContext2D::beginPath()
{
    if (ensureFrame())
        m_vectorCanvas->beginPath();
}

void CanvasRenderingContext2D::closePath()
{
    if (ensureFrame())
        m_vectorCanvas->closePath();
}

void CanvasRenderingContext2D::clip()
{
    if (!ensureFrame())
        return;
    // The clip is kept with the state, in device space, so that the vector
    // frames after this one are given it again.
    const VectorContext& vector = m_vectorCanvas->context();
    const int32_t clipsBefore = vector.state().clip;
    m_vectorCanvas->clip();
    if (vector.state().clip > clipsBefore)
        m_clipPath = vector.commands();
}

void CanvasRenderingContext2D::fill()
{
    if (ensureFrame())
        m_vectorCanvas->fill();
}

void CanvasRenderingContext2D::stroke()
{
    if (ensureFrame())
        m_vectorCanvas->stroke();
}

void CanvasRenderingContext2D::rect(float x, float y, float w, float h)
{
    if (ensureFrame())
        m_vectorCanvas->rect(x, y, w, h);
}

void CanvasRenderingContext2D::moveTo(float x, float y)
{
    if (!ensureFrame())
        return;
    m_pendingMoveX = x;
    m_pendingMoveY = y;
    m_hasPendingMove = true;
}

void CanvasRenderingContext2D::lineTo(float x, float y)
{
    if (!ensureFrame())
        return;
    emitPendingMove();
    m_vectorCanvas->lineTo(x, y);
}

void CanvasRenderingContext2D::quadraticCurveTo(float cx, float cy, float x, float y)
{
    if (!ensureFrame())
        return;
    emitPendingMove();
    m_vectorCanvas->quadraticCurveTo(cx, cy, x, y);
}

void CanvasRenderingContext2D::bezierCurveTo(float c1x, float c1y, float c2x, float c2y, float x, float y)
{
    if (!ensureFrame())
        return;
    emitPendingMove();
    m_vectorCanvas->bezierCurveTo(c1x, c1y, c2x, c2y, x, y);
}

void CanvasRenderingContext2D::arc(float x, float y, float radius, float startAngle, float endAngle, bool anticlockwise)
{
    if (!ensureFrame())
        return;
    emitPendingMove();
    m_vectorCanvas->arc(x, y, radius, startAngle, endAngle, anticlockwise);
}

} // namespace ostrel
