#pragma once

#include "engine/render/displaylist/DisplayNode.h"

#include <cstdint>
#include <span>

namespace ostrel {

// A text field of the display list.
class TextNode : public DisplayNode {
public:
    TextNode();

    // A text command (137, 149, 151) with its argument words after the node
    // id; the reader has checked its length. The layout that takes them is
    // not built yet, so nothing is stored.
    void handleCommand(int32_t command, std::span<const uint32_t> arguments);
};

} // namespace ostrel
