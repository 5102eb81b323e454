#pragma once

#include "HVSDKResourceImages.h"

#include <vector>

// The chat input's pictures in "HVSDKResource.bundle/im_kit/": the input
// bar's buttons (emoji, keyboard, more, each with its pressed look), the
// more panel's album, camera, video and file items, the emoji panel's delete
// key and the kit's sixteen emoji ("emoji/emoji_00" … "emoji/emoji_15", in
// the order of the kit's face tokens).
std::vector<DrawnImage> imKitInputImages();
