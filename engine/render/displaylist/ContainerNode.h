#pragma once

#include "engine/render/displaylist/DisplayNode.h"

#include <vector>

namespace ostrel {

// Children sort modes.
enum ChildrenSortMode : int32_t {
    kSortNone = 0,
    kSortIncreaseY = 1,
    kSortDecreaseY = 2,
    kSortZIndex = 3,
};

// A node with an ordered list of children (which it does not own).
class ContainerNode : public DisplayNode {
public:
    explicit ContainerNode(int32_t kind = kContainerNodeKind);
    // Leaves every child detached (no parent, depth 0); children keep their
    // stage flag.
    ~ContainerNode() override;

    const std::vector<DisplayNode*>& children() const { return m_children; }
    int32_t sortMode() const { return m_sortMode; }

    // Inserts `child` at `index` clamped into 0..count. The child first
    // leaves the parent it has (this container included), so no node is
    // listed twice. Refused (false, nothing changes) when the child is this
    // container or one of its ancestors, which would close a cycle.
    bool addChildAt(DisplayNode* child, int32_t index);
    // Removes the child when listed; invalidates this container either way.
    void removeChild(DisplayNode* child);
    // Exchanges two children while the sort mode is none; indexes outside the
    // list do nothing.
    void swapChildren(int32_t first, int32_t second);
    void setSortMode(int32_t mode);
    void sortByZIndex();
    // Moves a child whose y changed to its place in a y-ordered list.
    void repositionChild(DisplayNode* child);

    void setSortableChildren(bool on) override;
    NodeRect measureChildrenBounds(const NodeRect& bounds) override;

private:
    friend class DisplayNode;
    // Takes the child out of the list without the stage walk or invalidation
    // (a node being deleted).
    void detachChild(DisplayNode* child);
    void sortByY(bool increasing);

    int32_t m_sortMode = kSortNone;
    std::vector<DisplayNode*> m_children;
};

// The root of the display list: a container on stage from creation.
class StageNode : public ContainerNode {
public:
    StageNode();
};

} // namespace ostrel
