/*
 * Encodes images as PNG or JPEG bytes and sends the PNG form to the photo library. The encoders
 * report failure as an empty vector, and imageWriteToSavedPhotosAlbum relies on that: a null image
 * and a failed encoding both reach it as empty data. Its completion tells success from failure by
 * whether the error text is empty.
 */
#include "os/ui/PhotoAlbum.h"

#include "os/foundation/PhotoLibrary.h"
#include "os/foundation/RunLoop.h"
#include "os/ui/Image.h"

#include <png.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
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
    // With no buffer this call only works out the size; the second call writes the bytes. A row
    // stride of 0 means the rows are tightly packed.
    if (!png_image_write_to_memory(&png, nullptr, &size, 0, image.rgba().data(), 0, nullptr) || size == 0)
        return {};
    std::vector<uint8_t> bytes(size);
    if (!png_image_write_to_memory(&png, bytes.data(), &size, 0, image.rgba().data(), 0, nullptr))
        return {};
    bytes.resize(size);
    return bytes;
}

std::vector<uint8_t> imageJPEGRepresentation(const Image& image, double quality)
{
    const int width = image.pixelWidth();
    const int height = image.pixelHeight();
    const std::vector<uint8_t>& rgba = image.rgba();
    // The factors are widened before multiplying so that a large image can't overflow int. The
    // check keeps the loop below inside the pixel data.
    if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 4)
        return {};
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    for (size_t i = 0, o = 0; o < rgb.size(); i += 4, o += 3) {
        const unsigned alpha = rgba[i + 3];
        // Adding 127 rounds to the nearest value instead of down: 200 at alpha 128 gives 25727 /
        // 255 = 100.
        for (size_t c = 0; c < 3; ++c)
            rgb[o + c] = static_cast<uint8_t>((rgba[i + c] * alpha + 127) / 255);
    }
    // NaN would pass through clamp unchanged and has no usable rounded value.
    if (!std::isfinite(quality))
        quality = 0;
    const int writerQuality = static_cast<int>(std::lround(std::clamp(quality, 0.0, 1.0) * 100));
    std::vector<uint8_t> bytes;
    // The writer delivers its output in pieces, so each piece goes on the end.
    const auto append = [](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<uint8_t>*>(context);
        const auto* first = static_cast<const uint8_t*>(data);
        out->insert(out->end(), first, first + size);
    };
    // stb takes a quality of 0 as a request for its default, so the lowest value passed is 1:
    // 0.004 rounds to 0 and is raised to 1.
    if (!stbi_write_jpg_to_func(append, &bytes, width, height, 3, rgb.data(), std::max(writerQuality, 1)))
        return {};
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
            // Empty text means success to the caller, so a failure that comes without a text is
            // given one.
            if (success)
                completion({});
            else
                completion(error.empty() ? std::string("the picture was not saved") : error);
        });
}

} // namespace ui
