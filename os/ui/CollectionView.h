#pragma once

#include "os/ui/CellScrollView.h"
#include "os/ui/CollectionViewCell.h"
#include "os/ui/CollectionViewFlowLayout.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

class CollectionView;

// The kinds of section views a flow layout places.
enum class SupplementaryKind { Header, Footer };

// Where a collection view's items come from. The data source outlives the
// collection view's use of it (the page that owns the list is usually its
// data source).
class CollectionViewDataSource {
public:
    virtual ~CollectionViewDataSource() = default;
    virtual size_t numberOfSectionsInCollectionView(CollectionView&) { return 1; }
    virtual size_t numberOfItemsInSection(CollectionView& collectionView, size_t section) = 0;
    // The cell of an item coming into sight, usually dequeued.
    virtual std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(
        CollectionView& collectionView, const IndexPath& indexPath) = 0;
    // The header or footer of a section with a size; null shows nothing.
    virtual std::shared_ptr<ReusableView> viewForSupplementaryElement(CollectionView&, SupplementaryKind, const IndexPath&)
    {
        return nullptr;
    }
    // Whether the player may drag the item to another place; none may
    // unless told.
    virtual bool canMoveItemAtIndexPath(CollectionView&, const IndexPath&) { return false; }
    // An interactive move ended with the item at `source` dropped at
    // `destination`: the data source moves its element to match.
    virtual void moveItemAtIndexPath(CollectionView&, const IndexPath& /*source*/, const IndexPath& /*destination*/) {}
};

// The flow layout's questions per item and section, and the tap report; each
// answer is optional (nullopt keeps the layout's setting).
class CollectionViewDelegate {
public:
    virtual ~CollectionViewDelegate() = default;
    virtual std::optional<Size> sizeForItemAtIndexPath(CollectionView&, const IndexPath&) { return std::nullopt; }
    virtual std::optional<EdgeInsets> insetForSectionAtIndex(CollectionView&, size_t) { return std::nullopt; }
    virtual std::optional<double> minimumLineSpacingForSectionAtIndex(CollectionView&, size_t) { return std::nullopt; }
    virtual std::optional<double> minimumInteritemSpacingForSectionAtIndex(CollectionView&, size_t)
    {
        return std::nullopt;
    }
    virtual std::optional<Size> referenceSizeForHeaderInSection(CollectionView&, size_t) { return std::nullopt; }
    virtual std::optional<Size> referenceSizeForFooterInSection(CollectionView&, size_t) { return std::nullopt; }
    virtual void didSelectItemAtIndexPath(CollectionView&, const IndexPath&) {}
};

// Which way the list lays out its items across. Forced right to left mirrors
// the flow: the first item of a horizontal list sits at the right end, with
// the ones after it towards the left; the content stays in place at its right
// end as it grows or shrinks (a new list shows its right end). The layer has
// no right-to-left language, so the other values lay out left to right.
enum class SemanticContentAttribute { Unspecified, ForceLeftToRight, ForceRightToLeft };

// A scrolling grid of items in sections, placed by a flow layout
// (CollectionViewFlowLayout.h). Main thread.
class CollectionView : public CellScrollView {
public:
    explicit CollectionView(const Rect& frame = {}, CollectionViewFlowLayout layout = {});

    SemanticContentAttribute semanticContentAttribute() const { return m_semanticContentAttribute; }
    void setSemanticContentAttribute(SemanticContentAttribute attribute);

    // Raw back-pointers: the list neither owns them nor calls them after
    // they are replaced; null clears.
    void setDataSource(CollectionViewDataSource* dataSource) { m_dataSource = dataSource; }
    void setDelegate(CollectionViewDelegate* delegate) { m_delegate = delegate; }

    const CollectionViewFlowLayout& collectionViewLayout() const { return m_layout; }
    void setCollectionViewLayout(const CollectionViewFlowLayout& layout);

