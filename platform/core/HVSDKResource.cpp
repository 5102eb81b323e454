/*
 * Finds the SDK's resource bundle and reads images out of it by file name. Both image functions go
 * through imageFile, which asks hv_SDKResourceBundle each time, so a missing bundle and a missing
 * file both end as nullptr.
 */
#include "platform/core/HVSDKResource.h"

#include "os/ui/Screen.h"

#include <cmath>
#include <optional>

namespace {

// Empty means not found so far, which is why a failed lookup is repeated.
std::optional<foundation::Bundle>& cachedBundle()
{
    static std::optional<foundation::Bundle> bundle;
    return bundle;
}

std::shared_ptr<const ui::Image> imageFile(const std::string& name, const std::string& type)
{
    const foundation::Bundle* bundle = hv_SDKResourceBundle();
    if (!bundle)
        return nullptr;
    auto path = bundle->pathForResource(name, type);
    return path ? ui::Image::imageWithContentsOfFile(*path) : nullptr;
}

} // namespace

const foundation::Bundle* hv_SDKResourceBundle()
{
    if (!cachedBundle()) {
        auto path = foundation::Bundle::mainBundle().pathForResource("HVSDKResource", "bundle");
        if (path)
            cachedBundle() = foundation::Bundle::bundleWithPath(*path);
    }
    // The pointer leads into the static above and holds until the test reset.
    return cachedBundle() ? &*cachedBundle() : nullptr;
}

std::shared_ptr<const ui::Image> hv_imagePathForResource(const std::string& name, const std::string& type)
{
    const bool threeX = std::floor(ui::Screen::mainScreen().scale()) == 3;
    return imageFile(name + (threeX ? "@3x" : "@2x"), type);
}

std::shared_ptr<const ui::Image> hv_imagePathForCommonResource(const std::string& name, const std::string& type)
{
    return imageFile(name, type);
}

void hv_resetSDKResourceBundleForTesting()
{
    cachedBundle().reset();
}
