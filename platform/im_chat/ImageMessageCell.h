#pragma once

#include "platform/im_chat/MessageCell.h"

#include <memory>

class ImageMessageCellData;

// The kit's image row: the message's thumbnail filling the body container,
// asked for (and downloaded when missing) at filling and shown when it
// arrives; the kit's picture placeholder, on a dim tile, when it cannot be
// had or read. Main thread.
class ImageMessageCell : public MessageCell {
public:
    explicit ImageMessageCell(std::string reuseIdentifier = {});
    void fillWithData(const std::shared_ptr<vendors::im::MessageCellData>& data) override;
    void layoutSubviews() override;
    void prepareForReuse() override;

    ui::ImageView& thumb() const { return *m_thumb; }

private:
    void showThumb();

    std::shared_ptr<ui::ImageView> m_thumb;
    bool m_showsPlaceholder = false;
    std::shared_ptr<ImageMessageCellData> m_imageData;
};
