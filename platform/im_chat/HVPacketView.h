#pragma once

#include "platform/im_chat/HVPacketStatus.h"

#include "os/ui/View.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace ui {
class Button;
class ImageView;
class Label;
}

class HVIMPacketCellData;

// The open card of a red packet: over a dimmed cover, the packet picture
// with the blessing, "快来领取%@的福包" and a spinning open button that takes
// the packet at the platform, and, when the status allows it, a link to the
// receivers page. A tap beside the buttons closes the card.
//
// The opener (the group chat page) makes it, sets its cell data, status,
// frame (its own superview's bounds), background and received handler and
// adds it. After a take the card calls the received handler with 1 (the
// opener marks the message handled), shows the receivers page in its
// superview and closes; a take still running when the card was closed ends
// all the same and still calls the handler, but shows no page. The open
// button takes no tap while a take is running, so a packet is asked for
// once. Main thread.
class HVPacketView : public ui::View {
public:
    // The key of the open button's spin on its layer.
    static constexpr const char* kRotationAnimationKey = "rotationAnimationY";

    HVPacketView();

    const std::shared_ptr<HVIMPacketCellData>& cellData() const { return m_cellData; }
    // Stores the packet and fills the blessing and the sender line.
    void setCellData(std::shared_ptr<HVIMPacketCellData> cellData);
    const HVPacketStatus& status() const { return m_status; }
    // Stores the status; the details link shows only when isLog is 1.
    void setStatus(const HVPacketStatus& status);
    using ReceivedBlock = std::function<void(int64_t received)>;
    void setReceivedBlock(ReceivedBlock block) { m_receivedBlock = std::move(block); }

    // The open button's tap: selected, spinning, and the take sent.
    void openPacket();
    // The details link's tap: the receivers page over the card.
    void detailButtonEvent();
    void receivePacket();
    void enterToPacketDetailView();
    // Whether a take was sent and has not been answered yet.
    bool isTaking() const { return m_taking; }

    // The open button's spin: half turns about the vertical centre line,
    // there and back, until removed.
    static void startRotationAnimationWithView(ui::View& view);
    static void endRotationAnimationWithView(ui::View& view);

    const std::shared_ptr<ui::ImageView>& packetBgImageView() const { return m_packetBgImageView; }
    const std::shared_ptr<ui::Button>& openButton() const { return m_openButton; }
    const std::shared_ptr<ui::Label>& blessLabel() const { return m_blessLabel; }
    const std::shared_ptr<ui::Label>& senderLabel() const { return m_senderLabel; }
    const std::shared_ptr<ui::Button>& detailButton() const { return m_detailButton; }

    void layoutSubviews() override;

private:
    void setupUI();
    void layoutUI();
    // A tap on the card outside its buttons closes it.
    void tapEvent(ui::Point location);
    // The take's answer: the spin stops; taken → handler, page, close.
    void receiveAnswered(bool taken);

    std::shared_ptr<HVIMPacketCellData> m_cellData;
    HVPacketStatus m_status;
    ReceivedBlock m_receivedBlock;
    bool m_taking = false;
    std::shared_ptr<ui::ImageView> m_packetBgImageView;
    std::shared_ptr<ui::Button> m_openButton;
    std::shared_ptr<ui::Label> m_blessLabel;
    std::shared_ptr<ui::Label> m_senderLabel;
    std::shared_ptr<ui::Button> m_detailButton;
};
