/*
 * Ties a graphics node's lifetime to its container's and answers the container's content bounds
 * from that graphics alone, children left out.
 */
#include "engine/render/displaylist/SpriteNode.h"

#include "engine/render/displaylist/GraphicsNode.h"

namespace ostrel {

SpriteNode::SpriteNode()
    : ContainerNode(kSpriteNodeKind)
    , m_graphics(new GraphicsNode(id()))
{
}

SpriteNode::~SpriteNode()
{
    DisplayNode::destroy(m_graphics);
}

NodeRect SpriteNode::measureContentBounds()
{
    return m_graphics->measureContentBounds();
}

} // namespace ostrel
