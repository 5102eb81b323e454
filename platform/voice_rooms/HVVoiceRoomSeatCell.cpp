/*
 * Turns a seat record into one of four states and draws the cell from it. The state picks the
 * picture and how it is scaled; the mute badge and the speaking ring then follow the seat's own
 * flags unless the seat is locked. Layout makes the picture and the ring circles of the same size.
 */
#include "platform/voice_rooms/HVVoiceRoomSeatCell.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVSDKResource.h"
#include "platform/voice_rooms/HVSeatInfoModel.h"

#include "os/ui/ImageLoader.h"
#include "os/ui/ImageView.h"

HVVoiceRoomSeatCell::HVVoiceRoomSeatCell()
{
    m_avatarImageView = std::make_shared<ui::ImageView>();
    m_avatarImageView->setBackgroundColor(hv_colorWithColor(hv_themeColor(), 0.4));
    m_avatarImageView->setClipsToBounds(true);
    m_speakingView = std::make_shared<ui::View>();
    hv_voiceSeatMakeRing(*m_speakingView);
    m_muteImageView = std::make_shared<ui::ImageView>();
    hv_voiceSeatMakeBadge(*m_muteImageView);
    m_muteImageView->setHidden(true);
    // Later subviews lie on top: the ring is drawn over the picture and the badge over both.
    contentView()->addSubview(m_avatarImageView);
    contentView()->addSubview(m_speakingView);
    contentView()->addSubview(m_muteImageView);
}

// Closed is tested first, so a seat both closed and used is Locked. Taken is returned only with a
// user present, which configureCellWithSeatInfo relies on when it reads the avatar.
HVVoiceRoomSeatCell::SeatState HVVoiceRoomSeatCell::seatStateOf(const HVSeatInfoModel& seat)
{
    if (seat.isClosed)
        return SeatState::Locked;
    if (seat.isUsed)
        return seat.seatUser ? SeatState::Taken : SeatState::TakenUnknown;
    return SeatState::Free;
}

void HVVoiceRoomSeatCell::configureCellWithSeatInfo(const HVSeatInfoModel& seat, const HVUserMuteMap& userMuteMap)
{
    m_seatState = seatStateOf(seat);
    // An empty URL also drops a load the cell had under its last seat.
    auto& loader = ui::ImageLoader::shared();
    switch (m_seatState) {
    case SeatState::Taken:
        // An avatar fills the circle and is clipped to it, while the lock and add signs below stay
        // centred at their own size.
        m_avatarImageView->setContentMode(ui::ContentMode::ScaleAspectFill);
        loader.setImage(*m_avatarImageView, seat.seatUser->userAvatar, hv_imagePathForResource("hv_suspension_icon"));
        break;
    case SeatState::Locked:
    // Shares the lock picture, but unlike Locked it can still show the badge and the ring.
    case SeatState::TakenUnknown:
        m_avatarImageView->setContentMode(ui::ContentMode::Center);
        loader.setImage(*m_avatarImageView, "", hv_imagePathForResource("voice_sit_lock"));
        break;
    case SeatState::Free:
        m_avatarImageView->setContentMode(ui::ContentMode::Center);
        loader.setImage(*m_avatarImageView, "", hv_imagePathForResource("voice_sit_add"));
        break;
    }
    // A locked seat has no user: no badge, no ring.
    const bool locked = m_seatState == SeatState::Locked;
    m_muteImageView->setHidden(locked || !hv_voiceSeatShowsMuteBadge(seat, userMuteMap));
    // The ring is set either way, so a seat that stops talking gets its silent colour back.
    m_speakingView->setBorderColor(hv_voiceSeatRingColor(!locked && seat.isTalking));
}

void HVVoiceRoomSeatCell::layoutSubviews()
{
    ui::CollectionViewCell::layoutSubviews();
    const ui::Rect content = contentView()->bounds();
    m_avatarImageView->setFrame(content);
    // Half the width makes a circle as long as the cell is square: 60 by 60 gives a radius of 30.
    m_avatarImageView->setCornerRadius(content.width() / 2);
    m_speakingView->setFrame(content);
    m_speakingView->setCornerRadius(content.width() / 2);
    const ui::Size badge = m_muteImageView->sizeThatFits({});
    // The badge keeps its fitting size: 16 by 16 in a 60 by 60 cell starts at (44, 44).
    m_muteImageView->setFrame(
        ui::Rect(content.maxX() - badge.width, content.maxY() - badge.height, badge.width, badge.height));
}
