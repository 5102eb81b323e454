#pragma once

#include "os/ui/CollectionViewFlowLayout.h"

#include <vector>

// The room menu's layout: a column of 36-point icons 10 apart that fills
// from the bottom of the menu's 128 points up, the last entry lowest. Main
// thread (sizes follow the screen).
class HVVoiceRoomMainMenuLayout {
public:
    // The flow settings of the menu's list, with the placement below as its
    // item hook.
    static ui::CollectionViewFlowLayout flowLayout();
    // Reverses the items and stacks them up from the bottom line: position i
    // of the reversed list rests at y = 128 − ((i + 1) × h + i × 10), h the
    // item's height; x and the sizes stay the flow's. Answers the reversed
    // list.
    static std::vector<ui::FlowItemAttributes> layoutAttributesForElementsInRect(
        std::vector<ui::FlowItemAttributes> items);
};
