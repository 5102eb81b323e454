#include "platform/im_chat/ImageMessageCell.h"

#include "platform/im_chat/ImageMessageCellData.h"

#include "os/ui/ImageView.h"

ImageMessageCell::ImageMessageCell(std::string reuseIdentifier)
    : MessageCell(std::move(reuseIdentifier))
{
    m_thumb = std::make_shared<ui::ImageView>();
    m_thumb->setContentMode(ui::ContentMode::ScaleAspectFill);
    m_thumb->setClipsToBounds(true);
    m_thumb->setCornerRadius(5);
    container().addSubview(m_thumb);
}

void ImageMessageCell::fillWithData(const std::shared_ptr<vendors::im::MessageCellData>& data)
{
    MessageCell::fillWithData(data);
    if (m_imageData)
        m_imageData->setChangeHandler(nullptr);
    m_imageData = std::dynamic_pointer_cast<ImageMessageCellData>(data);
    m_thumb->setImage(nullptr);
    if (!m_imageData)
        return;
    std::weak_ptr<ImageMessageCellData> weakData = m_imageData;
    std::weak_ptr<ui::ImageView> weakThumb = m_thumb;
    m_imageData->setChangeHandler([weakData, weakThumb] {
        auto shown = weakData.lock();
        auto thumb = weakThumb.lock();
        if (shown && thumb)
            thumb->setImage(shown->thumbImage);
    });
    if (m_imageData->thumbImage)
        m_thumb->setImage(m_imageData->thumbImage);
    else
        m_imageData->downloadImage(ImKitImageType_Thumb);
}

void ImageMessageCell::layoutSubviews()
{
    MessageCell::layoutSubviews();
    m_thumb->setFrame(container().bounds());
}

void ImageMessageCell::prepareForReuse()
{
    MessageCell::prepareForReuse();
    if (m_imageData)
        m_imageData->setChangeHandler(nullptr);
}
