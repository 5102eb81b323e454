/*
 * Keeps an ordered list of child nodes and the links back from each child to its container.
 * Adding, removing, swapping and destroying change the list and the child's parent and depth
 * together, and the first three mark the container dirty. The sort mode picks the order: the y
 * modes also place a newly added child and serve setY on the child, while z order is produced by a
 * full sort. Bounds are measured by mapping each child's rectangle through its matrix and joining
 * the results.
 */
#include "engine/render/displaylist/ContainerNode.h"

#include <algorithm>
#include <cmath>

namespace ostrel {

namespace {

// A total order on float keys: NaN sorts below every number and equal to
// another NaN, so sorting a list that holds NaN keys stays well defined.
bool keyBefore(float first, float second)
{
    // With NaN first, only a real number counts as later: (NaN, 1) is true, (1, NaN) and (NaN,
    // NaN) are false.
    if (std::isnan(first))
        return !std::isnan(second);
    return !std::isnan(second) && first < second;
}

} // namespace

ContainerNode::ContainerNode(int32_t kind)
    : DisplayNode(kind)
{
}

ContainerNode::~ContainerNode()
{
    // Children outlive the container, so each is unlinked here; otherwise m_parent would point at
    // freed memory.
    for (DisplayNode* child : m_children) {
        child->m_parent = nullptr;
        child->m_depth = 0;
    }
}

bool ContainerNode::addChildAt(DisplayNode* child, int32_t index)
{
    if (!child)
        return false;
    for (DisplayNode* node = this; node; node = node->m_parent) {
        if (node == child)
            return false;
    }
    // Leaving the old parent comes before the count is taken, so a move inside this list is placed
    // in the shortened list: moving A of [A, B, C] to index 3 clamps to 2 and gives [B, C, A].
    if (child->m_parent)
        child->m_parent->removeChild(child);
    const auto count = static_cast<int32_t>(m_children.size());
    const int32_t position = std::clamp(index, 0, count);
    m_children.insert(m_children.begin() + position, child);
    child->m_parent = this;
    child->m_depth = depth() + 1;
    // In a y mode the index is only a starting point; the child then moves to where its y belongs.
    if (m_sortMode == kSortIncreaseY || m_sortMode == kSortDecreaseY)
        repositionChild(child);
    invalidate(true);
    if (isOnStage())
        child->onAddedToStage();
    return true;
}

void ContainerNode::removeChild(DisplayNode* child)
{
    const auto it = std::find(m_children.begin(), m_children.end(), child);
    if (it == m_children.end()) {
        invalidate(true);
        return;
    }
    m_children.erase(it);
    child->m_parent = nullptr;
    child->m_depth = 0;
    if (child->isOnStage())
        child->onRemovedFromStage();
    invalidate(true);
}

void ContainerNode::detachChild(DisplayNode* child)
{
    const auto it = std::find(m_children.begin(), m_children.end(), child);
    if (it != m_children.end())
        m_children.erase(it);
    child->m_parent = nullptr;
    child->m_depth = 0;
    invalidate(true);
}

void ContainerNode::swapChildren(int32_t first, int32_t second)
{
    if (m_sortMode != kSortNone)
        return;
    const auto count = static_cast<int32_t>(m_children.size());
    // Indexes outside the list name no child: nothing to exchange.
    if (first < 0 || second < 0 || first >= count || second >= count)
        return;
    std::swap(m_children[static_cast<size_t>(first)], m_children[static_cast<size_t>(second)]);
    invalidate(true);
}

void ContainerNode::setSortMode(int32_t mode)
{
    // Stored even for an empty list, since addChildAt and DisplayNode::setY consult the mode
    // later.
    m_sortMode = mode;
    if (m_children.empty())
        return;
    if (mode == kSortIncreaseY)
        sortByY(true);
    else if (mode == kSortDecreaseY)
        sortByY(false);
    else if (mode == kSortZIndex)
        sortByZIndex();
}

void ContainerNode::sortByY(bool increasing)
{
    // Swapping the arguments reverses the order and keeps the comparison strict. std::sort is not
    // stable, so children with equal y may change places.
    std::sort(m_children.begin(), m_children.end(), [increasing](DisplayNode* a, DisplayNode* b) {
        return increasing ? keyBefore(a->y(), b->y()) : keyBefore(b->y(), a->y());
    });
}

void ContainerNode::sortByZIndex()
{
    std::sort(m_children.begin(), m_children.end(),
        [](DisplayNode* a, DisplayNode* b) { return keyBefore(a->zIndex(), b->zIndex()); });
}

// The child passes only neighbours whose key is strictly on the other side of
// its own, so among equal keys it stays behind them when it moved toward the
// front and ahead of them when it moved toward the back.
void ContainerNode::repositionChild(DisplayNode* child)
{
    auto it = std::find(m_children.begin(), m_children.end(), child);
    if (it == m_children.end())
        return;
    // At most one of the two loops moves the child when the others are in order: in [1, 5, 9]
    // increasing, the 5 changed to 10 passes 9 and ends as [1, 9, 10].
    const bool increasing = m_sortMode == kSortIncreaseY;
    const auto before = [increasing](const DisplayNode* a, const DisplayNode* b) {
        return increasing ? keyBefore(a->y(), b->y()) : keyBefore(b->y(), a->y());
    };
    size_t index = static_cast<size_t>(it - m_children.begin());
    while (index > 0 && before(child, m_children[index - 1])) {
        std::swap(m_children[index], m_children[index - 1]);
        --index;
    }
    while (index + 1 < m_children.size() && before(m_children[index + 1], child)) {
        std::swap(m_children[index], m_children[index + 1]);
        ++index;
    }
}

void ContainerNode::setSortableChildren(bool on)
{
    DisplayNode::setSortableChildren(on);
    if (on && !m_children.empty())
        sortByZIndex();
}

NodeRect ContainerNode::measureChildrenBounds(const NodeRect& bounds)
{
    // Until a non-empty rectangle is found nothing is joined, so an empty one at the origin cannot
    // stretch the result.
    bool any = !bounds.isEmpty();
    NodeRect out = any ? bounds : NodeRect {};
    for (DisplayNode* child : m_children) {
        NodeRect childBounds = child->measureBounds();
        childBounds.x -= child->anchorX();
        childBounds.y -= child->anchorY();
        const NodeRect mapped = transformBounds(childBounds, child->getMatrix());
        if (mapped.isEmpty())
            continue;
        out = any ? unionRect(out, mapped) : mapped;
        any = true;
    }
    return out;
}

StageNode::StageNode()
    : ContainerNode(kContainerNodeKind)
{
    // No child exists yet, so setting the node's own flag is enough and no subtree walk is needed.
    enterStage();
}

} // namespace ostrel
