#pragma once

#include "os/ui/AnimatedImage.h"
#include "os/ui/Image.h"

#include <memory>
#include <string>

// The IM UI kit's pictures: its images live in the kit's folder ("im_kit")
// of the platform SDK's resource bundle, read through the kit's image cache
// (one decoded image per path, kept for the process); its animations are GIF
// files at the top of that bundle. A missing file gives null and is tried
// again on the next call. Main thread.
std::shared_ptr<const ui::Image> imKitImage(const std::string& name);
// "name.gif" at the top of the SDK resource bundle, read whole once and
// kept for the process.
std::shared_ptr<const ui::AnimatedImage> imKitBundleAnimatedImage(const std::string& name);
