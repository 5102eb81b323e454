#pragma once

#include "engine/render/displaylist/DisplayNode.h"

#include <cstdint>
#include <span>

namespace ostrel {

// Vector drawing recorded as paths. The node keeps its owner's id: its own,
// a sprite's for the sprite's graphics, a text node's for its background.
class GraphicsNode : public DisplayNode {
public:
    // `ownerId` 0 makes the node its own owner.
    explicit GraphicsNode(int32_t ownerId = 0);

    int32_t ownerId() const override { return m_ownerId; }
    // The bounds of everything drawn so far.
    NodeRect measureContentBounds() override { return m_bounds; }
    const NodeRect& bounds() const { return m_bounds; }

    // A drawing command (152 to 165, 148) with its argument words after the
    // node id; the reader has checked its length. Nothing is recorded yet:
    // the path recorder takes these words when it comes.
    void handleCommand(int32_t command, std::span<const uint32_t> arguments);

private:
    int32_t m_ownerId;
    NodeRect m_bounds;
};

} // namespace ostrel
