/*
 * Sizes, fills and lays out one item of the members strip, with the avatar and name placed from
 * the content view's width alone.
 */
#include "vendors/im/kit/GroupMemberCell.h"

#include "os/ui/ImageLoader.h"
#include "os/ui/ImageView.h"
#include "os/ui/Label.h"

#include <algorithm>

namespace vendors::im {

GroupMemberCell::GroupMemberCell()
{
    m_avatar = std::make_shared<ui::ImageView>();
    m_avatar->setClipsToBounds(true);
    m_name = std::make_shared<ui::Label>();
    m_name->setFont(ui::Font::systemFont(12));
    m_name->setTextColor(ui::Color::lightGrayColor());
    m_name->setTextAlignment(ui::TextAlignment::Center);
    contentView()->addSubview(m_avatar);
    contentView()->addSubview(m_name);
}

ui::Size GroupMemberCell::getSize(double stripWidth)
{
    // A strip 360 wide gives items (360 - 60) / 5 = 60 wide and 81 high. A strip narrower than 60
    // gives a width of 0 instead of a negative one.
    const double width = std::max(0.0, (stripWidth - 60) / 5);
    return { width, width + kNameHeight };
}

void GroupMemberCell::setData(const std::shared_ptr<GroupMemberCellData>& data)
{
    m_data = data;
    if (!data)
        return;
    m_name->setText(data->name);
    const std::shared_ptr<const ui::Image>& placeholder = data->avatarImage;
    if (data->avatarUrl.empty())
        m_avatar->setImage(placeholder);
    else
        ui::ImageLoader::shared().setImage(*m_avatar, data->avatarUrl, placeholder);
}

void GroupMemberCell::layoutSubviews()
{
    ui::CollectionViewCell::layoutSubviews();
    // The radius is set here because it follows the side, which is known only at layout: 60 wide
    // gives a radius of 30. In an item sized by getSize, the name fills exactly the 21 left under
    // the avatar.
    const double side = contentView()->bounds().width();
    m_avatar->setFrame({ 0, 0, side, side });
    m_avatar->setCornerRadius(side / 2);
    m_name->setFrame({ 0, side, side, kNameHeight });
}

} // namespace vendors::im
