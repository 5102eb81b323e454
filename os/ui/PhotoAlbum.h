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

// Adds the image to the user's photo library (foundation::PhotoLibrary) as a
// PNG picture. The completion runs on a later turn of the main run loop with
// an empty error on success; a null image, an image that cannot be encoded
// or a refused library give an error text. Main thread.
using ImageSaveCompletion = std::function<void(const std::string& error)>;
void imageWriteToSavedPhotosAlbum(const std::shared_ptr<const Image>& image, ImageSaveCompletion completion);

} // namespace ui
