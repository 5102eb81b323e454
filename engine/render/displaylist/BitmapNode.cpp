/*
 * Shows one bitmap data, optionally cut into a nine-slice grid. The node lists its id among the
 * record's users while it is on stage, so binding, entering and leaving must stay in step. Changes
 * of size, bitmap data or grid mark the quads stale; buildNineSliceQuads recomputes them and
 * clears the mark.
 */
#include "engine/render/displaylist/BitmapNode.h"

namespace ostrel {

BitmapNode::BitmapNode()
    : DisplayNode(kBitmapNodeKind, -1)
{
}

void BitmapNode::setWidth(float width)
{
    DisplayNode::setWidth(width);
    m_quadsStale = true;
}

void BitmapNode::setHeight(float height)
{
    DisplayNode::setHeight(height);
    m_quadsStale = true;
}

float BitmapNode::getWidth() const
{
    // A stored -1 means that no width was set, so the frame's texture width is used, or 0 without
    // a live record.
    if (const float stored = DisplayNode::getWidth(); stored != -1)
        return stored;
    return m_bitmapData.record() ? m_frame.textureWidth : 0;
}

float BitmapNode::getHeight() const
{
    if (const float stored = DisplayNode::getHeight(); stored != -1)
        return stored;
    return m_bitmapData.record() ? m_frame.textureHeight : 0;
}

void BitmapNode::bindBitmapData(BitmapDataRecord* record)
{
    // A missing old record also enters here, so a handle to a deleted record is let go. The
    // pointer old stays valid after the assignment, because dropping a handle reference never
    // deletes the record.
    if (BitmapDataRecord* old = m_bitmapData.record(); !old || old != record) {
        m_bitmapData = record ? record->ref() : BitmapDataRef {};
        if (isOnStage()) {
            if (old)
                old->removeUser(id());
            if (record)
                record->addUser(id());
        }
    }
    invalidate(true);
    m_quadsStale = true;
}

void BitmapNode::setScale9Grid(const NodeRect& grid)
{
    if (grid.width < 0 || grid.height < 0) {
        m_nineSlice = false;
    } else {
        m_nineSlice = true;
        m_grid = grid;
    }
    m_quadsStale = true;
    invalidate(true);
}

void BitmapNode::setFillMode(int32_t mode)
{
    m_fillMode = mode;
    // The quads are not marked stale, since their geometry does not depend on the fill mode.
    invalidate(false);
}

void BitmapNode::enterStage()
{
    DisplayNode::enterStage();
    if (BitmapDataRecord* record = m_bitmapData.record())
        record->addUser(id());
}

void BitmapNode::leaveStage()
{
    DisplayNode::leaveStage();
    if (BitmapDataRecord* record = m_bitmapData.record())
        record->removeUser(id());
}

void BitmapNode::beforeDestroy()
{
    if (BitmapDataRecord* record = m_bitmapData.record())
        record->removeUser(id());
}

void BitmapNode::addQuad(float sx, float sy, float sw, float sh, float dx, float dy, float dw, float dh)
{
    m_quads.insert(m_quads.end(), { sx, sy, sw, sh, dx, dy, dw, dh, m_frame.sourceWidth, m_frame.sourceHeight });
    ++m_quadCount;
}

void BitmapNode::buildNineSliceQuads()
{
    const TextureFrame& f = m_frame;
    m_quads.clear();
    m_quads.reserve(9 * kQuadFloats);
    m_quadCount = 0;
    m_quadsStale = false;
    // The node's size covers the whole texture frame, so the margin is taken off: a texture 40
    // wide, a bitmap 30 wide and a node 100 wide leave 90.
    const float width = getWidth() - (f.textureWidth - f.bitmapWidth);
    const float height = getHeight() - (f.textureHeight - f.bitmapHeight);
    const float left = m_grid.x - f.offsetX;
    const float top = m_grid.y - f.offsetY;

    // Source sizes of the rows and columns; an empty middle stretches one
    // pixel taken from inside the bitmap.
    float sourceTop = top;
    float sourceMiddle = m_grid.height;
    if (m_grid.height == 0) {
        sourceMiddle = 1;
        // With top and bitmapHeight both 30, the source top becomes 29, the middle 1 and the
        // bottom 0.
        if (top >= f.bitmapHeight)
            sourceTop = top - 1;
    }
    const float sourceBottom = f.bitmapHeight - sourceTop - sourceMiddle;
    float sourceLeft = left;
    float sourceCentre = m_grid.width;
    if (m_grid.width == 0) {
        sourceCentre = 1;
        if (left >= f.bitmapWidth)
            sourceLeft = left - 1;
    }
    const float sourceRight = f.bitmapWidth - sourceLeft - sourceCentre;

    // When the fixed borders do not fit, the whole bitmap becomes one scaled quad: borders of 10
    // and 10 exceed a width of 15.
    if (sourceTop + sourceBottom > height || sourceLeft + sourceRight > width) {
        addQuad(f.bitmapX, f.bitmapY, f.bitmapWidth, f.bitmapHeight, f.offsetX, f.offsetY, width, height);
        return;
    }
    const float sourceXs[] = { f.bitmapX, f.bitmapX + sourceLeft, f.bitmapX + sourceLeft + sourceCentre };
    const float sourceWidths[] = { sourceLeft, sourceCentre, sourceRight };
    // Only the centre stretches. With no offset, a bitmap 30 wide, left 10, centre 10 and a width
    // of 100, the columns start at 0, 10 and 90 and are 10, 80 and 10 wide.
    const float destXs[] = { f.offsetX, f.offsetX + left, f.offsetX + width - sourceRight };
    const float destWidths[] = { left, width - left - sourceRight, sourceRight };
    const float sourceYs[] = { f.bitmapY, f.bitmapY + sourceTop, f.bitmapY + sourceTop + sourceMiddle };
    const float sourceHeights[] = { sourceTop, sourceMiddle, sourceBottom };
    const float destYs[] = { f.offsetY, f.offsetY + top, f.offsetY + height - sourceBottom };
    const float destHeights[] = { top, height - top - sourceBottom, sourceBottom };
    for (int row = 0; row < 3; ++row) {
        // The negated test skips NaN as well as zero and negative sizes.
        if (!(sourceHeights[row] > 0))
            continue;
        for (int column = 0; column < 3; ++column) {
            if (!(sourceWidths[column] > 0))
                continue;
            addQuad(sourceXs[column], sourceYs[row], sourceWidths[column], sourceHeights[row], destXs[column], destYs[row],
                destWidths[column], destHeights[row]);
        }
    }
}

} // namespace ostrel
