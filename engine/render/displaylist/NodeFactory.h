#pragma once

#include <cstdint>

namespace ostrel {

class DisplayNode;

// Makes the node of a type code (0 container, 1 bitmap, 7 text, 8 graphics,
// 9 sprite, 10 particles, 11 batch, 12 mesh, 13 stage, 14 bounds-caching
// container). A stage becomes the display list's root; before nrInit it is
// refused with a WARNING. Other codes log "create unknown type(%d) node" at
// ERROR. Returns null when no node is made; the caller owns the node (it
// goes through DisplayNode::destroy).
DisplayNode* createNode(int32_t typeCode);

} // namespace ostrel
