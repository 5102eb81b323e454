// Offscreen targets, cacheAsBitmap, filters, display-object masks, blend
// modes and clip rectangles of the walk.

#include "engine/render/displaylist/OpenGLRenderer.h"

#include "engine/render/displaylist/DisplayList.h"
#include "engine/render/displaylist/ContainerNode.h"
#include "engine/render/displaylist/DisplayNode.h"
#include "engine/render/displaylist/FilterRecord.h"
#include "engine/render/displaylist/NodeTables.h"
#include "engine/render/displaylist/RenderBufferRecord.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace ostrel {

namespace {

// The walk treats nodes of these two kinds as groups. A filter on one of them goes through an
// offscreen target, so that it acts on the joined picture of the children and not on each child's
// own quad.
bool isPlainContainer(const DisplayNode& node)
{
    return node.kind() == kContainerNodeKind || node.kind() == kBoundsCachingNodeKind;
}

// The scroll rectangle when it has a size, else the mask rectangle.
NodeRect clipRect(const DisplayNode& node)
{
    // Both sides must be positive. A scroll rectangle of 100 by 0 with a mask rectangle of 50 by
    // 20 gives the 50 by 20 one.
    const NodeRect& scroll = node.scrollRect();
    return scroll.width > 0 && scroll.height > 0 ? scroll : node.maskRect();
}

} // namespace

// Makes a buffer, binds and clears it, and leaves it as the current target. The caller sets the
// matrix it needs, and must go back to the parent with setCurrentTarget before drawing there
// again.
std::unique_ptr<RenderTargetState> OpenGLRenderer::createTarget(float width, float height)
{
    auto target = std::make_unique<RenderTargetState>();
    auto* record = new RenderBufferRecord(m_gl.get());
    // No script object holds the renderer's own buffers: the flush that
    // follows their release deletes them.
    record->markReleased();
    target->bufferId = record->id();
    // Stencil and scissor settings of the parent would otherwise limit the clear below to part of
    // the new buffer.
    m_commands.stencilOff();
    m_commands.scissorOff();
    // A zero, negative or NaN size becomes 1, so the buffer has at least one pixel each way.
    width = width > 0 ? width : 1;
    height = height > 0 ? height : 1;
    m_commands.resizeBuffer(target->bufferId, width, height);
    m_commands.bindTarget(target->bufferId, width, height);
    target->width = width;
    target->height = height;
    m_commands.clear();
    // This is a borrowed pointer. The caller owns the target and must keep it alive for as long as
    // it is current.
    m_current = target.get();
    return target;
}

// Takes ownership, and accepts null, which the filter loop passes in its first round.
void OpenGLRenderer::freeTarget(std::unique_ptr<RenderTargetState> target)
{
    // The buffer is drawn by commands not yet run: it goes after the list.
    if (!target || target->bufferId == 0)
        return;
    if (DisplayList* current = list())
        current->queueRenderBufferRelease(target->bufferId);
    else
        RenderBufferRecord::deleteRecord(target->bufferId);
}

// Stencil and scissor belong to the GL context and not to a buffer, so each switch of target must
// issue them again from what the state recorded. Without this the parent would go on with the
// settings of the child target.
void OpenGLRenderer::setCurrentTarget(RenderTargetState& state)
{
    m_current = &state;
    m_commands.bindTarget(state.bufferId, state.width, state.height);
    if (state.stencilInUse)
        m_commands.stencilOn();
    else
        m_commands.stencilOff();
    if (state.scissorActive)
        m_commands.scissor(state.scissor.x, state.scissor.y, state.scissor.width, state.scissor.height);
    else
        m_commands.scissorOff();
}

// Draws a buffer as a quad into the current target, through the filter that target carries, if it
// has one. The size comes from the arguments and only the buffer id is read from the target, which
// is why drawCached can pass a state with nothing else filled in.
void OpenGLRenderer::drawTarget(RenderTargetState& target, float width, float height)
{
    addQuad(false, 0, 0, width, height, 0, 0, width, height, width, height);
    if (m_current->filter)
        m_commands.filteredBuffer(target.bufferId, m_current->filter->id());
    else
        m_commands.drawBuffer(target.bufferId);
}

void OpenGLRenderer::drawFilteredTarget(FilterRecord& filter, RenderTargetState& target)
{
    const float px = m_pendingX, py = m_pendingY;
    // The filter passes place their quad through the matrix alone. A pending offset left in force
    // would shift the picture within the intermediate buffer.
    m_pendingX = 0;
    m_pendingY = 0;
    addQuad(false, 0, 0, target.width, target.height, 0, 0, target.width, target.height, target.width, target.height);
    m_commands.filteredBuffer(target.bufferId, filter.id());
    m_pendingX = px;
    m_pendingY = py;
}

