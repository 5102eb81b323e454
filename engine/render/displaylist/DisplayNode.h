#pragma once

#include "engine/render/displaylist/NodeGeometry.h"

#include <cstdint>
#include <vector>

namespace ostrel {

class ContainerNode;
class NrNode;

// Node kinds. A kind with bit 8 set is a container.
enum NodeKind : int32_t {
    kBitmapNodeKind = 1,
    kTextNodeKind = 2,
    kGraphicsNodeKind = 3,
    kParticleNodeKind = 4,
    kBatchNodeKind = 5,
    kMeshNodeKind = 6,
    kContainerNodeKind = 256,
    kSpriteNodeKind = 257,
    kBoundsCachingNodeKind = 258,
};

// One drawable node of the native display list. Every node is registered in
// nodeTable() under its id from construction to destruction, and is deleted
// only through destroy() (command 140, the flush of a finalized node, or the
// node's owner). The tree does not own nodes: a container lists its
// children, and a deleted container leaves them detached.
//
// Thread: main thread only, like everything of the display list.
class DisplayNode {
public:
    // `initialSize` is the width and height before any is set: −1 for the
    // kinds that then take their natural size.
    explicit DisplayNode(int32_t kind, float initialSize = 0);
    virtual ~DisplayNode();
    DisplayNode(const DisplayNode&) = delete;
    DisplayNode& operator=(const DisplayNode&) = delete;

    // Deletes the node: drops its bitmap-data users entry, detaches its
    // script object, then destroys it. Callers check ownership first.
    static void destroy(DisplayNode* node);

    int32_t kind() const { return m_kind; }
    int32_t id() const { return m_id; }
    bool isContainer() const { return (m_kind & 256) != 0; }
    ContainerNode* asContainer();
    ContainerNode* parent() const { return m_parent; }
    int32_t depth() const { return m_depth; }

    // The script object; the node holds no reference to it.
    NrNode* scriptObject() const { return m_scriptObject; }
    void setScriptObject(NrNode* object) { m_scriptObject = object; }
    // Set when the script object was finalized and the node queued for
    // release: only a node so marked is deleted by the flush of its id.
    bool isReleased() const { return m_released; }
    void markReleased() { m_released = true; }
    // The id of the node whose deletion deletes this one (its own id unless
    // another node owns it).
    virtual int32_t ownerId() const { return m_id; }

    // Dirty flags: with markSelf the node itself, then its parents up to the
    // first one already dirty, then likewise from the node it masks.
    void invalidate(bool markSelf);
    bool isDirty() const { return m_dirty; }
    void setDirty(bool dirty) { m_dirty = dirty; }

    // Transform and state setters of the command buffer.
    void setX(float x);
    void setY(float y);
    void setRotation(float degrees);
    void setScaleX(float value);
    void setScaleY(float value);
    void setSkewX(float degrees);
    void setSkewY(float degrees);
    void setAlpha(float alpha);
    void setAnchorX(float value);
    void setAnchorY(float value);
    void setVisible(bool visible);
    void setBlendMode(int32_t mode);
    void setMaskRect(const NodeRect& rect);
    void setScrollRect(const NodeRect& rect);
    // Links the two nodes one to one: an earlier mask of this node and an
    // earlier node masked by `mask` are unlinked first. Null clears the mask.
    void setMask(DisplayNode* mask);
    // Filter ids; 0 is an empty entry.
    void setFilters(std::vector<int32_t> filterIds);
    void setCacheAsBitmap(bool on);
    // Stores the colour with red and blue exchanged.
    void setTint(int32_t rgb);

    // Sets the local matrix directly and derives the transform fields from it.
    virtual void setMatrix(float a, float b, float c, float d, float tx, float ty);
    virtual void setWidth(float width);
    virtual void setHeight(float height);
    virtual float getWidth() const { return m_width; }
    virtual float getHeight() const { return m_height; }
    virtual void setZIndex(float z);
    virtual void setSortableChildren(bool on) { m_sortableChildren = on; }

    // Marks the node and its subtree as on (or off) the stage, depth first in
    // child order. Iterative, so a deep chain costs no stack.
    void onAddedToStage();
    void onRemovedFromStage();

