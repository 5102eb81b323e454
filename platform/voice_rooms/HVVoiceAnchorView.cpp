/*
 * Keeps the owner's header up to date from two independent inputs: setRoomInfo fills the cover,
 * name and number, while setSeatInfo switches the badge and the ring colour through the shared
 * voice-seat helpers. Neither needs the other to have run first. layoutSubviews then places
 * everything relative to the cover circle.
 */
#include "platform/voice_rooms/HVVoiceAnchorView.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVSDKResource.h"
#include "platform/voice_rooms/HVSeatInfoModel.h"
#include "platform/voice_rooms/VoiceRoomInfo.h"

#include "os/ui/ImageLoader.h"
#include "os/ui/ImageView.h"
#include "os/ui/Label.h"

#include <algorithm>

HVVoiceAnchorView::HVVoiceAnchorView()
{
    m_coverImageview = std::make_shared<ui::ImageView>();
    m_coverImageview->setContentMode(ui::ContentMode::ScaleAspectFill);
    m_coverImageview->setClipsToBounds(true);
    m_coverImageview->setImage(hv_imagePathForResource("hv_suspension_icon"));
    m_speakingView = std::make_shared<ui::View>();
    hv_voiceSeatMakeRing(*m_speakingView);
    m_muteImageView = std::make_shared<ui::ImageView>();
    hv_voiceSeatMakeBadge(*m_muteImageView);
    m_roomNameLabel = std::make_shared<ui::Label>();
    m_roomNameLabel->setFont(hv_mediumFontOfSize(12));
    m_roomNameLabel->setTextColor(hv_LightWhiteColor());
    m_roomIdLabel = std::make_shared<ui::Label>();
    m_roomIdLabel->setFont(hv_regularFontOfSize(11));
    m_roomIdLabel->setTextColor(hv_LightWhiteColor());
    addSubview(m_coverImageview);
    // Added after the cover and before the badge, so the ring draws over the cover and the badge
    // over both.
    addSubview(m_speakingView);
    addSubview(m_muteImageView);
    addSubview(m_roomNameLabel);
    addSubview(m_roomIdLabel);
}

void HVVoiceAnchorView::setRoomInfo(std::shared_ptr<VoiceRoomInfo> roomInfo)
{
    m_roomInfo = std::move(roomInfo);
    // A null record is stored, but the cover, name and number of the last room stay on screen.
    if (!m_roomInfo)
        return;
    ui::ImageLoader::shared().setImage(*m_coverImageview, m_roomInfo->coverUrl, hv_imagePathForResource("hv_suspension_icon"));
    m_roomNameLabel->setText(m_roomInfo->roomName);
    m_roomIdLabel->setText("房间号：" + std::to_string(m_roomInfo->room_id_show));
    // The labels' frames are measured from their text, so new text needs a new layout.
    setNeedsLayout();
}

void HVVoiceAnchorView::setSeatInfo(const HVSeatInfoModel& seat, const HVUserMuteMap& userMuteMap)
{
    m_muteImageView->setHidden(!hv_voiceSeatShowsMuteBadge(seat, userMuteMap));
    m_speakingView->setBorderColor(hv_voiceSeatRingColor(seat.isTalking));
}

void HVVoiceAnchorView::layoutSubviews()
{
    const ui::Size size = bounds().size;
    const double side = dp(36);
    const ui::Rect cover(dp(10), (size.height - side) / 2, side, side);
    m_coverImageview->setFrame(cover);
    m_coverImageview->setCornerRadius(side / 2);
    m_speakingView->setFrame(cover);
    m_speakingView->setCornerRadius(side / 2);
    const ui::Size badge = m_muteImageView->sizeThatFits({});
    // The badge's right and bottom edges meet those of the cover's square, whatever size the badge
    // picture has.
    m_muteImageView->setFrame(ui::Rect(cover.maxX() - badge.width, cover.maxY() - badge.height, badge.width, badge.height));
    const double left = cover.maxX() + dp(8);
    // Text starts dp(10) + dp(36) + dp(8) from the left edge. In a view narrower than that the
    // difference would be negative; the clamp gives the labels zero width instead.
    const double room = std::max(0.0, size.width - left);
    const ui::Size name = m_roomNameLabel->sizeThatFits({ room, 0 });
    m_roomNameLabel->setFrame(ui::Rect(left, cover.minY(), std::min(name.width, room), name.height));
    const ui::Size number = m_roomIdLabel->sizeThatFits({ room, 0 });
    m_roomIdLabel->setFrame(ui::Rect(left, cover.maxY() - number.height, std::min(number.width, room), number.height));
}
