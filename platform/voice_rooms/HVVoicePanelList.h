#pragma once

#include "os/ui/Geometry.h"

#include <memory>

namespace ui {
class CollectionView;
class View;
}

// What the room's two member panels (invitation and microphone requests)
// share. Main thread.

// Their list: vertical, clear, rows edge to edge without spacing or insets.
std::shared_ptr<ui::CollectionView> hv_voicePanelList();
// A row: the list's width, 50 high.
ui::Size hv_voicePanelRowSize(const ui::CollectionView& list);
// The panel's top corners rounded by 10; called on every layout pass.
void hv_voicePanelRoundTopCorners(ui::View& panel);
