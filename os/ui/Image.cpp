/*
 * Turns files, encoded bytes, raw pixels or a plain colour into immutable images, and makes the
 * Cairo surface they are drawn from. Files that start with the PNG signature go through libpng and
 * other regular files through stb_image, while bytes in memory go through stb_image whatever their
 * format. Both decoders check the announced size before they allocate pixels, and both give packed
 * straight RGBA. A lookup by name only picks a path in the bundle and then reads it as a file.
 * Copies with another mode or other insets duplicate the pixels, and the surface is premultiplied
 * on first request and then kept in the image.
 */
#include "os/ui/Image.h"

#include "os/foundation/Bundle.h"
#include "os/foundation/FileIO.h"
#include "os/foundation/SystemLog.h"
#include "os/ui/Screen.h"

#include <png.h>
#include <stb/stb_image.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <utility>
#include <vector>

namespace ui {

namespace {

// Both sides must lie between 1 and kMaxDimension. This also bounds the pixel buffer at 16384 ×
// 16384 × 4 = 1,073,741,824 bytes, so the size products computed after this check cannot overflow.
bool validDimensions(long width, long height)
{
    return width > 0 && height > 0 && width <= Image::kMaxDimension && height <= Image::kMaxDimension;
}

// The picture in encoded bytes of any format the decoder set reads (PNG,
// JPEG, GIF's first frame, BMP…); `what` names the source in log lines.
std::shared_ptr<const Image> decodeEncoded(const std::vector<uint8_t>& bytes, double scale, const std::string& what)
{
    // stb_image takes the length as an int; both callers refuse more than INT32_MAX bytes first,
    // so the cast keeps the value.
    const int size = static_cast<int>(bytes.size());
    int width = 0, height = 0, channels = 0;
    // The size is read first, so that a header announcing a huge picture is
    // refused before anything is allocated for it.
    if (!stbi_info_from_memory(bytes.data(), size, &width, &height, &channels)) {
        foundation::systemLog("Image: cannot read " + what + ": " + stbi_failure_reason());
        return nullptr;
    }
    if (!validDimensions(width, height)) {
        foundation::systemLog("Image: the picture in " + what + " is larger than the image size limit");
        return nullptr;
    }
    // The last argument asks for four channels whatever the file holds, so a JPEG comes out with
    // alpha 255. The file's own count still lands in channels, so it must not be used to size the
    // buffer.
    stbi_uc* pixels = stbi_load_from_memory(bytes.data(), size, &width, &height, &channels, 4);
    if (!pixels) {
        foundation::systemLog("Image: cannot decode " + what + ": " + stbi_failure_reason());
        return nullptr;
    }
    std::vector<uint8_t> rgba(pixels, pixels + static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    stbi_image_free(pixels);
    return std::make_shared<const Image>(width, height, std::move(rgba), scale);
}

// Whether the file starts with the PNG signature; false when it cannot be
// read.
bool startsAsPng(const std::string& path)
{
    static constexpr unsigned char kSignature[8] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    std::ifstream in(path, std::ios::binary);
    char head[sizeof kSignature] = {};
    // A file shorter than eight bytes fails the read and so counts as not PNG.
    return in.read(head, sizeof head) && std::memcmp(head, kSignature, sizeof kSignature) == 0;
}

} // namespace

double Image::scaleForFileName(const std::string& path)
{
    const std::string stem = std::filesystem::path(path).stem().string();
    if (stem.ends_with("@3x"))
        return 3;
    if (stem.ends_with("@2x"))
        return 2;
    return 1;
}

// Nothing is checked here, which is what lets a 0 × 0 image exist; the factory functions test
// sizes and scale before they come here.
Image::Image(int width, int height, std::vector<uint8_t> rgba, double scale, ImageRenderingMode mode)
    : m_width(width)
    , m_height(height)
    , m_scale(scale)
    , m_rgba(std::move(rgba))
    , m_renderingMode(mode)
{
}

std::shared_ptr<const Image> Image::imageWithRenderingMode(ImageRenderingMode mode) const
{
    // Made non-const so that the insets, which the constructor does not take, can be set before
    // the copy is handed out. The cached surface is not carried over; the copy makes its own when
    // drawn.
    auto copy = std::make_shared<Image>(m_width, m_height, m_rgba, m_scale, mode);
    copy->m_capInsets = m_capInsets;
    return copy;
}

std::shared_ptr<const Image> Image::resizableImageWithCapInsets(const EdgeInsets& capInsets) const
{
    const auto cap = [](double value) { return std::isfinite(value) && value > 0 ? value : 0.0; };
    auto copy = std::make_shared<Image>(m_width, m_height, m_rgba, m_scale, m_renderingMode);
    copy->m_capInsets = { cap(capInsets.top), cap(capInsets.left), cap(capInsets.bottom), cap(capInsets.right) };
    return copy;
}

std::shared_ptr<const Image> Image::imageWithPixels(int width, int height, std::vector<uint8_t> rgba, double scale)
{
    // Written as !(scale > 0) so that NaN is refused too. The byte count must match exactly: 2 × 3
    // pixels need 24 bytes.
    if (!validDimensions(width, height) || !(scale > 0) || !std::isfinite(scale)
        || rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4)
        return nullptr;
    return std::make_shared<const Image>(width, height, std::move(rgba), scale);
}

std::shared_ptr<const Image> Image::imageWithData(const std::vector<uint8_t>& bytes, double scale)
{
    if (bytes.empty() || bytes.size() > static_cast<size_t>(INT32_MAX) || !(scale > 0) || !std::isfinite(scale)) {
        foundation::systemLog("Image: no image in " + std::to_string(bytes.size()) + " bytes");
        return nullptr;
    }
    return decodeEncoded(bytes, scale, "the bytes");
}

std::shared_ptr<const Image> Image::imageWithColor(const Color& color, Size size, double scale)
{
    // The upper limit is tested on the doubles, because converting a value too large for int is
    // undefined. A size of zero passes here and is refused by validDimensions below.
    if (!(scale > 0) || !std::isfinite(scale) || !std::isfinite(size.width) || !std::isfinite(size.height)
        || size.width * scale > kMaxDimension || size.height * scale > kMaxDimension)
        return nullptr;
    // A size of 10.25 points at scale 2 is 20.5 pixels and becomes 21, so the image then reports
    // 10.5 points.
    const int width = static_cast<int>(std::ceil(size.width * scale));
    const int height = static_cast<int>(std::ceil(size.height * scale));
    if (!validDimensions(width, height))
        return nullptr;
    // Components outside 0 to 1 are clamped before rounding, so they cannot wrap in the byte; 0.5
    // gives 127.5 and rounds to 128.
    const auto channel = [](double value) { return static_cast<uint8_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255)); };
    const uint8_t pixel[4] = { channel(color.red), channel(color.green), channel(color.blue), channel(color.alpha) };
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    for (size_t i = 0; i < rgba.size(); i += 4)
        std::memcpy(&rgba[i], pixel, 4);
    return std::make_shared<const Image>(width, height, std::move(rgba), scale);
}

