#include "engine/render/displaylist/GraphicsNode.h"

namespace ostrel {

GraphicsNode::GraphicsNode(int32_t ownerId)
    : DisplayNode(kGraphicsNodeKind)
    , m_ownerId(ownerId ? ownerId : id())
{
}

void GraphicsNode::handleCommand(int32_t, std::span<const uint32_t>)
{
}

} // namespace ostrel
