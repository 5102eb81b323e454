#include "platform/im_chat/KitMessageCells.h"

#include "platform/core/HVColor.h"
#include "platform/im_chat/KitMessageCellData.h"

#include "os/ui/ImageView.h"
#include "os/ui/Label.h"

TextMessageCell::TextMessageCell(std::string reuseIdentifier)
    : BubbleMessageCell(std::move(reuseIdentifier))
{
    m_content = std::make_shared<ui::Label>();
    m_content->setNumberOfLines(0);
    container().insertSubview(m_content, 1);
}

void TextMessageCell::fillWithData(const std::shared_ptr<vendors::im::MessageCellData>& data)
{
    BubbleMessageCell::fillWithData(data);
    m_textData = std::dynamic_pointer_cast<TextMessageCellData>(data);
    if (!m_textData)
        return;
    m_content->setFont(m_textData->textFont);
    m_content->setText(m_textData->content);
    m_content->setTextColor(bubbleStyle() == 1 ? hv_colorWithColor(ui::Color::whiteColor(), 0.8)
                                               : ui::Color::blackColor());
}

void TextMessageCell::layoutSubviews()
{
    BubbleMessageCell::layoutSubviews();
    if (!m_textData)
        return;
    const ui::Rect bubble = bubbleView().frame();
    m_content->setFrame(bubble.insetBy(m_textData->cellLayout.bubbleInsets));
    const double centreX = m_textData->direction == vendors::im::MsgDirectionOutgoing ? bubble.minX() + 6
                                                                                      : bubble.maxX() - 6;
    bubbleGifView().setFrame(ui::Rect(centreX - 10, 0, 20, 18));
}

SystemMessageCell::SystemMessageCell(std::string reuseIdentifier)
    : MessageCell(std::move(reuseIdentifier))
{
    m_messageLabel = std::make_shared<ui::Label>();
    m_messageLabel->setNumberOfLines(0);
    m_messageLabel->setTextAlignment(ui::TextAlignment::Center);
    m_messageLabel->setTextColor(hv_mediumWhiteColor());
    m_messageLabel->setBackgroundColor(hv_mediumDarkBgColor());
    m_messageLabel->setCornerRadius(4);
    m_messageLabel->setClipsToBounds(true);
    container().addSubview(m_messageLabel);
}

void SystemMessageCell::fillWithData(const std::shared_ptr<vendors::im::MessageCellData>& data)
{
    MessageCell::fillWithData(data);
    m_systemData = std::dynamic_pointer_cast<SystemMessageCellData>(data);
    avatarView().setHidden(true);
    nameLabel().setHidden(true);
    if (!m_systemData)
        return;
    m_messageLabel->setFont(m_systemData->contentFont);
    m_messageLabel->setText(m_systemData->content);
}

void SystemMessageCell::layoutSubviews()
{
    MessageCell::layoutSubviews();
    avatarView().setHidden(true);
    nameLabel().setHidden(true);
    if (!m_systemData)
        return;
    const ui::Size size = m_systemData->contentSize();
    const double width = contentView()->bounds().width();
    container().setFrame(ui::Rect((width - size.width) / 2, 8, size.width, size.height));
    m_messageLabel->setFrame(container().bounds());
}
