#include "platform/im_chat/BubbleMessageCell.h"

#include "platform/im_chat/BubbleMessageCellData.h"

#include "os/ui/ImageView.h"

BubbleMessageCell::BubbleMessageCell(std::string reuseIdentifier)
    : MessageCell(std::move(reuseIdentifier))
{
    m_bubbleView = std::make_shared<ui::ImageView>();
    container().addSubview(m_bubbleView);
    m_bubbleGifView = std::make_shared<ui::ImageView>();
    // Endless: the decoration plays as long as the row shows.
    m_bubbleGifView->setAnimatedImageLoopCount(0);
    container().addSubview(m_bubbleGifView);
}

void BubbleMessageCell::fillWithData(const std::shared_ptr<vendors::im::MessageCellData>& data)
{
    MessageCell::fillWithData(data);
    m_bubbleData = std::dynamic_pointer_cast<BubbleMessageCellData>(data);
    if (!m_bubbleData)
        return;
    if (bubbleStyle() == 1) {
        m_bubbleView->setImage(m_bubbleData->bubble_privilege);
        m_bubbleGifView->setAnimatedImage(m_bubbleData->bubbleGif_privilege);
        m_bubbleGifView->setHidden(false);
    } else {
        m_bubbleView->setImage(m_bubbleData->bubble);
        m_bubbleGifView->setAnimatedImage(nullptr);
        m_bubbleGifView->setHidden(true);
    }
}

void BubbleMessageCell::layoutSubviews()
{
    MessageCell::layoutSubviews();
    const ui::Rect bounds = container().bounds();
    // COMPAT: the kit places the VIP bubble at the plain offset too; its
    // pictures are drawn to fit there.
    const double top = m_bubbleData ? m_bubbleData->bubbleTop : 0;
    m_bubbleView->setFrame(ui::Rect(0, top, bounds.width(), bounds.height()));
}
