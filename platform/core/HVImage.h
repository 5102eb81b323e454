#pragma once

#include "os/ui/Image.h"
#include "os/ui/View.h"

#include <memory>

// Image utilities of the SDK's pages, drawn with Cairo. Each answers a new
// image, or nullptr for an empty size. Main thread.

// The image redrawn to fill the size (points) at the main screen's scale.
std::shared_ptr<const ui::Image> hv_imageResizeTo(const ui::Image& image, ui::Size size);
// The view and its subviews drawn into a clear picture of the size (points)
// at the main screen's scale, the view's top-left at the picture's.
std::shared_ptr<const ui::Image> hv_imageWithView(ui::View& view, ui::Size size);
// A 1 × 1 point image at scale 1 of the colour.
std::shared_ptr<const ui::Image> hv_imageWithColor(const ui::Color& color);
// The image redrawn at scale 1 turned by 180° (1), 90° anticlockwise (2) or
// 90° clockwise (3), the sides swapped for 2 and 3; any other value gives an
// unturned copy.
std::shared_ptr<const ui::Image> hv_imageRotation(const ui::Image& image, int orientation);
