#pragma once

#include <memory>

namespace ui {
class Image;
}

namespace vendors::im {

// The kit's picture placeholder ("image_placeholder" in the kit's folder of
// the platform SDK's resource bundle): what an image row and the image
// viewer show where a picture cannot be had or read. Read once and kept; a
// missing file gives null and is tried again on the next call. Main thread.
std::shared_ptr<const ui::Image> imKitImagePlaceholder();

} // namespace vendors::im
