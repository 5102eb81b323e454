/*
 * Builds the head of the receivers list in two steps. Setting a record writes its texts and
 * picture into the views and asks for a layout; the layout pass then stacks the avatar, the name,
 * the blessing and the take text downwards, each label starting from where the one above it ended.
 * The take text comes from a helper that reads the player's own share out of the same record. The
 * strip hangs on the bottom edge instead, so the height given by the owner decides the gap above
 * it.
 */
#include "platform/im_chat/HVPacketInfoHeaderViiew.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVSDKResource.h"
#include "platform/im_chat/HVPacketInfo.h"

#include "os/ui/AttributedString.h"
#include "os/ui/ImageLoader.h"
#include "os/ui/ImageView.h"
#include "os/ui/Label.h"

namespace {

// What the player got: the coins and where they went, or that the packet was
// used up first.
ui::AttributedString packetHeaderTakeText(const HVPacketInfo* info)
{
    ui::ParagraphStyle centred;
    centred.alignment = ui::TextAlignment::Center;
    centred.paragraphSpacing = dp(5);
    const ui::Color gold = hv_darkGoldColor();
    ui::AttributedString text;
    const auto appendCentred = [&](const std::string& part, const ui::Font& font) {
        ui::AttributedString piece(part, gold, font);
        piece.setParagraphStyle(centred);
        text.append(piece);
    };
    // A share of 0 coins counts as none. With money 25 the first line reads "+25  平台币" and the
    // balance note follows below.
    if (info && info->myReceive && info->myReceive->money > 0) {
        appendCentred("+" + std::to_string(info->myReceive->money), hv_heavyFontOfSize(20));
        text.append("  平台币", gold, hv_regularFontOfSize(12));
        // The line break travels inside this piece, so the amount and its unit stay together on
        // the first line.
        appendCentred("\n已存入平台币余额", hv_regularFontOfSize(12));
    } else {
        appendCentred("手慢了，福包抢完了", hv_heavyFontOfSize(20));
        appendCentred("\n下次一定速度哦～", hv_regularFontOfSize(12));
    }
    return text;
}

} // namespace

HVPacketInfoHeaderViiew::HVPacketInfoHeaderViiew(const ui::Rect& frame)
    : ui::View(frame)
{
    m_avatarImageView = std::make_shared<ui::ImageView>();
    m_avatarImageView->setClipsToBounds(true);
    m_nameLabel = std::make_shared<ui::Label>();
    m_nameLabel->setTextColor(hv_LightWhiteColor());
    m_nameLabel->setFont(hv_boldFontOfSize(15));
    m_blessLabel = std::make_shared<ui::Label>();
    m_blessLabel->setTextColor(hv_mediumWhiteColor());
    m_blessLabel->setFont(hv_regularFontOfSize(12));
    m_textLabel = std::make_shared<ui::Label>();
    // Both take texts are two lines long, a headline and a note, so this limit has to grow with
    // them.
    m_textLabel->setNumberOfLines(2);
    m_separtorView = std::make_shared<ui::View>();
    m_separtorView->setBackgroundColor(hv_mediumDarkBgColor());
    addSubview(m_avatarImageView);
    addSubview(m_nameLabel);
    addSubview(m_blessLabel);
    addSubview(m_textLabel);
    addSubview(m_separtorView);
}

void HVPacketInfoHeaderViiew::setPacketInfo(std::shared_ptr<HVPacketInfo> info)
{
    m_packetInfo = std::move(info);
    const HVPacketInfo* record = m_packetInfo.get();
    ui::ImageLoader::shared().setImage(
        *m_avatarImageView, record ? record->avatar : "", hv_imagePathForResource("hv_suspension_icon"));
    m_nameLabel->setText(record ? record->username + "的福包" : "");
    m_blessLabel->setText(record ? record->bless_text : "");
    m_textLabel->setAttributedText(packetHeaderTakeText(record));
    // The labels are fitted to their texts, so new texts make the old frames wrong.
    setNeedsLayout();
}

void HVPacketInfoHeaderViiew::layoutSubviews()
{
    const ui::Size size = bounds().size;
    const double fitWidth = size.width - dp(20);
    m_avatarImageView->setFrame(ui::Rect((size.width - dp(50)) / 2, dp(10), dp(50), dp(50)));
    m_avatarImageView->setCornerRadius(dp(10));
    // The name starts at dp(10) + dp(50) + dp(10) from the top edge.
    double top = m_avatarImageView->frame().maxY() + dp(10);
    // Each call moves top to the bottom of the label just placed, so the order of the calls is the
    // order on the screen.
    const auto placeCentred = [&](ui::Label& label, double gap) {
        const ui::Size fit = label.sizeThatFits(ui::Size(fitWidth, 0));
        label.setFrame(ui::Rect((size.width - fit.width) / 2, top + gap, fit.width, fit.height));
        top = label.frame().maxY();
    };
    placeCentred(*m_nameLabel, 0);
    placeCentred(*m_blessLabel, dp(16));
    placeCentred(*m_textLabel, dp(16));
    // Measured from the bottom: in a header dp(210) high the strip starts at dp(200), and the
    // texts have to end above that.
    m_separtorView->setFrame(ui::Rect(0, size.height - dp(10), size.width, dp(10)));
}
