#pragma once

#include "os/ui/Image.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vendors::im {

// How the chat pages draw avatars.
enum class ImKitAvatarType {
    Rectangle = 0,
    Circle = 1,
    RoundedRectangle = 2,
};

// One emoji: its token as it stands in a text ("[微笑]"), the name a
// one-line text shows for it, and its picture in the kit's image folder.
struct ImKitFace {
    std::string name;
    std::string localizedName;
    std::string path;
};

// One group of emoji of the input bar's face panel: its index (sent with a
// face message), the folder of its images and its faces in order.
struct ImKitFaceGroup {
    int32_t groupIndex = 0;
    std::string groupPath;
    std::vector<ImKitFace> faces;
};

// The IM UI kit's configuration: the avatar shape and corner radius, the
// images shown for a user or a group without an avatar of its own, the emoji
// groups, and whether sent messages stay out of the unread count and out of
// the conversation's last message (nothing sets them). One per IM entry; the
// pages read it when they draw and send. Main thread.
struct ImKitConfig {
    ImKitAvatarType avatarType = ImKitAvatarType::Rectangle;
    double avatarCornerRadius = 5;
    std::optional<ui::Image> defaultAvatarImage;
    std::optional<ui::Image> defaultGroupAvatarImage;
    std::vector<ImKitFaceGroup> faceGroups;
    bool isExcludedFromUnreadCount = false;
    bool isExcludedFromLastMessage = false;
};

} // namespace vendors::im
