#pragma once

#include "HVSDKResourceImages.h"

#include <vector>

// The voice-effect panel's preset pictures in "HVSDKResource.bundle": one
// per voice-changer and reverb preset ("voice_setting_none",
// "voice_setting_kunshou", …), each with its highlighted look under the
// same name followed by "_sel".
std::vector<DrawnImage> voiceEffectImages();
