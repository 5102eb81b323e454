#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {
class Image;
}

// One preset of the voice-effect panel's voice-changer or reverb list. The
// panel shows `selectIcon` while the entry is selected, else `icon` (either
// may be null when its picture is missing), and runs `action` when the user
// picks the entry. Main thread.
class HVAudioEffectModel {
public:
    // The entry's index in its list.
    int64_t actionID = 0;
    std::string title;
    std::shared_ptr<const ui::Image> icon;
    std::shared_ptr<const ui::Image> selectIcon;
    bool selected = false;
    // May be empty.
    std::function<void()> action;

    bool isSelected() const { return selected; }
};

// A preset list as the effect model builds it and the panel shows it: the
// panel changes the entries' selection in place.
using HVAudioEffectList = std::vector<std::shared_ptr<HVAudioEffectModel>>;
