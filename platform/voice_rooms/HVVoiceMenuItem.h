#pragma once

#include "os/ui/Image.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// One entry of the room menu. Main thread.
class HVVoiceMenuItem {
public:
    // The entries the room screen offers.
    enum Type : int64_t {
        // The owner's microphone requests ("voice_message").
        TypeApply = 0,
        // Voice settings, while the local user holds a seat ("voice_setting").
        TypeVoiceSetting = 1,
    };

    std::shared_ptr<const ui::Image> normalImage;
    std::shared_ptr<const ui::Image> selectImage;
    int64_t type = TypeApply;
    bool selected = false;
    bool isSelected() const { return selected; }
    // The badge text; none, or a text whose integer value is below 1, hides
    // the badge.
    std::optional<std::string> bage;
};
