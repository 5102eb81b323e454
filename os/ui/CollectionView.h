#pragma once

#include "os/ui/CellScrollView.h"
#include "os/ui/CollectionViewCell.h"
#include "os/ui/CollectionViewFlowLayout.h"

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

// A scrolling grid of items in sections, placed by a flow layout
// (CollectionViewFlowLayout.h). Main thread.
class CollectionView : public CellScrollView {
public:
    explicit CollectionView(const Rect& frame = {}, CollectionViewFlowLayout layout = {});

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

protected:
    Layout prepareLayout() override;
    std::shared_ptr<View> makeView(const Element& element) override;
    void didSelectItem(const IndexPath& indexPath) override;

private:
    FlowSection gatherSection(size_t section, size_t items);

    CollectionViewFlowLayout m_layout;
    CollectionViewDataSource* m_dataSource = nullptr;
    CollectionViewDelegate* m_delegate = nullptr;
    std::vector<size_t> m_itemCounts;
};

} // namespace ui
