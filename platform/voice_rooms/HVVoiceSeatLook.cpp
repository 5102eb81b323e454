/*
 * Decides when a seat shows as muted or speaking and prepares the ring and badge views, so the
 * header and the seat cells look alike.
 */
#include "platform/voice_rooms/HVVoiceSeatLook.h"

#include "platform/core/HVSDKResource.h"
#include "platform/voice_rooms/HVSeatInfoModel.h"

#include "os/ui/ImageView.h"

bool hv_voiceSeatIsMute(const std::string& userId, const HVUserMuteMap& userMuteMap)
{
    const auto found = userMuteMap.find(userId);
    return found == userMuteMap.end() || found->second;
}

bool hv_voiceSeatShowsMuteBadge(const HVSeatInfoModel& seat, const HVUserMuteMap& userMuteMap)
{
    if (!seat.seatUser)
        return false;
    // A seat without details counts as not muted by the owner; the user's own report then decides.
    const bool mutedByOwner = seat.seatInfo && seat.seatInfo->mute;
    return mutedByOwner || hv_voiceSeatIsMute(seat.seatUser->userId, userMuteMap);
}

ui::Color hv_voiceSeatRingColor(bool talking)
{
    return talking ? ui::Color::systemGreenColor() : ui::Color::clearColor();
}

void hv_voiceSeatMakeRing(ui::View& ring)
{
    // The ring's width is a hairline of its own, not a design size.
    ring.setBorderWidth(2);
    ring.setBorderColor(hv_voiceSeatRingColor(false));
    // The ring lies over a circle and must not take the touches meant for what is beneath.
    ring.setUserInteractionEnabled(false);
}

void hv_voiceSeatMakeBadge(ui::ImageView& badge)
{
    badge.setImage(hv_imagePathForResource("voice_audience_off"));
    badge.setContentMode(ui::ContentMode::Center);
}
