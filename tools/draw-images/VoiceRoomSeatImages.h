#pragma once

#include "HVSDKResourceImages.h"

#include <vector>

// The voice room's seat pictures in "HVSDKResource.bundle": the locked seat
// ("voice_sit_lock", also a taken seat whose user is not known yet) and the
// free seat's add sign ("voice_sit_add"), both drawn in the middle of the
// seat's circle at their own size, and the mute badge on a seat's corner
// ("voice_audience_off").
std::vector<DrawnImage> voiceRoomSeatImages();