    virtual NodeRect measureContentBounds() { return {}; }
    virtual NodeRect measureChildrenBounds(const NodeRect& bounds) { return bounds; }
    // The node's bounds in its own space, grown by its filters' padding.
    NodeRect measureBounds();

    // The local matrix, rebuilt when stale.
    const NodeMatrix& getMatrix();
    // Local matrix then the parents', with this node's scroll rect and anchor
    // applied first.
    NodeMatrix getGlobalMatrix();
    void localToGlobal(float x, float y, float& outX, float& outY);
    void globalToLocal(float x, float y, float& outX, float& outY);
    // `start` then the inverse of this node's global matrix, or, when that
    // inverse has no scale, the local matrices from `descendant` up to this
    // node.
    NodeMatrix matrixRelativeTo(const NodeMatrix& start, DisplayNode* descendant);

    float x() const { return m_x; }
    float y() const { return m_y; }
    float rotation() const { return m_rotation; }
    float scaleX() const { return m_scaleX; }
    float scaleY() const { return m_scaleY; }
    float skewX() const { return m_skewXDegrees; }
    float skewY() const { return m_skewYDegrees; }
    float skewXRadians() const { return m_skewX; }
    float skewYRadians() const { return m_skewY; }
    float anchorX() const { return m_anchorX; }
    float anchorY() const { return m_anchorY; }
    float alpha() const { return m_alpha; }
    bool isVisible() const { return m_visible; }
    bool isTransformed() const { return m_transformed; }
    int32_t blendMode() const { return m_blendMode; }
    const NodeRect& maskRect() const { return m_maskRect; }
    const NodeRect& scrollRect() const { return m_scrollRect; }
    DisplayNode* mask() const { return m_mask; }
    DisplayNode* maskedBy() const { return m_maskedBy; }
    const std::vector<int32_t>& filterIds() const { return m_filterIds; }
    bool cacheAsBitmap() const { return m_cacheAsBitmap; }
    int32_t tint() const { return m_tint; }
    float zIndex() const { return m_zIndex; }
    bool sortableChildren() const { return m_sortableChildren; }
    bool isOnStage() const { return m_onStage; }
    // The render buffer the renderer caches this node in, 0 for none.
    int32_t cacheBufferId() const { return m_cacheBufferId; }
    void setCacheBufferId(int32_t id) { m_cacheBufferId = id; }

protected:
    // This node's own part of entering or leaving the stage.
    virtual void enterStage() { m_onStage = true; }
    virtual void leaveStage() { m_onStage = false; }
    // The kind's own part of deletion that must run before the node goes
    // (while the node is still whole).
    virtual void beforeDestroy() { }
    // The padding of the node's filters added to `bounds`.
    NodeRect padWithFilters(const NodeRect& bounds) const;

private:
    friend class ContainerNode;
    void updateTransformed();
    void releaseCache();

    int32_t m_kind;
    int32_t m_id = 0;
    NrNode* m_scriptObject = nullptr;
    bool m_released = false;
    float m_width;
    float m_height;
    bool m_visible = true;
    float m_x = 0;
    float m_y = 0;
    float m_rotation = 0;
    float m_scaleX = 1;
    float m_scaleY = 1;
    float m_skewX = 0;
    float m_skewY = 0;
    float m_skewXDegrees = 0;
    float m_skewYDegrees = 0;
    float m_anchorX = 0;
    float m_anchorY = 0;
    float m_alpha = 1;
    int32_t m_blendMode = 0;
    NodeRect m_maskRect;
    NodeRect m_scrollRect;
    DisplayNode* m_mask = nullptr;
    DisplayNode* m_maskedBy = nullptr;
    std::vector<int32_t> m_filterIds;
    int32_t m_depth = 0;
    ContainerNode* m_parent = nullptr;
    bool m_cacheAsBitmap = false;
    bool m_dirty = false;
    int32_t m_cacheBufferId = 0;
    bool m_matrixStale = false;
    NodeMatrix m_matrix;
    bool m_transformed = false;
    float m_zIndex = 0;
    bool m_sortableChildren = false;
    int32_t m_tint = 0xFFFFFF;
    bool m_onStage = false;
};

} // namespace ostrel
