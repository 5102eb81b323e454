#pragma once

#include "os/ui/Color.h"

#include <map>
#include <string>

class HVSeatInfoModel;

namespace ui {
class ImageView;
class View;
}

// The microphone state each user last reported: user id → muted.
using HVUserMuteMap = std::map<std::string, bool>;

// The rules the owner's header and the seat cells share. Main thread.

// The user's reported state; a user who has reported none counts as muted.
bool hv_voiceSeatIsMute(const std::string& userId, const HVUserMuteMap& userMuteMap);
// The mute badge shows while the seat has a user who is muted by the owner
// (the seat's mute flag) or by the user's own report.
bool hv_voiceSeatShowsMuteBadge(const HVSeatInfoModel& seat, const HVUserMuteMap& userMuteMap);
// The speaking ring's border: system green while the seat's user speaks.
ui::Color hv_voiceSeatRingColor(bool talking);
// A ring view over a circle: clear, with a 2-point border.
void hv_voiceSeatMakeRing(ui::View& ring);
// The mute badge: "voice_audience_off" centred at its own size.
void hv_voiceSeatMakeBadge(ui::ImageView& badge);
