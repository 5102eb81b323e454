/*
 * Lays out one room as a card with the cover at the left, an arrow at the right and two lines of
 * text between them. Setting a room fills the views and asks for a new layout, because the label
 * heights are measured from their texts. The layout works from the outside in: cover and arrow are
 * placed first, and the labels take what is left.
 */
#include "platform/voice_rooms/HVVoiceRoomListCell.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVSDKResource.h"
#include "platform/core/HVViewLayers.h"

#include "os/ui/Image.h"
#include "os/ui/ImageLoader.h"
#include "os/ui/ImageView.h"
#include "os/ui/Label.h"

#include <algorithm>

namespace {

std::shared_ptr<ui::Label> voiceRoomCellLabel(const ui::Font& font)
{
    auto label = std::make_shared<ui::Label>();
    label->setFont(font);
    label->setTextColor(hv_LightWhiteColor());
    return label;
}

} // namespace

HVVoiceRoomListCell::HVVoiceRoomListCell()
{
    contentView()->setBackgroundColor(hv_mediumDarkBgColor());
    m_avatarImageView = std::make_shared<ui::ImageView>();
    m_avatarImageView->setCornerRadius(dp(25));
    m_avatarImageView->setClipsToBounds(true);
    m_avatarImageView->setImage(hv_imagePathForResource("hv_suspension_icon"));
    m_arrowImageView = std::make_shared<ui::ImageView>();
    // Template mode drops the image's own colours, so the tint set below decides how the arrow
    // looks.
    if (auto arrow = hv_imagePathForResource("cell_arrow_right"))
        m_arrowImageView->setImage(arrow->imageWithRenderingMode(ui::ImageRenderingMode::AlwaysTemplate));
    m_arrowImageView->setTintColor(hv_mediumWhiteColor());
    m_roomNameLabel = voiceRoomCellLabel(hv_mediumFontOfSize(14));
    m_roomIdLabel = voiceRoomCellLabel(hv_regularFontOfSize(11));
    for (const std::shared_ptr<ui::View>& view : std::initializer_list<std::shared_ptr<ui::View>> {
             m_avatarImageView, m_arrowImageView, m_roomNameLabel, m_roomIdLabel })
        contentView()->addSubview(view);
}

// Takes a null room too: the name is emptied and the number line keeps just its prefix, so a
// reused row does not show the texts of the room before.
void HVVoiceRoomListCell::setModel(std::shared_ptr<HVVoiceRoomListModel> model)
{
    m_model = std::move(model);
    ui::ImageLoader::shared().setImage(*m_avatarImageView, m_model ? m_model->cover : std::string(),
        hv_imagePathForResource("hv_suspension_icon"));
    m_roomNameLabel->setText(m_model ? m_model->name : std::string());
    m_roomIdLabel->setText("房间号：" + (m_model ? m_model->room_id_show : std::string()));
    setNeedsLayout();
}

void HVVoiceRoomListCell::layoutSubviews()
{
    ui::CollectionViewCell::layoutSubviews();
    const ui::Size content = contentView()->bounds().size;
    // Again at every pass: the mask follows the card's size.
    hv_addRoundedCorners(*contentView(), ui::kRectCornerAll, ui::Size(dp(10), dp(10)));
    // Centred by height: in a card 70 high the cover runs from 10 to 60.
    m_avatarImageView->setFrame(ui::Rect(dp(10), (content.height - dp(50)) / 2, dp(50), dp(50)));
    m_arrowImageView->setFrame(
        ui::Rect(content.width - dp(10) - dp(30), (content.height - dp(30)) / 2, dp(30), dp(30)));
    const ui::Rect avatar = m_avatarImageView->frame();
    const double left = avatar.maxX() + dp(10);
    // The space between cover and arrow, less a gap of 10 at either side. With dp as 1, a card 335
    // wide has the arrow at 295 and the texts at 70, which leaves 215. A card too narrow for both
    // would give a negative width, so it stops at 0.
    const double width = std::max(0.0, m_arrowImageView->frame().minX() - dp(10) - left);
    const double nameHeight = m_roomNameLabel->sizeThatFits(ui::Size(width, 0)).height;
    m_roomNameLabel->setFrame(ui::Rect(left, avatar.minY() + dp(5), width, nameHeight));
    const double idHeight = m_roomIdLabel->sizeThatFits(ui::Size(width, 0)).height;
    // Set from the cover's bottom edge upwards: with the cover ending at 60 the line ends at 57,
    // whatever its height, while the name starts at 15.
    m_roomIdLabel->setFrame(ui::Rect(left, avatar.maxY() - dp(3) - idHeight, width, idHeight));
}
