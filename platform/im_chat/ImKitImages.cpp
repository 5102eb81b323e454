/*
 * Finds the chat kit's still and animated pictures in the SDK's resource bundle and keeps each one
 * it loads in a static map, so rows share one decoded copy. Both lookups give null when there is
 * no bundle.
 */
#include "platform/im_chat/ImKitImages.h"

#include "platform/core/HVSDKResource.h"

#include <map>

std::shared_ptr<const ui::Image> imKitImage(const std::string& name)
{
    const foundation::Bundle* bundle = hv_SDKResourceBundle();
    if (!bundle)
        return nullptr;
    const std::string path = "im_kit/" + name;
    // The map has no lock and no eviction, hence the main thread rule.
    static std::map<std::string, std::shared_ptr<const ui::Image>> cache;
    // The bundle's path is part of the key, so the same name in another bundle gets its own entry.
    const std::string key = bundle->resourcePath() + "/" + path;
    if (const auto found = cache.find(key); found != cache.end())
        return found->second;
    std::shared_ptr<const ui::Image> image = ui::Image::imageNamed(path, bundle);
    // Only a loaded image is stored; a null entry would turn one miss into a lasting one.
    if (image)
        cache[key] = image;
    return image;
}

std::shared_ptr<const ui::AnimatedImage> imKitBundleAnimatedImage(const std::string& name)
{
    const foundation::Bundle* bundle = hv_SDKResourceBundle();
    if (!bundle)
        return nullptr;
    const std::optional<std::string> path = bundle->pathForResource(name, "gif");
    if (!path)
        return nullptr;
    // OPTIMIZATION: every VIP row shows the same decorations; they are read
    // and decoded once.
    static std::map<std::string, std::shared_ptr<const ui::AnimatedImage>> cache;
    if (const auto found = cache.find(*path); found != cache.end())
        return found->second;
    std::shared_ptr<const ui::AnimatedImage> image = ui::AnimatedImage::animatedImageWithContentsOfFile(*path);
    if (image)
        cache[*path] = image;
    return image;
}
