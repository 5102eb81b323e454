// What each command of a batch does. The reader has checked that every word
// of the command is in use before any of these run.

#include "engine/render/displaylist/CommandBufferReader.h"

#include "engine/base/Log.h"
#include "engine/render/displaylist/BitmapBatchNode.h"
#include "engine/render/displaylist/BitmapNode.h"
#include "engine/render/displaylist/ContainerNode.h"
#include "engine/render/displaylist/DisplayList.h"
#include "engine/render/displaylist/FilterRecord.h"
#include "engine/render/displaylist/GraphicsNode.h"
#include "engine/render/displaylist/MeshNode.h"
#include "engine/render/displaylist/NodeTables.h"
#include "engine/render/displaylist/ParticleSystemNode.h"
#include "engine/render/displaylist/TextNode.h"

#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace ostrel {

namespace {

// Command 167 is 13 words long: the id, the node id and these eleven. A larger frame would make
// the copy run into the next command.
static_assert(sizeof(TextureFrame) == 11 * 4, "command 167 copies eleven words into the frame");

// Gives null both for an unknown id and for a node of another kind, so callers need one test only.
// The cast is unchecked: `kind` must be the one that T's nodes carry.
template <class T>
T* nodeOfKind(int32_t id, int32_t kind)
{
    DisplayNode* node = lookupNode(id);
    return node && node->kind() == kind ? static_cast<T*>(node) : nullptr;
}

} // namespace

// Sorts the command by what its word 1 names and by whether its length matters. A command for an
// unknown node is dropped without a log line, apart from the particle commands 901 and 904, and
// the batch goes on.
void CommandBufferReader::execute(int32_t id, size_t length)
{
    // 134 lies within this range but carries a list, so it needs the length and goes to
    // executeKindCommand.
    if (id >= 101 && id <= 135 && id != 134) {
        if (DisplayNode* node = lookupNode(argument(1)))
            executeNodeCommand(id, *node);
        return;
    }
    switch (id) {
    case 2:
    case 3:
    case 4:
    case 5:
    case 177:
        executeContainerCommand(id);
        return;
    case 140:
        m_list.deleteNode(argument(1));
        return;
    case 176:
    case 178:
    case 179:
    case 180:
        if (DisplayNode* node = lookupNode(argument(1)))
            executeNodeCommand(id, *node);
        return;
    // Here word 1 is the id of a filter or a bitmap data record, not of a node.
    case 136:
    case 142:
    case 166:
    case 172:
    case 173:
    case 174:
    case 175:
        executeRecordCommand(id, length);
        return;
    case 134:
    case 144:
    case 145:
    case 146:
    case 150:
    case 167:
    case 168:
    case 169:
    case 170:
    case 171:
        executeKindCommand(id, length);
        return;
    // What remains are the text commands 137, 149 and 151, the particle commands from 901 on, and
    // the drawing commands 148 and 152 to 165.
    default:
        executeHandlerCommand(id, length);
        return;
    }
}

void CommandBufferReader::executeNodeCommand(int32_t id, DisplayNode& node)
{
    // A lambda, so that words 2 to 5 are read only for 124, 127 and 128, which are six words long.
    // For a three-word command the same read would reach into the next one.
    const auto rect = [this] { return NodeRect { floatArgument(2), floatArgument(3), floatArgument(4), floatArgument(5) }; };
    switch (id) {
    case 101: node.setX(floatArgument(2)); break;
    case 102: node.setY(floatArgument(2)); break;
    case 103: node.setRotation(floatArgument(2)); break;
    case 104: node.setScaleX(floatArgument(2)); break;
    case 105: node.setScaleY(floatArgument(2)); break;
    case 106: node.setSkewX(floatArgument(2)); break;
    case 107: node.setSkewY(floatArgument(2)); break;
    case 108: node.setAlpha(floatArgument(2)); break;
    case 114: node.setWidth(floatArgument(2)); break;
    case 115: node.setHeight(floatArgument(2)); break;
    case 116: node.setAnchorX(floatArgument(2)); break;
    case 117: node.setAnchorY(floatArgument(2)); break;
    // flag() takes a position in the whole buffer, whereas argument() and floatArgument() count
    // from the start of the command.
    case 118: node.setVisible(flag(m_position + 2)); break;
    case 124:
        if (node.kind() == kBitmapNodeKind)
            static_cast<BitmapNode&>(node).setScale9Grid(rect());
        break;
    case 125:
        node.setMatrix(floatArgument(2), floatArgument(3), floatArgument(4), floatArgument(5), floatArgument(6), floatArgument(7));
        break;
    case 126: node.setBlendMode(argument(2)); break;
    case 127: node.setMaskRect(rect()); break;
    case 128: node.setScrollRect(rect()); break;
    // -1 clears the mask, while an id that finds no node leaves the present mask in place. The
    // node is invalidated in either case.
    case 131:
        if (argument(2) == -1)
            node.setMask(nullptr);
        else if (DisplayNode* mask = lookupNode(argument(2)))
            node.setMask(mask);
        node.invalidate(true);
        break;
    case 135: node.setCacheAsBitmap(flag(m_position + 2)); break;
    case 176: node.setZIndex(floatArgument(2)); break;
    case 178: node.setSortableChildren(flag(m_position + 2)); break;
    case 179: node.setTint(argument(2)); break;
    // Only batch and bitmap nodes have the setting, but a node of another kind is still
    // invalidated.
    case 180:
        if (node.kind() == kBatchNodeKind)
            static_cast<BitmapBatchNode&>(node).setSmoothing(flag(m_position + 2));
        else if (node.kind() == kBitmapNodeKind)
            static_cast<BitmapNode&>(node).setSmoothing(flag(m_position + 2));
        node.invalidate(false);
        break;
    default: break;
    }
}

