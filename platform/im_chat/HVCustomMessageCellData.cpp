/*
 * Sets up the cell data of the platform's custom messages: the constructors pass the direction to
 * the base class and then derive the insets from it, and two types compute a height that depends
 * on their text.
 */
#include "platform/im_chat/HVCustomMessageCellData.h"

#include "platform/core/HVString.h"

namespace {

void applyCustomMessageInsets(vendors::im::MessageCellData& data)
{
    // The 12-point inset is on the right for outgoing and on the left otherwise; a direction other
    // than outgoing counts as incoming.
    data.cellLayout.messageInsets = data.direction == vendors::im::MsgDirectionOutgoing
        ? ui::EdgeInsets { 6, 0, 8, 12 }
        : ui::EdgeInsets { 6, 12, 8, 0 };
}

} // namespace

HVGroupCreateCellData::HVGroupCreateCellData(int32_t direction)
    : MessageCellData(direction)
{
    applyCustomMessageInsets(*this);
}

HVIMTradeShareCellData::HVIMTradeShareCellData(int32_t direction)
    : MessageCellData(direction)
{
    applyCustomMessageInsets(*this);
}

ui::Size HVIMTradeShareCellData::contentSize() const
{
    if (share_desc.empty())
        return { 196, 100 };
    // A description that measures 26 high gives 100 + 26 + 20 = 146. Without one the room of 20 is
    // left out as well, hence the early return.
    const double text = hv_getHeightWithText(share_desc, kDescriptionWidth, ui::Font::systemFont(11));
    return { 196, 100 + text + kDescriptionRoom };
}

HVIMPacketCellData::HVIMPacketCellData(int32_t direction)
    : MessageCellData(direction)
{
    applyCustomMessageInsets(*this);
}

HVMonmentVideoShareCellData::HVMonmentVideoShareCellData(int32_t direction)
    : MessageCellData(direction)
{
    applyCustomMessageInsets(*this);
}

ui::Size HVMonmentVideoShareCellData::contentSize() const
{
    return { 196, 170 + hv_getHeightWithText(content, 160, ui::Font::systemFont(12)) };
}

HVGroupShareCellData::HVGroupShareCellData(int32_t direction)
    : MessageCellData(direction)
{
    applyCustomMessageInsets(*this);
}
