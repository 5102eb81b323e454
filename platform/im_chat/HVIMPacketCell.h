#pragma once

#include "platform/im_chat/MessageCell.h"

#include <memory>
#include <string>

class HVIMPacketCellData;

// The red-packet card: a coloured band with the packet picture and the
// blessing over a 25-point white strip that names the kind of packet and,
// for an exclusive one, who may take it. The band turns paler once the
// message's local custom integer says this device handled the packet.
// Main thread.
class HVIMPacketCell : public MessageCell {
public:
    explicit HVIMPacketCell(std::string reuseIdentifier = {});
    void fillWithData(const std::shared_ptr<vendors::im::MessageCellData>& data) override;
    void layoutSubviews() override;

    const std::shared_ptr<HVIMPacketCellData>& cellData() const { return m_cellData; }
    ui::View& topOrangeView() const { return *m_topOrangeView; }
    ui::ImageView& packetImageView() const { return *m_packetImageView; }
    ui::Label& typeLabel() const { return *m_typeLabel; }
    ui::Label& blessLabel() const { return *m_blessLabel; }
    ui::Label& receiverLabel() const { return *m_receiverLabel; }

private:
    void setupSubViews();

    std::shared_ptr<HVIMPacketCellData> m_cellData;
    std::shared_ptr<ui::View> m_topOrangeView;
    std::shared_ptr<ui::ImageView> m_packetImageView;
    std::shared_ptr<ui::Label> m_typeLabel;
    std::shared_ptr<ui::Label> m_blessLabel;
    std::shared_ptr<ui::Label> m_receiverLabel;
};
