/*
 * Builds and lays out a list row: round avatar at the left, two text lines beside it, a button at
 * the right end. The constructor makes the views once; layoutSubviews measures both labels on each
 * pass, so their frames fit the text they hold then.
 */
#include "platform/voice_rooms/HVVoiceMemberRowCell.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVSDKResource.h"

#include "os/ui/Button.h"
#include "os/ui/ImageLoader.h"
#include "os/ui/ImageView.h"
#include "os/ui/Label.h"

#include <algorithm>

HVVoiceMemberRowCell::HVVoiceMemberRowCell()
{
    m_avatarImageView = std::make_shared<ui::ImageView>();
    // An image that isn't square spills over the frame when it fills it, so the clipping below
    // must stay on.
    m_avatarImageView->setContentMode(ui::ContentMode::ScaleAspectFill);
    m_avatarImageView->setClipsToBounds(true);
    m_textLabel = std::make_shared<ui::Label>();
    m_textLabel->setFont(hv_mediumFontOfSize(14));
    m_textLabel->setTextColor(hv_LightWhiteColor());
    m_detailTextLabel = std::make_shared<ui::Label>();
    m_detailTextLabel->setFont(hv_regularFontOfSize(11));
    m_detailTextLabel->setTextColor(hv_LightWhiteColor());
    m_button = std::make_shared<ui::Button>();
    m_button->setClipsToBounds(true);
    m_button->setTitleFont(hv_regularFontOfSize(13));
    m_button->setTitleColor(hv_LightWhiteColor());
    m_button->addTouchUpInsideAction([this](ui::Button&) { buttonEvent(); });
    contentView()->addSubview(m_avatarImageView);
    contentView()->addSubview(m_textLabel);
    contentView()->addSubview(m_detailTextLabel);
    contentView()->addSubview(m_button);
}

void HVVoiceMemberRowCell::loadAvatar(const std::string& url)
{
    ui::ImageLoader::shared().setImage(*m_avatarImageView, url, hv_imagePathForResource("hv_suspension_icon"));
}

void HVVoiceMemberRowCell::layoutSubviews()
{
    ui::CollectionViewCell::layoutSubviews();
    const ui::Rect content = contentView()->bounds();
    const double side = dp(40);
    const ui::Rect avatar(dp(15), content.midY() - side / 2, side, side);
    m_avatarImageView->setFrame(avatar);
    // Half of the 40 side, which makes the avatar a circle; change the two together.
    m_avatarImageView->setCornerRadius(dp(20));
    const ui::Size buttonSize(dp(52), dp(26));
    m_button->setFrame(ui::Rect(content.maxX() - dp(14) - buttonSize.width, content.midY() - buttonSize.height / 2,
        buttonSize.width, buttonSize.height));
    m_button->setCornerRadius(dp(13));
    const double left = avatar.maxX() + dp(6);
    // With dp at 1:1 and content 375 wide, the button starts at 309 and left is 61, leaving 248
    // for text. A very narrow cell gives 0 instead of a negative width.
    const double room = std::max(0.0, m_button->frame().minX() - left);
    const ui::Size name = m_textLabel->sizeThatFits({ room, 0 });
    m_textLabel->setFrame(ui::Rect(left, avatar.minY() + dp(5), std::min(name.width, room), name.height));
    const ui::Size detail = m_detailTextLabel->sizeThatFits({ room, 0 });
    // Hangs from the name's bottom edge, so the name must get its frame first.
    m_detailTextLabel->setFrame(
        ui::Rect(left, m_textLabel->frame().maxY() + dp(4), std::min(detail.width, room), detail.height));
}
