/*
 * Shows a group's members as one non-scrolling line inside a table row. The cell is data source
 * and delegate of its own collection view: setData stores the members, sizes the strip and
 * reloads, the collection view then asks back for the count and the item cells, and taps go on to
 * the cell's delegate. Item spacing, frame and row height all start from the static stripWidth, so
 * the height can be had without a cell.
 */
#include "platform/im_groups/GroupMembersCell.h"

#include "platform/core/HVFont.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/im_groups/HVGroupPageParts.h"

#include <algorithm>

namespace {

constexpr double kStripPanelMargin = 50;
constexpr double kStripInsetGroupedMargin = 40;

} // namespace

GroupMembersCell::GroupMembersCell()
{
    setBackgroundColor(ui::Color::clearColor());
    const double width = stripWidth();
    const ui::Size item = vendors::im::GroupMemberCell::getSize(width);
    // With a width of 320 and items 50 wide, each of the four gaps gets (320 - 250 - 20) / 4 =
    // 12.5; the clamp keeps gaps from going negative when items are too wide.
    ui::CollectionViewFlowLayout layout;
    layout.itemSize = item;
    // Five items fill a line exactly.
    layout.minimumInteritemSpacing = std::max(0.0, (width - kItemsPerLine * item.width - 2 * kInset) / 4);
    layout.minimumLineSpacing = kInset;
    layout.sectionInset = ui::EdgeInsets { kInset, kInset, kInset, kInset };
    m_memberCollectionView = std::make_shared<ui::CollectionView>(ui::Rect(), layout);
    m_memberCollectionView->registerClass<vendors::im::GroupMemberCell>(vendors::im::GroupMemberCell::kReuseIdentifier);
    m_memberCollectionView->setDataSource(this);
    m_memberCollectionView->setDelegate(this);
    m_memberCollectionView->setScrollEnabled(false);
    // Copies the cell's own colour, so the clear background must be set first.
    m_memberCollectionView->setBackgroundColor(backgroundColor());
    contentView()->addSubview(m_memberCollectionView);
}

double GroupMembersCell::stripWidth()
{
    double width = HVInterfaceHelper::hv_interfaceWidth() - dp(kStripPanelMargin);
    if (hv_groupSystemAtLeast13())
        width -= kStripInsetGroupedMargin;
    return width;
}

// Counts one line however many members there are, so data should hold at most kItemsPerLine. Items
// 70 high give 70 + 20 = 90, no members give 10.
double GroupMembersCell::getHeight(const vendors::im::GroupMembersCellData& data)
{
    const double rows = data.members.empty() ? 0 : 1;
    return rows * vendors::im::GroupMemberCell::getSize(stripWidth()).height + (rows + 1) * kInset;
}

void GroupMembersCell::setData(std::shared_ptr<vendors::im::GroupMembersCellData> data)
{
    m_data = std::move(data);
    updateLayout();
    m_memberCollectionView->reloadData();
}

void GroupMembersCell::updateLayout()
{
    // Null data leaves just one inset of height, the same as an empty member list.
    m_memberCollectionView->setFrame({ 0, 0, stripWidth(), m_data ? getHeight(*m_data) : kInset });
}

size_t GroupMembersCell::numberOfItemsInSection(ui::CollectionView&, size_t)
{
    return m_data ? m_data->members.size() : 0;
}

std::shared_ptr<ui::CollectionViewCell> GroupMembersCell::cellForItemAtIndexPath(ui::CollectionView& collectionView,
    const ui::IndexPath& indexPath)
{
    auto cell = std::dynamic_pointer_cast<vendors::im::GroupMemberCell>(
        collectionView.dequeueReusableCell(vendors::im::GroupMemberCell::kReuseIdentifier, indexPath));
    // Without data, or with an index past the members, the cell is returned unfilled.
    if (cell && m_data && indexPath.item < m_data->members.size())
        cell->setData(m_data->members[indexPath.item]);
    return cell;
}

void GroupMembersCell::didSelectItemAtIndexPath(ui::CollectionView&, const ui::IndexPath& indexPath)
{
    if (m_delegate)
        m_delegate->groupMembersCellDidSelectItemAtIndex(*this, indexPath.section * kItemsPerLine + indexPath.item);
}
