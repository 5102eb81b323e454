/*
 * Shows one receiver of a red packet as a table row: avatar, name, time and coins. The constructor
 * builds the views, setInfo fills them and requests a layout, and layoutSubviews places the labels
 * by their measured sizes.
 */
#include "platform/im_chat/HVPacketInfoCell.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVDate.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVSDKResource.h"
#include "platform/im_chat/HVPacketInfo.h"

#include "os/ui/AttributedString.h"
#include "os/ui/ImageLoader.h"
#include "os/ui/ImageView.h"
#include "os/ui/Label.h"

#include <cstdlib>

HVPacketInfoCell::HVPacketInfoCell()
{
    setBackgroundColor(ui::Color::clearColor());
    m_avatarImageView = std::make_shared<ui::ImageView>();
    // Needed for the round avatar: the corner radius set in layoutSubviews cuts the picture only
    // when clipping is on.
    m_avatarImageView->setClipsToBounds(true);
    m_nameLabel = std::make_shared<ui::Label>();
    m_nameLabel->setFont(hv_mediumFontOfSize(15));
    m_nameLabel->setTextColor(hv_LightWhiteColor());
    m_timeLabel = std::make_shared<ui::Label>();
    m_timeLabel->setFont(hv_regularFontOfSize(13));
    m_timeLabel->setTextColor(hv_mediumWhiteColor());
    m_ptbLabel = std::make_shared<ui::Label>();
    contentView()->addSubview(m_avatarImageView);
    contentView()->addSubview(m_nameLabel);
    contentView()->addSubview(m_timeLabel);
    contentView()->addSubview(m_ptbLabel);
}

// Accepts null, which is shown as a record of empty texts, so nothing of the previous row stays in
// the labels.
void HVPacketInfoCell::setInfo(std::shared_ptr<HVPacketInfoLog> info)
{
    m_info = std::move(info);
    const HVPacketInfoLog empty;
    // Refers to m_info, as info has just been moved from. The reference may point at the local
    // empty record, so it must not be kept beyond this method.
    const HVPacketInfoLog& row = m_info ? *m_info : empty;
    ui::ImageLoader::shared().setImage(*m_avatarImageView, row.avatar, hv_imagePathForResource("hv_suspension_icon"));
    m_nameLabel->setText(row.username);
    // The time arrives as text; strtod gives 0 for empty or non-numeric text, so the date helper
    // then receives 0.
    m_timeLabel->setText(hv_dateDescriptionWithTimeInterval(std::strtod(row.create_time.c_str(), nullptr)));
    ui::AttributedString coins(row.money, hv_themeColor(), hv_heavyFontOfSize(16));
    coins.append(" 平台币", hv_mediumWhiteColor(), hv_regularFontOfSize(12));
    m_ptbLabel->setAttributedText(coins);
    // Label frames follow the text sizes, so new texts need a new layout pass.
    setNeedsLayout();
}

void HVPacketInfoCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    const ui::Rect content = contentView()->bounds();
    // With dp at a scale of 1 the avatar spans x 16 to 66 and y 10 to 60. The name then starts at
    // (76, 15), and a time label 16 high starts at y 39, ending 5 above the avatar's lower edge.
    const ui::Rect avatar(dp(16), dp(10), dp(50), dp(50));
    m_avatarImageView->setFrame(avatar);
    // Half the width of a square frame makes the avatar a circle.
    m_avatarImageView->setCornerRadius(avatar.width() / 2);
    const ui::Size name = m_nameLabel->sizeThatFits(ui::Size(0, 0));
    m_nameLabel->setFrame(ui::Rect(avatar.maxX() + dp(10), avatar.minY() + dp(5), name.width, name.height));
    const ui::Size time = m_timeLabel->sizeThatFits(ui::Size(0, 0));
    m_timeLabel->setFrame(
        ui::Rect(avatar.maxX() + dp(10), avatar.maxY() - time.height - dp(5), time.width, time.height));
    const ui::Size coins = m_ptbLabel->sizeThatFits(ui::Size(0, 0));
    // Right-aligned with a margin of 10 and centred vertically: coins 80 wide in a row of 375
    // start at x 285 when dp has a scale of 1.
    m_ptbLabel->setFrame(ui::Rect(content.width() - dp(10) - coins.width, (content.height() - coins.height) / 2,
        coins.width, coins.height));
}
