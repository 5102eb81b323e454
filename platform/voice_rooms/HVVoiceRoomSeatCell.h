#pragma once

#include "platform/voice_rooms/HVVoiceSeatLook.h"

#include "os/ui/CollectionViewCell.h"

#include <memory>
#include <string>

class HVSeatInfoModel;

namespace ui {
class ImageView;
}

// One of seats 1 to 12 in the room screen's seat grid: a circle in the theme
// colour at 0.4 showing the lock, the user's avatar or the add sign, with the
// speaking ring and the mute badge in its bottom-right corner. Every
// configuration sets the picture, the badge and the ring, so a reused cell
// keeps nothing of its last seat. Taps are the grid owner's. Main thread.
class HVVoiceRoomSeatCell : public ui::CollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "HVVoiceRoomSeatCellReuseIdentify";

    // What the cell shows, tried in this order.
    enum class SeatState {
        Locked,        // closed: "voice_sit_lock"
        Taken,         // used, its user known: the avatar
        TakenUnknown,  // used, its user not known yet: "voice_sit_lock"
        Free,          // "voice_sit_add"
    };

    HVVoiceRoomSeatCell();

    void configureCellWithSeatInfo(const HVSeatInfoModel& seat, const HVUserMuteMap& userMuteMap);
    static SeatState seatStateOf(const HVSeatInfoModel& seat);
    SeatState seatState() const { return m_seatState; }

    static bool isMuteWithUserId(const std::string& userId, const HVUserMuteMap& userMuteMap)
    {
        return hv_voiceSeatIsMute(userId, userMuteMap);
    }

    const std::shared_ptr<ui::ImageView>& avatarImageView() const { return m_avatarImageView; }
    const std::shared_ptr<ui::View>& speakingView() const { return m_speakingView; }
    const std::shared_ptr<ui::ImageView>& muteImageView() const { return m_muteImageView; }

    void layoutSubviews() override;

private:
    std::shared_ptr<ui::ImageView> m_avatarImageView;
    std::shared_ptr<ui::View> m_speakingView;
    std::shared_ptr<ui::ImageView> m_muteImageView;
    SeatState m_seatState = SeatState::Free;
};
