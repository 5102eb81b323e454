#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace ui {
class TextField;
}

// The places of every room the voice pages open, the owner's included.
inline constexpr int64_t kVoiceRoomMemberCount = 13;
// The audio quality the voice pages open rooms with.
inline constexpr int64_t kVoiceRoomToneQuality = 2;

// A text field of the voice pages: a dark, fully rounded field with light
// text, the theme's caret and the placeholder in medium white at the medium
// font of 14 design points. Main thread.
std::shared_ptr<ui::TextField> hv_voiceTextField(const std::string& placeholder);
