/*
 * Implements the state, transform, stage flag, measuring and deletion that the node kinds share.
 * Setters store a value and mark what must be redrawn; scale, skew and rotation also mark the
 * local matrix stale, and getMatrix rebuilds it on the next read. The global matrix is put
 * together from the local ones along the parent chain, and the conversions between spaces use it.
 * Parent, mask and script links are raw pointers, so deletion has to clear the far side of each
 * link.
 */
#include "engine/render/displaylist/DisplayNode.h"

#include "engine/render/displaylist/ContainerNode.h"
#include "engine/render/displaylist/DisplayList.h"
#include "engine/render/displaylist/FilterRecord.h"
#include "engine/render/displaylist/NodeTables.h"
#include "engine/render/displaylist/NrNode.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace ostrel {

namespace {

constexpr float kSkewFullTurn = 6.2831855f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kPi = 3.1415927f;

// Degrees folded into −180..180.
float normaliseDegrees(float degrees)
{
    // fmod keeps the sign, so one correction is enough: 270 gives −90, −190 gives 170, and 540
    // gives 180, which stays.
    float n = std::fmod(degrees, 360.0f);
    if (n > 180)
        n -= 360;
    else if (n < -180)
        n += 360;
    return n;
}

} // namespace

DisplayNode::DisplayNode(int32_t kind, float initialSize)
    : m_kind(kind)
    , m_id(nodeTable().add(this))
    , m_width(initialSize)
    , m_height(initialSize)
{
}

DisplayNode::~DisplayNode()
{
    // Each step removes one way of reaching this node: the id, the two mask links, the parent's
    // list and the list's root. A derived container has already released its children by now.
    nodeTable().remove(m_id);
    setMask(nullptr);
    if (m_maskedBy && m_maskedBy->m_mask == this)
        m_maskedBy->m_mask = nullptr;
    m_maskedBy = nullptr;
    if (m_parent)
        m_parent->detachChild(this);
    releaseCache();
    if (DisplayList* list = DisplayList::current(); list && list->root() == this)
        list->setRoot(nullptr);
}

void DisplayNode::destroy(DisplayNode* node)
{
    if (!node)
        return;
    // Must run before delete: a virtual call made from the base destructor would no longer reach
    // the derived override.
    node->beforeDestroy();
    // The pointer is cleared before the call, so the node no longer names the script object while
    // that object detaches.
    if (NrNode* object = std::exchange(node->m_scriptObject, nullptr))
        object->detachNode();
    delete node;
}

ContainerNode* DisplayNode::asContainer()
{
    return isContainer() ? static_cast<ContainerNode*>(this) : nullptr;
}

void DisplayNode::invalidate(bool markSelf)
{
    // Setters such as setX pass false: the node's own flag stays as it was and only the nodes
    // above it are marked.
    if (markSelf)
        m_dirty = true;
    for (DisplayNode* node = m_parent; node && !node->m_dirty; node = node->m_parent)
        node->m_dirty = true;
    for (DisplayNode* node = m_maskedBy; node && !node->m_dirty; node = node->m_parent)
        node->m_dirty = true;
}

void DisplayNode::updateTransformed()
{
    // Position is left out on purpose of the test: a node that is only moved counts as not
    // transformed.
    m_transformed = m_scaleX != 1 || m_scaleY != 1 || m_skewX != 0 || m_skewY != 0;
}

void DisplayNode::setX(float x)
{
    m_x = x;
    invalidate(false);
}

void DisplayNode::setY(float y)
{
    m_y = y;
    invalidate(false);
    // Runs after m_y is stored, because the parent compares the new value.
    if (m_parent && (m_parent->sortMode() == kSortIncreaseY || m_parent->sortMode() == kSortDecreaseY))
        m_parent->repositionChild(this);
}

void DisplayNode::setRotation(float degrees)
{
    if (degrees == m_rotation)
        return;
    // Only the change is added, so a skew set separately survives: going from 30 to 90 degrees
    // adds 60 degrees, about 1.047 radians, to both skews.
    const float delta = (degrees - m_rotation) * kRadiansPerDegree;
    m_skewX += delta;
    m_skewY += delta;
    m_rotation = degrees;
    m_matrixStale = true;
    updateTransformed();
    invalidate(false);
}

void DisplayNode::setScaleX(float value)
{
    m_scaleX = value;
    m_matrixStale = true;
    updateTransformed();
    invalidate(false);
}

void DisplayNode::setScaleY(float value)
{
    m_scaleY = value;
    m_matrixStale = true;
    updateTransformed();
    invalidate(false);
}

void DisplayNode::setSkewX(float degrees)
{
    if (degrees == m_skewXDegrees)
        return;
    // The degrees are kept as given and only the radians are folded: 270 reads back as 270 while
    // m_skewX becomes about −1.571.
    m_skewXDegrees = degrees;
    m_skewX = normaliseDegrees(degrees) * kRadiansPerDegree;
    m_matrixStale = true;
    updateTransformed();
    invalidate(false);
}

