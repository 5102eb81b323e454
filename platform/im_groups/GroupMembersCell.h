#pragma once

#include "vendors/im/kit/GroupMemberCell.h"

#include "os/ui/CollectionView.h"
#include "os/ui/TableViewCell.h"

#include <cstddef>
#include <memory>

class GroupMembersCell;

// Hears the taps on the items of a members strip.
class GroupMembersCellDelegate {
public:
    virtual ~GroupMembersCellDelegate() = default;
    // index = section × 5 + item.
    virtual void groupMembersCellDidSelectItemAtIndex(GroupMembersCell& cell, size_t index) = 0;
};

// The group profile's strip of member avatars: one line of at most five
// items as wide as the panel less 50 design points (less 40 more from system
// version 13, where the table has inset margins), not scrolling. Main
// thread.
class GroupMembersCell : public ui::TableViewCell,
                         public ui::CollectionViewDataSource,
                         public ui::CollectionViewDelegate {
public:
    static constexpr const char* kReuseIdentifier = "GroupMembersCell";
    static constexpr size_t kItemsPerLine = 5;
    static constexpr double kInset = 10;

    GroupMembersCell();

    // The strip's width on this device.
    static double stripWidth();
    // One line at most: rows × item height + (rows + 1) × 10, rows being 0
    // for no members and 1 otherwise.
    static double getHeight(const vendors::im::GroupMembersCellData& data);

    // Stores the data, sizes the strip for it and reloads it.
    void setData(std::shared_ptr<vendors::im::GroupMembersCellData> data);
    const std::shared_ptr<vendors::im::GroupMembersCellData>& data() const { return m_data; }
    // The delegate owns the table that shows the cell, so it outlives it.
    void setDelegate(GroupMembersCellDelegate* delegate) { m_delegate = delegate; }
    const std::shared_ptr<ui::CollectionView>& memberCollectionView() const { return m_memberCollectionView; }

    size_t numberOfItemsInSection(ui::CollectionView& collectionView, size_t section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItemAtIndexPath(ui::CollectionView& collectionView,
        const ui::IndexPath& indexPath) override;
    void didSelectItemAtIndexPath(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;

private:
    void updateLayout();

    std::shared_ptr<vendors::im::GroupMembersCellData> m_data;
    std::shared_ptr<ui::CollectionView> m_memberCollectionView;
    GroupMembersCellDelegate* m_delegate = nullptr;
};
