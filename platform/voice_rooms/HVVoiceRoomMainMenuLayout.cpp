/*
 * Sets up a vertical flow layout and re-places its items through a hook: the flow computes the
 * frames, then the hook rewrites their y.
 */
#include "platform/voice_rooms/HVVoiceRoomMainMenuLayout.h"

#include "platform/core/HVFont.h"

#include <algorithm>

ui::CollectionViewFlowLayout HVVoiceRoomMainMenuLayout::flowLayout()
{
    ui::CollectionViewFlowLayout layout;
    layout.scrollDirection = ui::ScrollDirection::Vertical;
    layout.itemSize = { dp(36), dp(36) };
    layout.minimumLineSpacing = dp(10);
    layout.minimumInteritemSpacing = 0;
    layout.itemAttributesHook = &HVVoiceRoomMainMenuLayout::layoutAttributesForElementsInRect;
    return layout;
}

std::vector<ui::FlowItemAttributes> HVVoiceRoomMainMenuLayout::layoutAttributesForElementsInRect(
    std::vector<ui::FlowItemAttributes> items)
{
    std::reverse(items.begin(), items.end());
    const double bottom = dp(128);
    const double spacing = dp(10);
    for (size_t i = 0; i < items.size(); ++i) {
        const double height = items[i].frame.height();
        // With 36-point items, i = 0 gives y = 92, i = 1 gives 46 and i = 2 gives 0, so three
        // items fill the 128 points exactly.
        items[i].frame.origin.y = bottom - ((i + 1) * height + i * spacing);
    }
    return items;
}
