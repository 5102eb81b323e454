#include "os/ui/PhotoAlbum.h"

#include "os/foundation/PhotoLibrary.h"
#include "os/foundation/RunLoop.h"
#include "os/ui/Image.h"

#include <png.h>

#include <cstring>

namespace ui {

std::vector<uint8_t> imagePNGRepresentation(const Image& image)
{
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.pixelWidth());
    png.height = static_cast<png_uint_32>(image.pixelHeight());
    png.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&png, nullptr, &size, 0, image.rgba().data(), 0, nullptr) || size == 0)
        return {};
    std::vector<uint8_t> bytes(size);
    if (!png_image_write_to_memory(&png, bytes.data(), &size, 0, image.rgba().data(), 0, nullptr))
        return {};
    bytes.resize(size);
    return bytes;
}

void imageWriteToSavedPhotosAlbum(const std::shared_ptr<const Image>& image, ImageSaveCompletion completion)
{
    foundation::PhotoChangeRequest request;
    if (image)
        request.imageData = imagePNGRepresentation(*image);
    if (request.imageData.empty()) {
        // Nothing to save: report it the way a failed save is reported.
        if (completion)
            foundation::RunLoop::main().post([completion = std::move(completion)] { completion("no image to save"); });
        return;
    }
    foundation::PhotoLibrary::shared().performChanges(request,
        [completion = std::move(completion)](bool success, const std::string& error) {
            if (!completion)
                return;
            if (success)
                completion({});
            else
                completion(error.empty() ? std::string("the picture was not saved") : error);
        });
}

} // namespace ui