// Draws the node into its own buffer when it is dirty or the buffer is gone, and then draws that
// buffer as one quad. The count starts at 1 for this quad, so an unchanged node costs a single
// draw however many children it has.
int32_t OpenGLRenderer::drawCached(DisplayNode& node, RenderTargetState& state, float ox, float oy)
{
    const NodeRect bounds = node.measureBounds();
    int32_t count = 1;
    RenderBufferRecord* cache = RenderBufferRecord::lookup(node.cacheBufferId());
    if (node.isDirty() || !cache) {
        RenderTargetState target;
        if (cache) {
            // Resized first, so the bind sets the viewport of the new size;
            // the bind also drops the scissor and stencil of the parent
            // before the clear.
            target.bufferId = cache->id();
            target.width = static_cast<float>(cache->width());
            target.height = static_cast<float>(cache->height());
            if (bounds.width != target.width || bounds.height != target.height) {
                target.width = bounds.width > 0 ? bounds.width : 1;
                target.height = bounds.height > 0 ? bounds.height : 1;
                m_commands.resizeBuffer(target.bufferId, target.width, target.height);
            }
            setCurrentTarget(target);
            m_commands.clear();
        } else {
            std::unique_ptr<RenderTargetState> made = createTarget(bounds.width, bounds.height);
            target = *made;
            // The target in made dies at the end of this block, so the current pointer moves to
            // the copy, which lives through the drawing below.
            m_current = &target;
            node.setCacheBufferId(target.bufferId);
        }
        // The content is drawn flipped here, so the final quad needs no flip of its own. The
        // targets of drawMaskedNode do it the other way round.
        target.matrix = RenderTargetState::flip(target.height);
        DisplayNode* outer = std::exchange(m_drawingCacheOf, &node);
        // The negated corner moves the bounds to the buffer's origin: bounds starting at (-10, 5)
        // are drawn with the offset (10, -5).
        count += drawNode(node, target, -bounds.x, -bounds.y);
        m_drawingCacheOf = outer;
        setCurrentTarget(state);
        // In the branch that made a new buffer this pointer is still null, so it is fetched again
        // through the id just stored on the node.
        cache = RenderBufferRecord::lookup(node.cacheBufferId());
    }
    if (cache) {
        RenderTargetState target;
        target.bufferId = cache->id();
        m_pendingX = ox + bounds.x;
        m_pendingY = oy + bounds.y;
        drawTarget(target, bounds.width, bounds.height);
        m_pendingX = 0;
        m_pendingY = 0;
    }
    node.setDirty(false);
    return count;
}

