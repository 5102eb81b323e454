#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace ui {
class View;
}

class HVIMPacketCellData;
class HVPacketInfoView;

// What a tap on a red-packet card of the chat does, for the chat page that
// shows the card. The overlays (the open card, the receivers page) go into
// the chat page's superview at the moment they open, over its whole bounds;
// a chat page that left its superview meanwhile gets none, while a packet
// found taken or used up is still marked handled.
//
// The handled mark is the IM message's local custom integer (1): a handled
// packet opens the receivers page at once, without asking the platform, and
// its card is drawn paler. Main thread.
class HVPacketOpener {
public:
    // Redraws the tapped card's row, when it is still in the list.
    using ReloadRow = std::function<void()>;

    // An empty packet id (or only blanks) shows "该福包不存在"; a handled
    // packet opens the receivers page; otherwise the platform is asked
    // whether the player can take it: taken or used up → receivers page and
    // handled mark; neither → the open card; anything else → nothing.
    static void openPacketWithCellData(const std::shared_ptr<ui::View>& chatPage,
        const std::shared_ptr<HVIMPacketCellData>& cellData, ReloadRow reloadRow);

    // The receivers page over the chat page's superview; null when the chat
    // page has none.
    static std::shared_ptr<HVPacketInfoView> enterToPacketDetailViewWithCellData(ui::View& chatPage,
        const std::shared_ptr<HVIMPacketCellData>& cellData);

    // Whether the message of the packet is marked handled on this device.
    static bool isHandled(const HVIMPacketCellData& cellData);
    // Sets the message's local custom integer (kept by the IM client).
    static void markHandled(const HVIMPacketCellData& cellData, int32_t value);
};