std::shared_ptr<const Image> Image::imageWithContentsOfFile(const std::string& path)
{
    // Any format the bytes in memory may hold is read from a file too: the
    // photos the app sends and keeps are JPEG, and a picture from a server
    // is whatever it sent. PNG files keep libpng's reading, which honours
    // their colour chunks.
    std::error_code error;
    // A path that is no regular file also goes on to libpng, whose failure logs the reason and
    // returns nullptr.
    if (std::filesystem::is_regular_file(path, error) && !startsAsPng(path)) {
        foundation::FileError readError;
        const std::optional<std::string> contents = foundation::readFileContents(path, readError);
        if (!contents || contents->empty() || contents->size() > static_cast<size_t>(INT32_MAX)) {
            foundation::systemLog("Image: cannot read " + path + ": " + (contents ? "no image in the file" : readError.message));
            return nullptr;
        }
        return decodeEncoded(std::vector<uint8_t>(contents->begin(), contents->end()), scaleForFileName(path), path);
    }
    png_image png;
    // libpng's simplified reading needs the struct zeroed and its version set before the first
    // call.
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        foundation::systemLog("Image: cannot read " + path + ": " + png.message);
        return nullptr;
    }
    if (!validDimensions(png.width, png.height)) {
        // The header read leaves libpng holding memory that the final read would release; leaving
        // before that read means freeing it here.
        png_image_free(&png);
        foundation::systemLog("Image: " + path + " is larger than the image size limit");
        return nullptr;
    }
    // Set after the header read, which fills in the file's own format, and before PNG_IMAGE_SIZE,
    // which computes the buffer from this field.
    png.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(png));
    // The null background is allowed because alpha is kept, and a row stride of 0 means packed
    // rows, as Image stores them.
    if (!png_image_finish_read(&png, nullptr, rgba.data(), 0, nullptr)) {
        foundation::systemLog("Image: cannot decode " + path + ": " + png.message);
        png_image_free(&png);
        return nullptr;
    }
    return std::make_shared<const Image>(static_cast<int>(png.width), static_cast<int>(png.height),
        std::move(rgba), scaleForFileName(path));
}