// Draws the node unfiltered into a first buffer, passes it from buffer to buffer through all
// filters but the last, and lets the last one draw into the parent.
int32_t OpenGLRenderer::drawFilteredNode(DisplayNode& node, RenderTargetState& state, float ox, float oy)
{
    std::vector<FilterRecord*> filters;
    for (int32_t id : node.filterIds()) {
        if (FilterRecord* filter = lookupFilter(id))
            filters.push_back(filter);
    }
    const bool clipped = node.maskRect().hasPositiveSide() || node.scrollRect().hasPositiveSide();
    // A single filter of these types can be applied while the node itself is drawn, which saves
    // the offscreen buffer. A mask, a container or a padded filter needs the finished picture
    // first.
    if (!node.mask() && !isPlainContainer(node) && filters.size() == 1
        && (filters[0]->type() == 1 || (filters[0]->type() == 4 && !filters[0]->isPadded()))) {
        writeBlend(node.blendMode());
        state.filter = filters[0];
        const int32_t count = clipped ? drawClippedNode(node, state, ox, oy) : drawNode(node, state, ox, oy);
        // Nodes drawn later share this state, so a filter left here would be applied to them too.
        state.filter = nullptr;
        return count;
    }
    // The drawing below can change the pending offset, as drawClippedNode does when it resets it
    // to zero.
    const float px = m_pendingX, py = m_pendingY;
    const NodeRect bounds = node.measureBounds();
    std::unique_ptr<RenderTargetState> first = createTarget(bounds.width, bounds.height);
    int32_t count = 0;
    if (node.mask())
        count = drawMaskedNode(node, *first, -bounds.x, -bounds.y);
    else if (clipped)
        count = drawClippedNode(node, *first, -bounds.x, -bounds.y);
    else
        count = drawNode(node, *first, -bounds.x, -bounds.y);
    // Nothing was drawn, so there is nothing to filter. The parent must still become current again
    // before the buffer is given up.
    if (count == 0) {
        setCurrentTarget(state);
        freeTarget(std::move(first));
        return 0;
    }
    writeBlend(node.blendMode());
    std::unique_ptr<RenderTargetState> previous;
    RenderTargetState* last = first.get();
    // With three filters, the first buffer goes through filter 0 into A, A through filter 1 into
    // B, and B through filter 2 into the parent after the loop. createTarget makes the new buffer
    // current, so each pass reads last and writes next.
    for (size_t i = 0; i + 1 < filters.size(); ++i) {
        std::unique_ptr<RenderTargetState> next = createTarget(last->width, last->height);
        next->matrix = RenderTargetState::flip(last->height);
        drawFilteredTarget(*filters[i], *last);
        // The older buffer is released only once the pass that reads it has been recorded.
        freeTarget(std::move(previous));
        previous = std::move(next);
        last = previous.get();
        ++count;
    }
    setCurrentTarget(state);
    const NodeMatrix saved = state.matrix;
    // drawFilteredTarget ignores the pending offset, so the position goes into the matrix: bounds
    // at (10, 20) with an offset of (5, 5) land at (15, 25).
    state.prependMatrix(NodeMatrix::translate(bounds.x + ox, bounds.y + oy));
    state.prependMatrix(RenderTargetState::flip(last->height));
    drawFilteredTarget(*filters.back(), *last);
    state.matrix = saved;
    ++count;
    freeTarget(std::move(previous));
    freeTarget(std::move(first));
    m_pendingX = px;
    m_pendingY = py;
    return count;
}

// Without a mask or children, a stencil rectangle around the normal drawing is enough. Otherwise
// the node is drawn into one buffer, the mask into a second of the same size, the two are
// combined, and the result goes to the parent as one quad.
int32_t OpenGLRenderer::drawMaskedNode(DisplayNode& node, RenderTargetState& state, float ox, float oy)
{
    const NodeRect r = clipRect(node);
    const bool hasRect = r.width > 0 && r.height > 0;
    DisplayNode* mask = node.mask();
    if (mask) {
        const NodeMatrix& m = mask->getMatrix();
        // A mask with a collapsed axis covers no area, so nothing of the node can show.
        if ((m.a == 0 && m.b == 0) || (m.c == 0 && m.d == 0))
            return 0;
    }
    const bool childrenNeedTarget = isPlainContainer(node) && !node.asContainer()->children().empty();
    if (!mask && !childrenNeedTarget) {
        if (hasRect)
            pushMaskRect(r.x + ox, r.y + oy, r.width, r.height);
        writeBlend(node.blendMode());
        const int32_t count = drawNode(node, state, ox, oy);
        if (hasRect)
            popMaskRect(r.x + ox, r.y + oy, r.width, r.height);
        return count;
    }
    NodeRect bounds = node.measureBounds();
    if (bounds.isEmpty())
        bounds = {};
    std::unique_ptr<RenderTargetState> h = createTarget(bounds.width, bounds.height);
    int32_t count = drawNode(node, *h, -bounds.x, -bounds.y);
    if (mask) {
        std::unique_ptr<RenderTargetState> l = createTarget(bounds.width, bounds.height);
        // Brings the mask into the node's coordinates and then into the buffer's: with bounds.x at
        // 10, a mask at x 30 lands at 20. Its draws are not added to the count.
        l->matrix = node.matrixRelativeTo(mask->getGlobalMatrix(), mask);
        l->matrix.tx -= bounds.x;
        l->matrix.ty -= bounds.y;
        drawNode(*mask, *l, 0, 0);
        h->matrix = RenderTargetState::flip(l->height);
        setCurrentTarget(*h);
        // The mask is laid over the node's picture in h, so h must be current again and already
        // hold that picture.
        writeBlend(3);
        drawTarget(*l, bounds.width, bounds.height);
        freeTarget(std::move(l));
    }
    const NodeMatrix savedMatrix = state.matrix;
    const float savedAlpha = state.alpha;
    setCurrentTarget(state);
    if (count > 0) {
        writeBlend(node.blendMode());
        if (hasRect)
            pushMaskRect(r.x + ox, r.y + oy, r.width, r.height);
        // Turns the buffer upright while placing it. With bounds.y 20, height 50 and no offset,
        // buffer row 0 lands at 70 and row 50 at 20.
        state.prependMatrix({ 1, 0, 0, -1, bounds.x + ox, bounds.y + oy + bounds.height });
        drawTarget(*h, bounds.width, bounds.height);
        state.alpha = savedAlpha;
        // The matrix goes back before the pop, which may draw the rectangle again and must hit the
        // same pixels as the push.
        state.matrix = savedMatrix;
        if (hasRect)
            popMaskRect(r.x + ox, r.y + oy, r.width, r.height);
        ++count;
    }
    freeTarget(std::move(h));
    return count;
}

