#pragma once

#include "engine/render/displaylist/ContainerNode.h"

namespace ostrel {

class GraphicsNode;

// A container with a graphics of its own, drawn before its children. The
// graphics has an id of its own and records the sprite as its owner; it is
// deleted with the sprite and never alone.
class SpriteNode : public ContainerNode {
public:
    SpriteNode();
    ~SpriteNode() override;

    GraphicsNode* graphics() const { return m_graphics; }
    NodeRect measureContentBounds() override;

private:
    GraphicsNode* m_graphics = nullptr;
};

} // namespace ostrel
