#pragma once

#include "os/ui/Image.h"

#include <optional>

namespace vendors::im {

// How the chat pages draw avatars.
enum class ImKitAvatarType {
    Rectangle = 0,
    Circle = 1,
    RoundedRectangle = 2,
};

// The IM UI kit's configuration: the avatar shape and the images shown for a
// user or a group without an avatar of its own. One per IM entry; the pages
// read it when they draw. Main thread.
struct ImKitConfig {
    ImKitAvatarType avatarType = ImKitAvatarType::Rectangle;
    std::optional<ui::Image> defaultAvatarImage;
    std::optional<ui::Image> defaultGroupAvatarImage;
};

} // namespace vendors::im