void DisplayNode::setSkewY(float degrees)
{
    if (degrees == m_skewYDegrees)
        return;
    m_skewYDegrees = degrees;
    m_skewY = normaliseDegrees(degrees) * kRadiansPerDegree;
    m_matrixStale = true;
    updateTransformed();
    invalidate(false);
}

void DisplayNode::setAlpha(float alpha)
{
    m_alpha = alpha;
    invalidate(false);
}

void DisplayNode::setAnchorX(float value)
{
    m_anchorX = value;
    invalidate(false);
}

void DisplayNode::setAnchorY(float value)
{
    m_anchorY = value;
    invalidate(false);
}

void DisplayNode::setVisible(bool visible)
{
    m_visible = visible;
    invalidate(false);
}

void DisplayNode::setBlendMode(int32_t mode)
{
    m_blendMode = mode;
    invalidate(false);
}

void DisplayNode::setMaskRect(const NodeRect& rect)
{
    m_maskRect = rect;
    invalidate(true);
}

void DisplayNode::setScrollRect(const NodeRect& rect)
{
    m_scrollRect = rect;
    invalidate(true);
}

// Both sides of a mask link are kept one to one, so that deleting either
// node can clear the only pointer to it on the other side.
void DisplayNode::setMask(DisplayNode* mask)
{
    if (m_mask && m_mask->m_maskedBy == this)
        m_mask->m_maskedBy = nullptr;
    m_mask = nullptr;
    if (!mask)
        return;
    // A mask serves one node at a time, so the node that used it before loses it. Setting the same
    // mask again also works, as the lines above have already cleared both sides.
    if (mask->m_maskedBy && mask->m_maskedBy->m_mask == mask)
        mask->m_maskedBy->m_mask = nullptr;
    m_mask = mask;
    mask->m_maskedBy = this;
}

void DisplayNode::setFilters(std::vector<int32_t> filterIds)
{
    m_filterIds = std::move(filterIds);
    invalidate(true);
}

void DisplayNode::setCacheAsBitmap(bool on)
{
    if (on == m_cacheAsBitmap)
        return;
    m_cacheAsBitmap = on;
    if (on)
        m_dirty = true;
    else
        releaseCache();
}

void DisplayNode::releaseCache()
{
    // The id is zeroed as it is read, so the same buffer cannot be queued twice, for instance by
    // switching the cache off and then deleting the node.
    const int32_t id = std::exchange(m_cacheBufferId, 0);
    if (id == 0)
        return;
    if (DisplayList* list = DisplayList::current())
        list->queueRenderBufferRelease(id);
}

void DisplayNode::setTint(int32_t rgb)
{
    const auto value = static_cast<uint32_t>(rgb);
    // 0x112233 becomes 0x332211; bits above the low 24 are dropped.
    m_tint = static_cast<int32_t>(((value & 0xFF) << 16) | (value & 0xFF00) | ((value >> 16) & 0xFF));
}

void DisplayNode::setMatrix(float a, float b, float c, float d, float tx, float ty)
{
    // The given values are kept exactly. Clearing the stale flag stops getMatrix from rebuilding
    // them out of the derived fields until a later setter changes one of those.
    m_matrix = { a, b, c, d, tx, ty };
    m_matrixStale = false;
    m_x = tx;
    m_y = ty;
    m_transformed = !(a == 1 && b == 0 && c == 0 && d == 1);
    const float det = a * d - b * c;
    m_scaleX = b == 0 ? a : std::sqrt(a * a + b * b) * (det < 0 ? -1.0f : 1.0f);
    m_scaleY = c == 0 ? d : std::sqrt(c * c + d * d) * (det < 0 ? -1.0f : 1.0f);
    // This inverts the layout used by getMatrix, where c is −sin(skewX) and d is cos(skewX), each
    // times scaleY. For a quarter turn (0, 1, −1, 0), atan2(0, −1) is π, less π/2 leaves 90
    // degrees, and skewY comes out as 90 too.
    const float angleX = std::atan2(d, c);
    m_skewX = d >= 0 ? angleX - kHalfPi : angleX + kHalfPi;
    // A negative a with b at 0 is already held by a negative scaleX: for a = −1, atan2 gives π,
    // and taking π off leaves a skew of 0.
    m_skewY = std::atan2(b, a) - (a < 0 ? kPi : 0.0f);
    m_skewXDegrees = normaliseDegrees(m_skewX * 180 / kPi);
    m_skewYDegrees = normaliseDegrees(m_skewY * 180 / kPi);
    m_rotation = m_skewYDegrees;
}

void DisplayNode::setWidth(float width)
{
    m_width = width;
    invalidate(true);
}

void DisplayNode::setHeight(float height)
{
    m_height = height;
    invalidate(true);
}

void DisplayNode::setZIndex(float z)
{
    m_zIndex = z;
    // The parent's sortable flag decides this, not its sort mode; the whole list is sorted again.
    if (m_parent && m_parent->sortableChildren() && !m_parent->children().empty())
        m_parent->sortByZIndex();
}

