/*
 * Keeps a batch of quads cut from one bitmap data and derives the node's bounds from them.
 * setQuads replaces the whole list, which stays empty without a live record.
 */
#include "engine/render/displaylist/BitmapBatchNode.h"

#include <algorithm>

namespace ostrel {

BitmapBatchNode::BitmapBatchNode()
    : DisplayNode(kBatchNodeKind)
{
}

void BitmapBatchNode::setQuads(BitmapDataRecord* record, std::span<const float> values)
{
    m_quads.clear();
    invalidate(true);
    m_bitmapData = record ? record->ref() : BitmapDataRef {};
    const BitmapDataRecord* live = m_bitmapData.record();
    if (!live)
        return;
    // Integer division drops an incomplete last quad: 25 floats give 2 quads and the last 5 are
    // ignored.
    const size_t count = values.size() / 10;
    m_quads.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        BatchQuad quad { live->id(), {} };
        std::copy_n(values.begin() + static_cast<std::ptrdiff_t>(i * 10), 10, quad.values.begin());
        m_quads.push_back(quad);
    }
    if (count > 0)
        invalidate(true);
}

NodeRect BitmapBatchNode::measureContentBounds()
{
    NodeRect out { 0, 0, getWidth(), getHeight() };
    // Values 4 and 5 are the destination x and y; earlier quads do not affect the bounds.
    if (!m_quads.empty()) {
        out.x = m_quads.back().values[4];
        out.y = m_quads.back().values[5];
    }
    return out;
}

} // namespace ostrel
