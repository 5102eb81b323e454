#pragma once

#include "os/ui/Geometry.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace ui {

class Image;

// How a picture's stored pixels are turned to show it upright, numbered as
// the platform numbers them: Right means the stored picture is shown turned
// a quarter clockwise (a phone's portrait photo), Left a quarter
// counterclockwise, Down a half turn.
enum class ImageOrientation { Up = 0, Down = 1, Left = 2, Right = 3 };

// The orientation a JPEG file's Exif data gives its picture (tag 0x0112 of
// its first image directory, as cameras write it); Up for a file without
// one, any other format, or unreadable data. Mirrored orientations count as
// their turn alone.
ImageOrientation exifImageOrientation(const std::vector<uint8_t>& bytes);

// The size in points the picture shows at in that orientation: its sides
// swap for Left and Right.
Size orientedImageSize(const Image& image, ImageOrientation orientation);

// A new image of `size` points (rounded to whole pixels, scale 1) showing
// the picture upright, stretched to that size. Null for an empty or too
// large size. Main thread.
std::shared_ptr<const Image> imageDrawnUpright(const Image& image, ImageOrientation orientation, Size size);

} // namespace ui
