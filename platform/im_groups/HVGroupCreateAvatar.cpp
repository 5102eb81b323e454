/*
 * Holds a stock avatar and draws it as a round cell. Picture and selection are set separately,
 * through setupCellData and setSelected, so whoever fills a reused cell has to set both.
 */
#include "platform/im_groups/HVGroupCreateAvatar.h"

#include "os/ui/Color.h"
#include "os/ui/Image.h"
#include "os/ui/ImageView.h"

std::shared_ptr<HVGroupCreateAvatar> HVGroupCreateAvatar::initWithImage(std::shared_ptr<const ui::Image> image)
{
    auto avatar = std::make_shared<HVGroupCreateAvatar>();
    avatar->image = std::move(image);
    return avatar;
}

HVGroupCreateAvatarCell::HVGroupCreateAvatarCell()
{
    m_imageView = std::make_shared<ui::ImageView>();
    m_imageView->setContentMode(ui::ContentMode::ScaleAspectFill);
    m_imageView->setClipsToBounds(true);
    // The border always has its width and only changes colour, so selecting a cell moves nothing.
    m_imageView->setBorderWidth(1);
    m_imageView->setBorderColor(ui::Color::clearColor());
    contentView()->addSubview(m_imageView);
}

void HVGroupCreateAvatarCell::setupCellData(const HVGroupCreateAvatar& avatar)
{
    m_imageView->setImage(avatar.image);
}

void HVGroupCreateAvatarCell::setSelected(bool selected)
{
    ui::CollectionViewCell::setSelected(selected);
    m_imageView->setBorderColor(selected ? ui::Color::redColor() : ui::Color::clearColor());
}

void HVGroupCreateAvatarCell::layoutSubviews()
{
    ui::CollectionViewCell::layoutSubviews();
    m_imageView->setFrame(contentView()->bounds());
    // Half the height gives a circle only if the cell is square: 68 by 68 gets a radius of 34.
    m_imageView->setCornerRadius(contentView()->bounds().height() / 2);
}
