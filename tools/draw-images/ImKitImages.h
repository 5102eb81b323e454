#pragma once

#include "HVSDKResourceImages.h"

#include <string>
#include <vector>

// The chat's pictures: the IM kit's images in "HVSDKResource.bundle/im_kit/"
// (the two plain bubbles, the VIP bubble, the failure mark, the red packet)
// and the sender badges at the bundle's top level (the owner and
// administrator badges, the manager tag).
std::vector<DrawnImage> imKitImages();

// Writes "bubble_vip.gif" at the top of the SDK resource bundle: the VIP
// bubble's decoration, a small crown whose jewel twinkles. False when it
// cannot be written.
bool writeBubbleVip(const std::string& bundle);