// Clips with the scissor where it can, and with the stencil where the clip is nested or turned.
int32_t OpenGLRenderer::drawClippedNode(DisplayNode& node, RenderTargetState& state, float ox, float oy)
{
    const NodeRect r = clipRect(node);
    if (!(r.width > 0) || !(r.height > 0))
        return 0;
    const bool scrolled = node.scrollRect().width > 0 && node.scrollRect().height > 0;
    // Moves the content so that the scroll rectangle's corner sits at the node's place. With r.y
    // at 50 and oy at 10, dy is -40 and the rectangle starts at 10.
    const float dx = scrolled ? ox - r.x : ox;
    const float dy = scrolled ? oy - r.y : oy;
    const NodeMatrix& m = state.matrix;
    // The scissor is one upright rectangle, so it can follow neither a rotated or skewed matrix
    // nor a second clip inside the first.
    if (state.clippedByScissor || m.b != 0 || m.c != 0) {
        m_pendingX = dx;
        m_pendingY = dy;
        pushMaskRect(r.x, r.y, r.width, r.height);
        const int32_t count = drawNode(node, state, dx, dy);
        // The drawing in between may have changed the offset, and the pop needs the one used by
        // the push.
        m_pendingX = dx;
        m_pendingY = dy;
        popMaskRect(r.x, r.y, r.width, r.height);
        m_pendingX = 0;
        m_pendingY = 0;
        return count;
    }
    const float x0 = m.tx + m.a * (r.x + dx);
    const float x1 = m.tx + m.a * (r.x + dx + r.width);
    const float y0 = m.ty + m.d * (r.y + dy);
    const float y1 = m.ty + m.d * (r.y + dy + r.height);
    // A negative scale swaps the edges. With a at -2, tx at 100 and a span from 10 to 40, the
    // edges are 80 and 20, giving a minimum of 20 and a width of 60.
    const float minX = std::min(x0, x1), maxX = std::max(x0, x1);
    const float minY = std::min(y0, y1), maxY = std::max(y0, y1);
    if (!state.scissorActive) {
        // Kept in the state so that setCurrentTarget can issue it again after a nested target. The
        // vertical span is negated: 20 to 60 becomes y -60 with height 40.
        state.scissor = { minX, -maxY, maxX - minX, maxY - minY };
        state.scissorActive = true;
    }
    m_commands.scissor(minX, -maxY, maxX - minX, maxY - minY);
    state.clippedByScissor = true;
    const int32_t count = drawNode(node, state, dx, dy);
    state.scissorActive = false;
    state.scissor = {};
    m_commands.scissorOff();
    state.clippedByScissor = false;
    return count;
}

// Narrows drawing to a rectangle by raising the stencil one level. It works on the current target,
// so that must be the one the caller draws into. Each push needs a pop with the same rectangle and
// offset.
void OpenGLRenderer::pushMaskRect(float x, float y, float w, float h)
{
    RenderTargetState& state = *m_current;
    if (state.maskDepth == 0) {
        state.stencilInUse = true;
        m_commands.stencilOn();
        // Only the stencil is cleared, since the colours already drawn must stay. Starting from a
        // clean stencil is what lets the outermost pop skip its own undo.
        m_commands.clearBuffers(false, false, true);
    }
    const int32_t level = state.maskDepth++;
    addQuad(false, 0, 0, w, h, x, y, w, h, w, h);
    m_commands.maskPush(level);
}

void OpenGLRenderer::popMaskRect(float x, float y, float w, float h)
{
    RenderTargetState& state = *m_current;
    if (--state.maskDepth <= 0) {
        state.maskDepth = 0;
        state.stencilInUse = false;
        m_commands.stencilOff();
        return;
    }
    // A nested pop draws the rectangle again to take its level back. Going from depth 2 to 1
    // passes level 1, the same number the matching push used.
    addQuad(false, 0, 0, w, h, x, y, w, h, w, h);
    m_commands.maskPop(state.maskDepth);
}

} // namespace ostrel
