#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace ui {
class Image;
}

namespace vendors::im {

// The IM UI kit's cache of composite group pictures (the members' avatars
// drawn into one): each picture is a PNG file in the sandbox's Caches under
// "im_group_avatar", named after the group and the member count it was
// drawn for, and the group's member count is kept in the standard user
// defaults, so a row can find the picture that fits the group as last seen.
// Main thread.
class GroupAvatarCache {
public:
    // The member count kept for the group; 0 when none is kept.
    static int32_t memberCount(const std::string& groupID);
    static void setMemberCount(const std::string& groupID, int32_t count);

    // The picture drawn for the group with that many members; null when the
    // cache holds none.
    static std::shared_ptr<const ui::Image> cachedAvatar(const std::string& groupID, int32_t memberCount);
    // Keeps the picture for the group and count; false when it cannot be
    // written.
    static bool storeAvatar(const std::string& groupID, int32_t memberCount, const ui::Image& image);

private:
    // A file name that no group id can turn into a path elsewhere.
    static std::string avatarPath(const std::string& groupID, int32_t memberCount);
    static std::string memberCountKey(const std::string& groupID);
};

} // namespace vendors::im
