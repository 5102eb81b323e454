/*
 * Shows a message's thumbnail in a reusable row. Filling ties the row to its data through a change
 * handler, draws what the data already has and asks for the thumbnail if it is missing; each later
 * change calls showThumb again. showThumb picks picture, placeholder or nothing, and the layout
 * pass then picks the content mode.
 */
#include "platform/im_chat/ImageMessageCell.h"

#include "platform/im_chat/ImageMessageCellData.h"

#include "vendors/im/kit/ImKitPlaceholder.h"

#include "os/ui/Color.h"
#include "os/ui/Image.h"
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
    // The previous message may still be loading; without this its news would keep redrawing a row
    // that now shows another.
    if (m_imageData)
        m_imageData->setChangeHandler(nullptr);
    // Data of another kind gives null here and leaves the row without a picture.
    m_imageData = std::dynamic_pointer_cast<ImageMessageCellData>(data);
    m_thumb->setImage(nullptr);
    if (!m_imageData)
        return;
    // The row owns the data and the data owns the handler, so a strong pointer here would keep
    // both alive for good.
    std::weak_ptr<ui::View> weakCell = weak_from_this();
    m_imageData->setChangeHandler([weakCell] {
        if (auto cell = std::static_pointer_cast<ImageMessageCell>(weakCell.lock()))
            cell->showThumb();
    });
    showThumb();
    // Comes after the handler is set, because a picture in the memory cache is delivered within
    // this call.
    if (!m_imageData->thumbImage)
        m_imageData->downloadImage(ImKitImageType_Thumb);
}

void ImageMessageCell::showThumb()
{
    // A thumbnail still on its way is not unreadable, so the row stays clear and empty until it
    // arrives or fails.
    const bool placeholder = m_imageData && !m_imageData->thumbImage && m_imageData->isUnreadable(ImKitImageType_Thumb);
    m_showsPlaceholder = placeholder;
    m_thumb->setBackgroundColor(placeholder ? ui::Color::colorWithWhite(1, 0.08) : ui::Color::clearColor());
    m_thumb->setImage(placeholder ? vendors::im::imKitImagePlaceholder() : m_imageData ? m_imageData->thumbImage : nullptr);
    setNeedsLayout();
}

void ImageMessageCell::layoutSubviews()
{
    MessageCell::layoutSubviews();
    m_thumb->setFrame(container().bounds());
    // The placeholder stands at its own size in the picture's place, made
    // smaller only where that place is smaller.
    ui::ContentMode mode = ui::ContentMode::ScaleAspectFill;
    if (m_showsPlaceholder) {
        const std::shared_ptr<const ui::Image>& image = m_thumb->image();
        const ui::Size area = container().bounds().size;
        // In a 200x100 area a 120x90 placeholder is centred at its own size; in a 100x100 area it
        // is too wide and is scaled to fit.
        const bool fits = image && image->size().width <= area.width && image->size().height <= area.height;
        mode = fits ? ui::ContentMode::Center : ui::ContentMode::ScaleAspectFit;
    }
    m_thumb->setContentMode(mode);
}

void ImageMessageCell::prepareForReuse()
{
    MessageCell::prepareForReuse();
    if (m_imageData)
        m_imageData->setChangeHandler(nullptr);
}