std::shared_ptr<const Image> Image::imageNamed(const std::string& name, const foundation::Bundle* bundle)
{
    if (name.empty())
        return nullptr;
    if (!bundle)
        bundle = &foundation::Bundle::mainBundle();
    std::string base = name;
    // The extension is passed separately to the bundle, so it must not stay in the base name.
    if (base.ends_with(".png"))
        base.resize(base.size() - 4);
    // The variant made for the screen first, then the plain one, then any.
    std::vector<std::string> candidates;
    const long screenScale = std::lround(Screen::mainScreen().scale());
    if (screenScale >= 2)
        candidates.push_back(base + "@" + std::to_string(screenScale) + "x");
    // For "star" on a screen of scale 2 the order is star@2x, star, star@3x; at scale 1 it is
    // star, star@2x, star@3x. The search keeps the screen's variant from being listed twice.
    for (const std::string& candidate : {base, base + "@2x", base + "@3x"}) {
        if (std::find(candidates.begin(), candidates.end(), candidate) == candidates.end())
            candidates.push_back(candidate);
    }
    for (const std::string& candidate : candidates) {
        // The first path found decides: if that file cannot be decoded the result is nullptr, and
        // later candidates are not tried.
        if (std::optional<std::string> path = bundle->pathForResource(candidate, "png"))
            return imageWithContentsOfFile(*path);
    }
    return nullptr;
}

// Fills the mutable m_surface without a lock, which is why it is bound to one thread although the
// rest of the image never changes.
cairo_surface_t* Image::cairoSurface() const
{
    if (m_surface)
        return m_surface.get();
    m_surface.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, m_width, m_height));
    // Cairo requires a flush before its pixels are touched directly and mark_dirty afterwards, or
    // it may go on using stale contents.
    cairo_surface_flush(m_surface.get());
    unsigned char* data = cairo_image_surface_get_data(m_surface.get());
    // Cairo chooses the row length and may pad it, so target rows step by stride while source rows
    // are packed at width × 4.
    const int stride = cairo_image_surface_get_stride(m_surface.get());
    for (int y = 0; y < m_height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
        const uint8_t* source = m_rgba.data() + static_cast<size_t>(y) * m_width * 4;
        for (int x = 0; x < m_width; ++x, source += 4) {
            const uint32_t alpha = source[3];
            // ARGB32 holds colours already multiplied by alpha. Adding 127 rounds to the nearest
            // value: 200 at alpha 128 gives (25600 + 127) / 255 = 100, and 255 at alpha 255 stays
            // 255.
            auto premultiply = [alpha](uint32_t value) { return (value * alpha + 127) / 255; };
            row[x] = alpha << 24 | premultiply(source[0]) << 16 | premultiply(source[1]) << 8 | premultiply(source[2]);
        }
    }
    cairo_surface_mark_dirty(m_surface.get());
    return m_surface.get();
}

} // namespace ui
