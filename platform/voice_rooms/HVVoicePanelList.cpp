/*
 * Gives the two member panels one common list setup, row size and corner shape, so that they look
 * alike; the functions keep no state.
 */
#include "platform/voice_rooms/HVVoicePanelList.h"

#include "platform/core/HVFont.h"
#include "platform/core/HVViewLayers.h"

#include "os/ui/CollectionView.h"

std::shared_ptr<ui::CollectionView> hv_voicePanelList()
{
    ui::CollectionViewFlowLayout layout;
    layout.scrollDirection = ui::ScrollDirection::Vertical;
    layout.minimumLineSpacing = 0;
    layout.minimumInteritemSpacing = 0;
    auto list = std::make_shared<ui::CollectionView>(ui::Rect {}, layout);
    list->setBackgroundColor(ui::Color::clearColor());
    return list;
}

// Reads the list's bounds at the time of the call, so a list 300 wide gives rows 300 wide, and one
// not yet laid out gives width 0.
ui::Size hv_voicePanelRowSize(const ui::CollectionView& list)
{
    return { list.bounds().width(), dp(50) };
}

void hv_voicePanelRoundTopCorners(ui::View& panel)
{
    hv_addRoundedCorners(panel, ui::kRectCornerTopLeft | ui::kRectCornerTopRight, ui::Size(dp(10), dp(10)));
}
