#pragma once

#include "platform/voice_rooms/HVVoiceSeatLook.h"

#include "os/ui/View.h"

#include <memory>
#include <string>

class HVSeatInfoModel;
class VoiceRoomInfo;

namespace ui {
class ImageView;
class Label;
}

// The owner's header of the room screen: the room's cover in a circle with
// the speaking ring and the mute badge of seat 0, the room's name and its
// number ("房间号：%ld"). Its size, background and corners are the room
// screen's. Until the first seat state arrives the badge shows, since the
// owner's microphone has not been reported yet. It takes no touches of its
// own. Main thread.
class HVVoiceAnchorView : public ui::View {
public:
    HVVoiceAnchorView();

    const std::shared_ptr<VoiceRoomInfo>& roomInfo() const { return m_roomInfo; }
    // Stores the record and shows its cover, name and number.
    void setRoomInfo(std::shared_ptr<VoiceRoomInfo> roomInfo);
    // Shows the badge and the ring of the owner's seat.
    void setSeatInfo(const HVSeatInfoModel& seat, const HVUserMuteMap& userMuteMap);

    static bool isMuteWithUserId(const std::string& userId, const HVUserMuteMap& userMuteMap)
    {
        return hv_voiceSeatIsMute(userId, userMuteMap);
    }

    const std::shared_ptr<ui::ImageView>& coverImageview() const { return m_coverImageview; }
    const std::shared_ptr<ui::View>& speakingView() const { return m_speakingView; }
    const std::shared_ptr<ui::ImageView>& muteImageView() const { return m_muteImageView; }
    const std::shared_ptr<ui::Label>& roomNameLabel() const { return m_roomNameLabel; }
    const std::shared_ptr<ui::Label>& roomIdLabel() const { return m_roomIdLabel; }

    void layoutSubviews() override;

private:
    std::shared_ptr<VoiceRoomInfo> m_roomInfo;
    std::shared_ptr<ui::ImageView> m_coverImageview;
    std::shared_ptr<ui::View> m_speakingView;
    std::shared_ptr<ui::ImageView> m_muteImageView;
    std::shared_ptr<ui::Label> m_roomNameLabel;
    std::shared_ptr<ui::Label> m_roomIdLabel;
};
