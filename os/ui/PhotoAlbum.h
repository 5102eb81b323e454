#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class Image;

// The image as PNG bytes (straight-alpha RGBA); empty when encoding fails.
// Callable from any thread.
std::vector<uint8_t> imagePNGRepresentation(const Image& image);

// The image as baseline JPEG bytes at `quality` from 0 (smallest) to 1
// (best; out-of-range values are clamped). JPEG has no alpha: translucent
// pixels are laid over black, as premultiplied colour is. Empty when
// encoding fails or the image has no pixels. Callable from any thread.
std::vector<uint8_t> imageJPEGRepresentation(const Image& image, double quality);

// Adds the image to the user's photo library (foundation::PhotoLibrary) as a
// PNG picture. The completion runs on a later turn of the main run loop with
// an empty error on success; a null image, an image that cannot be encoded
// or a refused library give an error text. Main thread.
using ImageSaveCompletion = std::function<void(const std::string& error)>;
void imageWriteToSavedPhotosAlbum(const std::shared_ptr<const Image>& image, ImageSaveCompletion completion);

} // namespace ui
