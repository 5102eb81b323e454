/*
 * Keeps a mesh's raw list words and its bound bitmap, and turns the bitmap's frame into at most
 * one draw record. Changes to the size, the lists or the bitmap raise m_meshStale, and
 * buildDrawRecord lowers it again. List and matrix changes also reach a bounds-caching parent,
 * whose cached bounds depend on them.
 */
#include "engine/render/displaylist/MeshNode.h"

#include "engine/render/displaylist/BoundsCachingContainer.h"
#include "engine/render/displaylist/ContainerNode.h"

#include <cstring>

namespace ostrel {

MeshNode::MeshNode()
    : DisplayNode(kMeshNodeKind, -1)
{
}

void MeshNode::markParentBoundsStale()
{
    // The kind is tested before the static_cast, so a parent of another kind, or no parent, is
    // left alone.
    if (ContainerNode* container = parent(); container && container->kind() == kBoundsCachingNodeKind)
        static_cast<BoundsCachingContainer*>(container)->markBoundsStale();
}

void MeshNode::setMatrix(float a, float b, float c, float d, float tx, float ty)
{
    DisplayNode::setMatrix(a, b, c, d, tx, ty);
    markParentBoundsStale();
}

void MeshNode::setWidth(float width)
{
    DisplayNode::setWidth(width);
    m_meshStale = true;
}

void MeshNode::setHeight(float height)
{
    DisplayNode::setHeight(height);
    m_meshStale = true;
}

float MeshNode::getWidth() const
{
    // −1 stands for "not set", so an explicit width of 0 is returned as 0 and does not fall back
    // to the bitmap.
    if (const float stored = DisplayNode::getWidth(); stored != -1)
        return stored;
    return m_bitmapData.record() ? m_frame.bitmapWidth : 0;
}

float MeshNode::getHeight() const
{
    if (const float stored = DisplayNode::getHeight(); stored != -1)
        return stored;
    return m_bitmapData.record() ? m_frame.bitmapHeight : 0;
}

void MeshNode::setList(List which, std::span<const uint32_t> words)
{
    std::vector<uint32_t>& target = which == List::kVertices ? m_vertices : which == List::kUvs ? m_uvs : m_indices;
    target.assign(words.begin(), words.end());
    m_meshStale = true;
    markParentBoundsStale();
    invalidate(true);
}

const std::vector<uint32_t>& MeshNode::list(List which) const
{
    return which == List::kVertices ? m_vertices : which == List::kUvs ? m_uvs : m_indices;
}

std::vector<float> MeshNode::vertices() const
{
    std::vector<float> out(m_vertices.size());
    // The words are copied bit for bit, not converted: 0x3F800000 becomes 1.0f, not 1065353216.0f.
    // An empty list skips memcpy, since data() may then be null.
    if (!out.empty())
        std::memcpy(out.data(), m_vertices.data(), out.size() * sizeof(float));
    return out;
}

void MeshNode::bindBitmapData(BitmapDataRecord* record)
{
    m_bitmapData = record ? record->ref() : BitmapDataRef {};
    m_meshStale = true;
    invalidate(true);
}

void MeshNode::buildDrawRecord()
{
    m_drawRecords.clear();
    invalidate(true);
    if (const BitmapDataRecord* record = m_bitmapData.record()) {
        const TextureFrame& f = m_frame;
        // The scale compares the node's size with the frame's full texture size. With a stored
        // width of 200 and a textureWidth of 100, sx is 2, so an offsetX of 5 becomes 10 and a
        // bitmapWidth of 80 becomes 160.
        const float sx = getWidth() / f.textureWidth;
        const float sy = getHeight() / f.textureHeight;
        m_drawRecords.push_back({ record->id(), f.bitmapX, f.bitmapY, f.bitmapWidth, f.bitmapHeight, f.offsetX * sx,
            f.offsetY * sy, f.bitmapWidth * sx, f.bitmapHeight * sy, f.sourceWidth, f.sourceHeight });
        invalidate(true);
    }
    // Lowered even when no bitmap is bound: the empty record list is then the up-to-date result,
    // and bindBitmapData raises the flag again.
    m_meshStale = false;
}

} // namespace ostrel
