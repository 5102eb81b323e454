/*
 * Builds a black panel around one vertical list and sizes its rows. The constructor gives the list
 * an empty frame, so rows have no room until a subclass calls placeList.
 */
#include "platform/voice_rooms/HVVoiceMemberPanel.h"

#include "platform/core/HVFont.h"
#include "platform/core/HVViewLayers.h"
#include "platform/voice_rooms/HVVoiceRoomViewsModel.h"

#include <algorithm>

HVVoiceMemberPanel::HVVoiceMemberPanel()
{
    setBackgroundColor(ui::Color::blackColor());
    ui::CollectionViewFlowLayout layout;
    layout.scrollDirection = ui::ScrollDirection::Vertical;
    layout.minimumLineSpacing = 0;
    layout.minimumInteritemSpacing = 0;
    m_collectionView = std::make_shared<ui::CollectionView>(ui::Rect {}, layout);
    m_collectionView->setBackgroundColor(ui::Color::clearColor());
    m_collectionView->setDataSource(this);
    m_collectionView->setDelegate(this);
    addSubview(m_collectionView);
}

void HVVoiceMemberPanel::placeList(double top)
{
    hv_addRoundedCorners(*this, ui::kRectCornerTopLeft | ui::kRectCornerTopRight, ui::Size(dp(10), dp(10)));
    const ui::Size size = bounds().size;
    // Uses the bounds of this moment, so a resize needs another call. The height stops at 0: top
    // 60 in a panel 40 high would otherwise give -20.
    m_collectionView->setFrame(ui::Rect(0, top, size.width, std::max(0.0, size.height - top)));
}

std::optional<ui::Size> HVVoiceMemberPanel::sizeForItemAtIndexPath(ui::CollectionView& collectionView, const ui::IndexPath&)
{
    return ui::Size(collectionView.bounds().width(), dp(50));
}