void CommandBufferReader::executeContainerCommand(int32_t id)
{
    // An unknown id and a node that is no container end the same way: nothing happens.
    DisplayNode* target = lookupNode(argument(1));
    ContainerNode* container = target ? target->asContainer() : nullptr;
    if (!container)
        return;
    switch (id) {
    case 2:
        if (DisplayNode* child = lookupNode(argument(2)))
            container->removeChild(child);
        break;
    case 3:
        // A child that would close a cycle is refused and the tree stays.
        if (DisplayNode* child = lookupNode(argument(2)))
            (void)container->addChildAt(child, argument(3));
        break;
    case 4: container->swapChildren(argument(2), argument(3)); break;
    case 5: container->setSortMode(argument(2)); break;
    case 177: container->sortByZIndex(); break;
    default: break;
    }
}

void CommandBufferReader::executeRecordCommand(int32_t id, size_t length)
{
    const int32_t recordId = argument(1);
    switch (id) {
    case 136:
        if (FilterRecord* filter = lookupFilter(recordId))
            filter->setPadding({ floatArgument(2), floatArgument(3), floatArgument(4), floatArgument(5) });
        break;
    case 142: m_list.deleteFilter(recordId); break;
    // The source value is left out of the command when word 2 is -1, which makes it three words
    // long. Reading word 3 regardless would pick up the next command's id, so -1 is passed
    // instead.
    case 166:
        if (BitmapDataRecord* record = m_list.lookupBitmapData(recordId))
            record->setSource(argument(2), length == 4 ? argument(3) : -1);
        break;
    case 172: m_list.deleteBitmapData(recordId); break;
    case 173:
        if (FilterRecord* filter = lookupFilter(recordId)) {
            // The values are found by counting back from the end, which steps over the padding
            // word if there is one. At position 3 with two values the length is 9, so they start
            // at word 3 + 9 - 4 = 8.
            const auto count = static_cast<size_t>(argument(3));
            filter->setUniform(argument(2), float64s(m_position + length - count * 2, count));
        }
        break;
    case 174:
        if (FilterRecord* filter = lookupFilter(recordId)) {
            const auto* text = reinterpret_cast<const char*>(m_bytes);
            // Has to step exactly as filterDataLength() does, which has already found the three
            // closing zeros within the words in use. A string of 3 bytes takes one word with its
            // zero, and one of 4 bytes takes two.
            size_t next = m_position + 3;
            std::string strings[3];
            for (std::string& string : strings) {
                string = text + next * 4;
                next += string.size() / 4 + 1;
            }
            filter->setType(argument(2));
            filter->setFilterData(std::move(strings[0]), std::move(strings[1]), strings[2]);
        }
        break;
    case 175:
        if (FilterRecord* filter = lookupFilter(recordId)) {
            // The count is word 2 here, as this command names no uniform; the values again end the
            // command.
            const auto count = static_cast<size_t>(argument(2));
            filter->setUniformData(float64s(m_position + length - count * 2, count));
        }
        break;
    default: break;
    }
}

