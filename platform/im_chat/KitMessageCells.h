#pragma once

#include "platform/im_chat/BubbleMessageCell.h"
#include "platform/im_chat/MessageCell.h"

#include <memory>

class SystemMessageCellData;
class TextMessageCellData;

// The kit's text row: the text inside the bubble; in the VIP style the text
// is white at alpha 0.8 and the bubble's animation, 20 × 18, sits on the
// bubble's upper corner away from the avatar. Main thread.
class TextMessageCell : public BubbleMessageCell {
public:
    explicit TextMessageCell(std::string reuseIdentifier = {});
    void fillWithData(const std::shared_ptr<vendors::im::MessageCellData>& data) override;
    void layoutSubviews() override;

    ui::Label& content() const { return *m_content; }

private:
    std::shared_ptr<ui::Label> m_content;
    std::shared_ptr<TextMessageCellData> m_textData;
};

// The kit's tip row: one centred text on a dark pill, no avatar, no name.
class SystemMessageCell : public MessageCell {
public:
    explicit SystemMessageCell(std::string reuseIdentifier = {});
    void fillWithData(const std::shared_ptr<vendors::im::MessageCellData>& data) override;
    void layoutSubviews() override;

    ui::Label& messageLabel() const { return *m_messageLabel; }

private:
    std::shared_ptr<ui::Label> m_messageLabel;
    std::shared_ptr<SystemMessageCellData> m_systemData;
};
