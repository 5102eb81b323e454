#pragma once

#include "os/ui/Color.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class HVSeatInfoModel;
class VoiceRoomInfo;

// What a voice room's view model asks of its room screen. Every call is
// optional: a screen overrides those it answers. Main thread.
class HVVoiceRoomViewModelDelegate {
public:
    virtual ~HVVoiceRoomViewModelDelegate() = default;

    // Leave the room screen.
    virtual void popToPrevious() {}
    virtual void changeRoomWithRoomInfo(const std::shared_ptr<VoiceRoomInfo>& roomInfo) { (void)roomInfo; }
    // Redraw the owner header and the seat grid.
    virtual void refreshAnchorInfos() {}
    virtual void onAnchorMute(bool isMute) { (void)isMute; }
    // The owner muted or unmuted the local user's seat.
    virtual void onSeatMute(bool isMute) { (void)isMute; }
    virtual void refreshMsgView() {}
    // Rebuild the menu, whose voice-setting entry follows the local seat.
    virtual void recoveryVoiceSetting() {}
    // Reload the audience strip and the microphone-request panel.
    virtual void audienceListRefresh() {}
    virtual void stopPlayBGM() {}
    // NO: close the invitation panel.
    virtual void audiceneListWithShow(bool show) { (void)show; }
    // Update the request badge and reload the invitation panel.
    virtual void refreshTakeInvitations() {}
    // The audio room's link changed (the view model's audioLink).
    virtual void refreshAudioLink() {}
    // A warning toast.
    virtual void showMessage(const std::string& message) { (void)message; }
    // A choice sheet; action gets the index of the chosen button.
    virtual void showActionSheetTitle(const std::string& title, const std::string& message,
        const std::vector<std::string>& actionTitles, const std::vector<ui::Color>& actionTitleColors,
        std::function<void(int64_t index)> action)
    {
        (void)title, (void)message, (void)actionTitles, (void)actionTitleColors, (void)action;
    }
    // Open the invitation panel for a free (or locked) seat.
    virtual void showAudienceAlertSeat(const std::shared_ptr<HVSeatInfoModel>& seat) { (void)seat; }
};
