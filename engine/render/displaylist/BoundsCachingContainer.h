#pragma once

#include "engine/render/displaylist/ContainerNode.h"

namespace ostrel {

// A container (of an armature display) that caches the bounds of its bitmap
// and mesh children; a mesh child marks them stale when its lists or its
// matrix change.
class BoundsCachingContainer : public ContainerNode {
public:
    BoundsCachingContainer();

    void markBoundsStale() { m_boundsStale = true; }
    bool boundsStale() const { return m_boundsStale; }
    NodeRect measureContentBounds() override;

private:
    bool m_boundsStale = true;
    NodeRect m_cachedBounds;
};

} // namespace ostrel