void CommandBufferReader::executeKindCommand(int32_t id, size_t length)
{
    const int32_t nodeId = argument(1);
    switch (id) {
    case 134:
        if (DisplayNode* node = lookupNode(nodeId)) {
            std::vector<int32_t> filters;
            // Word 2 is the count, which the length already includes. An id without a filter is
            // stored as 0 rather than dropped, so the other filters keep their places, and a count
            // of 0 passes an empty list.
            for (size_t i = 3; i < length; ++i)
                filters.push_back(lookupFilter(argument(i)) ? argument(i) : 0);
            node->setFilters(std::move(filters));
        }
        break;
    case 144:
    case 145:
    case 146:
        if (auto* mesh = nodeOfKind<MeshNode>(nodeId, kMeshNodeKind)) {
            // The three commands share one layout and differ only in the list they replace. The
            // values go over as raw words, so this code does not convert them to float or integer.
            const MeshNode::List list = id == 144 ? MeshNode::List::kVertices : id == 145 ? MeshNode::List::kUvs : MeshNode::List::kIndices;
            mesh->setList(list, words(m_position + 3, length - 3));
        }
        break;
    case 150:
        if (auto* bitmap = nodeOfKind<BitmapNode>(nodeId, kBitmapNodeKind))
            bitmap->setFillMode(argument(2));
        break;
    case 167: {
        DisplayNode* node = lookupNode(nodeId);
        if (!node)
            break;
        // Copied byte by byte, since the words in the buffer need not be aligned for the struct.
        // Nodes other than bitmap, mesh and particle nodes ignore the frame.
        TextureFrame frame;
        std::memcpy(&frame, m_bytes + (m_position + 2) * 4, sizeof frame);
        if (node->kind() == kBitmapNodeKind)
            static_cast<BitmapNode*>(node)->setFrame(frame);
        else if (node->kind() == kMeshNodeKind)
            static_cast<MeshNode*>(node)->setFrame(frame);
        else if (node->kind() == kParticleNodeKind)
            static_cast<ParticleSystemNode*>(node)->setFrame(frame);
        break;
    }
    case 168:
        // An id without a record gives null, which unbinds the bitmap's present data.
        if (auto* bitmap = nodeOfKind<BitmapNode>(nodeId, kBitmapNodeKind))
            bitmap->bindBitmapData(m_list.lookupBitmapData(argument(2)));
        break;
    case 169:
        if (auto* mesh = nodeOfKind<MeshNode>(nodeId, kMeshNodeKind))
            mesh->bindBitmapData(m_list.lookupBitmapData(argument(2)));
        break;
    case 170:
        if (auto* particles = nodeOfKind<ParticleSystemNode>(nodeId, kParticleNodeKind))
            particles->bindBitmapData(m_list.lookupBitmapData(argument(2)));
        break;
    case 171:
        // commandLength() allows ten floats per counted quad, so length - 4 is a multiple of ten.
        if (auto* batch = nodeOfKind<BitmapBatchNode>(nodeId, kBatchNodeKind))
            batch->setQuads(m_list.lookupBitmapData(argument(2)), floats(m_position + 4, length - 4));
        break;
    default: break;
    }
}

// Text, graphics and particle commands go to their node's handler with the
// words after the node id.
void CommandBufferReader::executeHandlerCommand(int32_t id, size_t length)
{
    const int32_t nodeId = argument(1);
    // Copies the words, so the handlers see only their own command and can't read past its end.
    // The node id is already taken off: their index 0 is word 2 of the command.
    const std::vector<uint32_t> arguments = words(m_position + 2, length - 2);
    if (id == 137 || id == 149 || id == 151) {
        if (auto* text = nodeOfKind<TextNode>(nodeId, kTextNodeKind)) {
            text->handleCommand(id, arguments);
            // 149 is the one text command that leaves the node as it is, without invalidating it.
            if (id != 149)
                text->invalidate(true);
        }
        return;
    }
    // A missing particle node is logged for 901 and 904, whereas 903 is dropped silently.
    if (id == 901 || id == 903 || id == 904) {
        auto* particles = nodeOfKind<ParticleSystemNode>(nodeId, kParticleNodeKind);
        if (particles)
            particles->handleCommand(id, arguments);
        else if (id != 903)
            logMessage(kLogError, "error: cmdbuffer mdIndex = %d error \n", id);
        return;
    }
    // The drawing operations invalidate their node themselves.
    if (GraphicsNode* graphics = m_list.findGraphics(nodeId))
        graphics->handleCommand(id, arguments);
}

} // namespace ostrel
