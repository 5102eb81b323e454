#include "engine/render/displaylist/TextNode.h"

namespace ostrel {

TextNode::TextNode()
    : DisplayNode(kTextNodeKind)
{
}

void TextNode::handleCommand(int32_t, std::span<const uint32_t>)
{
}

} // namespace ostrel