    // A cell or section view of the identifier, reused or new; null when
    // the identifier is not registered or names another kind of view.
    std::shared_ptr<CollectionViewCell> dequeueReusableCell(const std::string& identifier, const IndexPath& indexPath);
    std::shared_ptr<ReusableView> dequeueReusableSupplementaryView(
        SupplementaryKind kind, const std::string& identifier, const IndexPath& indexPath);

    // The counts of the last load.
    size_t numberOfSections() const { return m_itemCounts.size(); }
    size_t numberOfItemsInSection(size_t section) const;
    // The item's cell while it is in sight, else null.
    std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(const IndexPath& indexPath) const;

    // Item updates, after the data source changed. The calls made inside
    // `updates` gather into one batch applied in one layout pass when it
    // returns: deletions, reloads and move sources name items by their index
    // before the batch, insertions and move destinations by their index
    // after it; shown cells of items that stay keep their views and move,
    // inserted and reloaded items fade in. Outside a batch each call is a
    // batch of its own. When the data source's counts do not match the batch
    // the list logs it and reloads everything. `completion` runs on the main
    // queue once the fade is over, with false when the list is gone by then.
    using BatchCompletion = std::function<void(bool finished)>;
    void performBatchUpdates(const std::function<void()>& updates, BatchCompletion completion = nullptr);
    void insertItemsAtIndexPaths(const std::vector<IndexPath>& indexPaths);
    void deleteItemsAtIndexPaths(const std::vector<IndexPath>& indexPaths);
    void reloadItemsAtIndexPaths(const std::vector<IndexPath>& indexPaths);
    void moveItemAtIndexPath(const IndexPath& from, const IndexPath& to);

    // Interactive move of one item, driven by a gesture of the owner's: the
    // begin picks the item up (false when there is no such item in sight or
    // the data source does not let it move), each update puts its centre at
    // the point (the list's own coordinates) and aims it at the item under
    // the point, the end drops it there (the data source's
    // moveItemAtIndexPath, then a batch move) and the cancel puts it back.
    bool beginInteractiveMovementForItemAtIndexPath(const IndexPath& indexPath);
    void updateInteractiveMovementTargetPosition(Point point);
    void endInteractiveMovement();
    void cancelInteractiveMovement();
    // The item being moved and where it would drop now; none outside a move.
    std::optional<IndexPath> interactiveMovementSource() const;
    std::optional<IndexPath> interactiveMovementTarget() const;

    void layoutSubviews() override;

protected:
    Layout prepareLayout() override;
    std::shared_ptr<View> makeView(const Element& element) override;
    void didSelectItem(const IndexPath& indexPath) override;
    void contentOffsetDidChange() override;
    void contentSizeDidChange() override;

private:
    struct Movement {
        IndexPath source;
        IndexPath target;
        Point center;
        std::weak_ptr<View> view;
    };
    FlowSection gatherSection(size_t section, size_t items);
    bool isRightToLeft() const { return m_semanticContentAttribute == SemanticContentAttribute::ForceRightToLeft; }
    // Runs the layout's item hook over the placed items.
    void rewriteItems(Layout& layout) const;
    // Mirrors every element across the wider of the content and the bounds.
    void mirror(Layout& layout) const;
    void applyChanges(const ItemChanges& changes);
    void placeMovingItem();

    CollectionViewFlowLayout m_layout;
    CollectionViewDataSource* m_dataSource = nullptr;
    CollectionViewDelegate* m_delegate = nullptr;
    std::vector<size_t> m_itemCounts;
    int m_updateDepth = 0;
    ItemChanges m_changes;
    std::optional<Movement> m_movement;
    SemanticContentAttribute m_semanticContentAttribute = SemanticContentAttribute::Unspecified;
    // Right to left: how far the offset lies from the content's right end,
    // kept when the content size changes.
    double m_offsetFromEnd = 0;
};

} // namespace ui
