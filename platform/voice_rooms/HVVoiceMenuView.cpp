/*
 * Feeds a collection view with the menu's entries and passes taps on to the delegate. The view is
 * its list's data source and delegate, so a reload makes the list ask it again for the count and
 * the cells. Refreshing writes the request count into the shared entry first and then reloads, and
 * the cell reads the badge text from that entry.
 */
#include "platform/voice_rooms/HVVoiceMenuView.h"

#include "platform/voice_rooms/HVVoiceMenuCell.h"
#include "platform/voice_rooms/HVVoiceMenuItem.h"
#include "platform/voice_rooms/HVVoiceRoomMainMenuLayout.h"
#include "platform/voice_rooms/HVVoiceRoomViewsModel.h"

#include <string>

HVVoiceMenuView::HVVoiceMenuView(const ui::Rect& frame)
    : ui::View(frame)
{
    m_collectionView = std::make_shared<ui::CollectionView>(ui::Rect {}, HVVoiceRoomMainMenuLayout::flowLayout());
    m_collectionView->setBackgroundColor(ui::Color::clearColor());
    m_collectionView->registerClass<HVVoiceMenuCell>(HVVoiceMenuCell::kReuseIdentifier);
    m_collectionView->setDataSource(this);
    m_collectionView->setDelegate(this);
    addSubview(m_collectionView);
}

// The entries are shared, not copied: a later refresh changes the badge text in the same objects
// the caller handed in.
void HVVoiceMenuView::setItems(std::vector<std::shared_ptr<HVVoiceMenuItem>> items)
{
    m_items = std::move(items);
    m_collectionView->reloadData();
}

void HVVoiceMenuView::refreshMenuView()
{
    for (const auto& item : m_items) {
        if (!item || item->type != HVVoiceMenuItem::TypeApply)
            continue;
        // Without a view model the count is 0, and the text "0" makes the cell hide its badge.
        // Three pending requests give "3" and show it.
        const size_t count = m_viewModel ? m_viewModel->mTakeSeatInvitationDic().size() : 0;
        item->bage = std::to_string(count);
        m_collectionView->reloadData();
        // Ends at the first match, so a second entry of this type would keep its text; with no
        // match nothing is reloaded.
        return;
    }
}

void HVVoiceMenuView::layoutSubviews()
{
    m_collectionView->setFrame(bounds());
}

size_t HVVoiceMenuView::numberOfItemsInSection(ui::CollectionView&, size_t)
{
    return m_items.size();
}

std::shared_ptr<ui::CollectionViewCell> HVVoiceMenuView::cellForItemAtIndexPath(
    ui::CollectionView& collectionView, const ui::IndexPath& indexPath)
{
    auto cell = std::static_pointer_cast<HVVoiceMenuCell>(
        collectionView.dequeueReusableCell(HVVoiceMenuCell::kReuseIdentifier, indexPath));
    // An index past the entries leaves the dequeued cell as it is instead of reading outside the
    // vector.
    if (cell && indexPath.item < m_items.size())
        cell->setItem(m_items[indexPath.item]);
    return cell;
}

void HVVoiceMenuView::didSelectItemAtIndexPath(ui::CollectionView&, const ui::IndexPath& indexPath)
{
    if (!m_delegate || indexPath.item >= m_items.size())
        return;
    // The entry stays alive through the call, whatever the delegate does to
    // the menu.
    const std::shared_ptr<HVVoiceMenuItem> item = m_items[indexPath.item];
    m_delegate->menuViewClickItem(*this, item);
}
