/*
 * Turns a group id and a member count into the path of a PNG file, and reads or writes the picture
 * there. The count last kept for a group lives apart, in the user defaults, and storing a picture
 * does not update it: callers set it themselves. Since the count is part of the file name, a group
 * whose count has changed misses the cache until a picture for the new count is stored.
 */
#include "vendors/im/kit/GroupAvatarCache.h"

#include "os/foundation/Crypto.h"
#include "os/foundation/FileIO.h"
#include "os/foundation/Sandbox.h"
#include "os/foundation/UserDefaults.h"
#include "os/ui/Image.h"
#include "os/ui/PhotoAlbum.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string_view>
#include <vector>

namespace vendors::im {

namespace {

constexpr std::string_view kCacheFolder = "im_group_avatar";
constexpr std::string_view kMemberCountKeyPrefix = "ImKitGroupAvatarMemberCount_";

} // namespace

std::string GroupAvatarCache::memberCountKey(const std::string& groupID)
{
    return std::string(kMemberCountKeyPrefix) + groupID;
}

int32_t GroupAvatarCache::memberCount(const std::string& groupID)
{
    return static_cast<int32_t>(foundation::UserDefaults::standard().integerForKey(memberCountKey(groupID)));
}

void GroupAvatarCache::setMemberCount(const std::string& groupID, int32_t count)
{
    foundation::UserDefaults::standard().setObject(memberCountKey(groupID), count);
}

std::string GroupAvatarCache::avatarPath(const std::string& groupID, int32_t memberCount)
{
    // The hash is 32 hex digits whatever the id contains, so slashes or dots in an id never reach
    // the path. With 5 members the name is those digits followed by "_5.png".
    const std::string name = foundation::md5HexLower(groupID.data(), groupID.size()) + "_"
        + std::to_string(memberCount) + ".png";
    return foundation::cachesDirectory() + "/" + std::string(kCacheFolder) + "/" + name;
}

std::shared_ptr<const ui::Image> GroupAvatarCache::cachedAvatar(const std::string& groupID, int32_t memberCount)
{
    if (groupID.empty())
        return nullptr;
    const std::string path = avatarPath(groupID, memberCount);
    std::error_code error;
    // The overload with an error code does not throw on file system errors, so a missing folder is
    // simply a miss.
    if (!std::filesystem::is_regular_file(path, error))
        return nullptr;
    return ui::Image::imageWithContentsOfFile(path);
}

bool GroupAvatarCache::storeAvatar(const std::string& groupID, int32_t memberCount, const ui::Image& image)
{
    if (groupID.empty())
        return false;
    const std::vector<uint8_t> png = ui::imagePNGRepresentation(image);
    if (png.empty())
        return false;
    const std::string path = avatarPath(groupID, memberCount);
    std::error_code error;
    // The folder may not exist before the first store. Its error is not looked at, as the result
    // of the write below is the answer.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    foundation::FileError fileError;
    return foundation::writeFileAtomically(path,
        std::string_view(reinterpret_cast<const char*>(png.data()), png.size()), fileError);
}

} // namespace vendors::im