void DisplayNode::onAddedToStage()
{
    std::vector<DisplayNode*> pending { this };
    while (!pending.empty()) {
        DisplayNode* node = pending.back();
        pending.pop_back();
        node->enterStage();
        // Pushed in reverse because the stack pops from the back, so the first child is visited
        // first.
        if (ContainerNode* container = node->asContainer())
            pending.insert(pending.end(), container->children().rbegin(), container->children().rend());
    }
}

void DisplayNode::onRemovedFromStage()
{
    std::vector<DisplayNode*> pending { this };
    while (!pending.empty()) {
        DisplayNode* node = pending.back();
        pending.pop_back();
        node->leaveStage();
        if (ContainerNode* container = node->asContainer())
            pending.insert(pending.end(), container->children().rbegin(), container->children().rend());
    }
}

NodeRect DisplayNode::padWithFilters(const NodeRect& bounds) const
{
    FilterPadding sum;
    for (int32_t id : m_filterIds) {
        // Ids without a record, such as those of deleted filters, add no padding.
        if (const FilterRecord* filter = lookupFilter(id)) {
            sum.top += filter->padding().top;
            sum.bottom += filter->padding().bottom;
            sum.left += filter->padding().left;
            sum.right += filter->padding().right;
        }
    }
    NodeRect out = bounds;
    // Held as an offset of zero or less, so a negative sum never shrinks the bounds. With left 5
    // and right 10, x 0 and width 100 become x −5 and width 115.
    const float left = std::min(-sum.left, 0.0f);
    const float top = std::min(-sum.top, 0.0f);
    out.x += left;
    out.y += top;
    out.width += std::max(sum.right, 0.0f) - left;
    out.height += std::max(sum.bottom, 0.0f) - top;
    return out;
}

NodeRect DisplayNode::measureBounds()
{
    // Order matters: the children are joined to the node's own content first, so the filter
    // padding surrounds both.
    return padWithFilters(measureChildrenBounds(measureContentBounds()));
}

const NodeMatrix& DisplayNode::getMatrix()
{
    if (m_matrixStale) {
        // With both skews at zero or exactly one full turn, the sines and cosines are skipped and
        // b and c are exactly 0.
        const bool skewed = (m_skewX != 0 && m_skewX != kSkewFullTurn) || (m_skewY != 0 && m_skewY != kSkewFullTurn);
        if (skewed)
            m_matrix = { std::cos(m_skewY) * m_scaleX, std::sin(m_skewY) * m_scaleX, -std::sin(m_skewX) * m_scaleY,
                std::cos(m_skewX) * m_scaleY, 0, 0 };
        else
            m_matrix = { m_scaleX, 0, 0, m_scaleY, 0, 0 };
        m_matrixStale = false;
    }
    // Position is copied on every call, which is why setX and setY need not mark the matrix stale.
    m_matrix.tx = m_x;
    m_matrix.ty = m_y;
    return m_matrix;
}

NodeMatrix DisplayNode::getGlobalMatrix()
{
    // Root first, so that a deep chain is walked without recursion.
    std::vector<DisplayNode*> chain;
    for (DisplayNode* node = this; node; node = node->m_parent)
        chain.push_back(node);
    NodeMatrix global;
    bool first = true;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        DisplayNode* node = *it;
        // The child's matrix applies first and then everything gathered above it; the root has
        // nothing above and is taken as it is.
        global = first ? node->getMatrix() : node->getMatrix().then(global);
        first = false;
        // Done for every node of the chain, so an ancestor's scrolling shifts its descendants too.
        // With scroll x 20 and anchor x 5, local x 30 becomes 5 before the node's matrix applies.
        if (node->m_scrollRect.width > 0 || node->m_scrollRect.height > 0)
            global = NodeMatrix::translate(-node->m_scrollRect.x - node->m_anchorX, -node->m_scrollRect.y - node->m_anchorY).then(global);
        else if (node->m_anchorX != 0 || node->m_anchorY != 0)
            global = NodeMatrix::translate(-node->m_anchorX, -node->m_anchorY).then(global);
    }
    return global;
}

void DisplayNode::localToGlobal(float x, float y, float& outX, float& outY)
{
    getGlobalMatrix().map(x, y, outX, outY);
}

void DisplayNode::globalToLocal(float x, float y, float& outX, float& outY)
{
    // Built afresh on each call, so the answer follows the present state of every ancestor.
    getGlobalMatrix().inverted().map(x, y, outX, outY);
}

NodeMatrix DisplayNode::matrixRelativeTo(const NodeMatrix& start, DisplayNode* descendant)
{
    const NodeMatrix inverse = getGlobalMatrix().inverted();
    if (inverse.a != 0 && inverse.d != 0)
        return start.then(inverse);
    NodeMatrix out;
    // The climb stops at the first node that is no deeper than this one, so this node's own matrix
    // is not included.
    for (DisplayNode* node = descendant; node && node->m_depth > m_depth; node = node->m_parent) {
        if (node->m_scrollRect.width > 0 || node->m_scrollRect.height > 0)
            out = out.then(NodeMatrix::translate(-node->m_scrollRect.x, -node->m_scrollRect.y));
        out = out.then(node->getMatrix());
    }
    return out;
}

} // namespace ostrel
