/*
 * Joins the rectangles of a container's direct bitmap and mesh children, each mapped by the
 * child's matrix, into one rectangle in the container's own space. The stale flag gates the work:
 * while it is clear the stored rectangle is returned, and once it is set the next
 * measureContentBounds() walks the children again. Children of other kinds add nothing.
 */
#include "engine/render/displaylist/BoundsCachingContainer.h"

#include "engine/render/displaylist/BitmapNode.h"
#include "engine/render/displaylist/MeshNode.h"

#include <algorithm>

namespace ostrel {

namespace {

// The rectangle a mesh's vertex list spans; false when it has no vertex.
bool vertexBounds(const MeshNode& mesh, NodeRect& out)
{
    const std::vector<float> values = mesh.vertices();
    if (values.size() < 2)
        return false;
    float minX = values[0], maxX = values[0], minY = values[1], maxY = values[1];
    // The list holds x, y pairs; the i + 1 test skips a lone last float, so five values give two
    // points.
    for (size_t i = 0; i + 1 < values.size(); i += 2) {
        minX = std::min(minX, values[i]);
        maxX = std::max(maxX, values[i]);
        minY = std::min(minY, values[i + 1]);
        maxY = std::max(maxY, values[i + 1]);
    }
    out = { minX, minY, maxX - minX, maxY - minY };
    return true;
}

} // namespace

BoundsCachingContainer::BoundsCachingContainer()
    : ContainerNode(kBoundsCachingNodeKind)
{
}

NodeRect BoundsCachingContainer::measureContentBounds()
{
    if (!m_boundsStale)
        return m_cachedBounds;
    m_boundsStale = false;
    // Tells the first rectangle from later ones: it replaces the default `out`, which would
    // otherwise be joined into the bounds.
    bool any = false;
    NodeRect out;
    for (DisplayNode* child : children()) {
        NodeRect rect;
        if (child->kind() == kBitmapNodeKind) {
            auto* bitmap = static_cast<BitmapNode*>(child);
            if (!bitmap->bitmapData())
                continue;
            rect = { 0, 0, bitmap->frame().textureWidth, bitmap->frame().textureHeight };
        } else if (child->kind() == kMeshNodeKind) {
            auto* mesh = static_cast<MeshNode*>(child);
            if (!mesh->bitmapData() || !vertexBounds(*mesh, rect))
                continue;
        } else {
            continue;
        }
        const NodeRect mapped = transformBounds(rect, child->getMatrix());
        out = any ? unionRect(out, mapped) : mapped;
        any = true;
    }
    m_cachedBounds = out;
    return out;
}

} // namespace ostrel
