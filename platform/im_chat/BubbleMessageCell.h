#pragma once

#include "platform/im_chat/MessageCell.h"

#include <memory>

class BubbleMessageCellData;

// The base of the cells drawn in a bubble: a bubble image view that fills the
// body container and stretches with it, and an animated view above it that
// loops without end. Filling picks the set by the base's bubble style: 1
// shows the VIP bubble with its animation, anything else the plain bubble
// without it. The bubble sits at the data's bubbleTop in both styles.
// Subclasses place the animated view. Main thread.
class BubbleMessageCell : public MessageCell {
public:
    explicit BubbleMessageCell(std::string reuseIdentifier = {});

    void fillWithData(const std::shared_ptr<vendors::im::MessageCellData>& data) override;
    void layoutSubviews() override;

    ui::ImageView& bubbleView() const { return *m_bubbleView; }
    ui::ImageView& bubbleGifView() const { return *m_bubbleGifView; }
    const std::shared_ptr<BubbleMessageCellData>& bubbleData() const { return m_bubbleData; }

private:
    std::shared_ptr<ui::ImageView> m_bubbleView;
    std::shared_ptr<ui::ImageView> m_bubbleGifView;
    std::shared_ptr<BubbleMessageCellData> m_bubbleData;
};
