#include "tools/standin-server/AdvertPictures.h"

#include <qrencode.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace standin {

namespace {

// Solid-colour PNG files, made once with a PNG encoder.
constexpr char kAdvertPicture[] =
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x01\x2c\x00\x00\x00\x96"
    "\x08\x02\x00\x00\x00\xeb\x39\x22\x85\x00\x00\x01\x4d\x49\x44\x41\x54\x78\xda\xed\xd3\x41\x09\x00"
    "\x00\x08\x04\xc1\xeb\x65\x68\xfb\xf9\x32\x85\xf8\x19\x98\x04\x0b\x9b\xe9\x02\x1e\x45\x02\x30\x21"
    "\x98\x10\x30\x21\x98\x10\x30\x21\x98\x10\x30\x21\x98\x10\x30\x21\x98\x10\x30\x21\x98\x10\x30\x21"
    "\x98\x10\x30\x21\x98\x10\x30\x21\x98\x10\x30\x21\x98\x10\x30\x21\x98\x10\x30\x21\x98\x10\x30\x21"
    "\x98\x10\x30\x21\x98\x10\x30\x21\x98\x10\x30\x21\x98\x10\x30\x21\x98\x10\x30\x21\x98\x10\x30\x21"
    "\x98\x10\x30\x21\x98\x10\x30\x21\x98\x10\x30\x21\x98\x10\x30\x21\x98\x10\x30\x21\x98\x10\x30\x21"
    "\x98\x10\x30\x21\x98\x10\x30\x21\x98\x10\x30\x21\x98\x10\x30\x21\x98\x10\x30\x21\x98\x10\x30\x21"
    "\x98\x10\x30\x21\x98\x10\x4c\xa8\x02\x98\x10\x4c\x08\x98\x10\x4c\x08\x98\x10\x4c\x08\x98\x10\x4c"
    "\x08\x98\x10\x4c\x08\x98\x10\x4c\x08\x98\x10\x4c\x08\x98\x10\x4c\x08\x98\x10\x4c\x08\x98\x10\x4c"
    "\x08\x98\x10\x4c\x08\x98\x10\x4c\x08\x98\x10\x4c\x08\x98\x10\x4c\x08\x98\x10\x4c\x08\x98\x10\x4c"
    "\x08\x98\x10\x4c\x08\x98\x10\x4c\x08\x98\x10\x4c\x08\x98\x10\x4c\x08\x98\x10\x4c\x08\x98\x10\x4c"
    "\x08\x98\x10\x4c\x08\x98\x10\x4c\x08\x98\x10\x4c\x08\x98\x10\x4c\x08\x98\x10\x4c\x08\x98\x10\x4c"
    "\x08\x98\x10\x4c\x08\x98\x10\x4c\x08\x98\x10\x4c\x08\x98\x10\x4c\x08\x26\x54\x01\x4c\x08\x26\x04"
    "\x4c\x08\x26\x04\x4c\x08\x26\x04\x4c\x08\x26\x04\x4c\x08\x26\x04\x4c\x08\x26\x04\x4c\x08\x26\x04"
    "\x4c\x08\x26\x04\x4c\x08\x26\x04\xae\x2c\x89\x0a\x69\x95\x8e\xa1\x4a\xc3\x00\x00\x00\x00\x49\x45"
    "\x4e\x44\xae\x42\x60\x82";
// The advert's close button: a white × on a dark round patch, so it reads on
// any picture; 40 pixels a side (20 points at twice the density).
constexpr int kCloseSide = 40;

void appendPictureBytes(void* context, void* data, int size)
{
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
}

std::string encodePng(int width, int height, const std::vector<uint8_t>& rgba)
{
    std::string png;
    if (!stbi_write_png_to_func(appendPictureBytes, &png, width, height, 4, rgba.data(), width * 4))
        return {};
    return png;
}

// How much of the pixel at (x, y) a shape covers whose signed distance from
// the pixel's centre is d (negative inside): a one-pixel soft edge.
double edgeCoverage(double d)
{
    return std::clamp(0.5 - d, 0.0, 1.0);
}

std::string drawCloseMark()
{
    std::vector<uint8_t> rgba(static_cast<size_t>(kCloseSide) * kCloseSide * 4, 0);
    const double middle = kCloseSide / 2.0;
    const double radius = middle - 1;
    const double arm = radius * 0.45;
    const double stroke = 1.6;
    for (int y = 0; y < kCloseSide; ++y) {
        for (int x = 0; x < kCloseSide; ++x) {
            const double px = x + 0.5 - middle;
            const double py = y + 0.5 - middle;
            const double patch = edgeCoverage(std::hypot(px, py) - radius);
            // Distance to the nearer diagonal, within the arms' reach.
            const double along = std::max(std::abs(px + py), std::abs(px - py)) / std::sqrt(2.0);
            const double across = std::min(std::abs(px - py), std::abs(px + py)) / std::sqrt(2.0);
            const double cross = along <= arm + stroke ? edgeCoverage(across - stroke) * edgeCoverage(along - arm) : 0;
            // White over black at 0.5, the two blended by the cross's cover.
            const double alpha = std::max(patch * 0.5, cross);
            const double white = alpha > 0 ? cross / alpha : 0;
            uint8_t* pixel = &rgba[(static_cast<size_t>(y) * kCloseSide + x) * 4];
            pixel[0] = pixel[1] = pixel[2] = static_cast<uint8_t>(std::lround(255 * white));
            pixel[3] = static_cast<uint8_t>(std::lround(255 * alpha));
        }
    }
    return encodePng(kCloseSide, kCloseSide, rgba);
}

} // namespace

std::optional<std::string> advertPicture(std::string_view name)
{
    if (name == "picture.png")
        return std::string(kAdvertPicture, sizeof kAdvertPicture - 1);
    if (name == "close.png") {
        static const std::string close = drawCloseMark();
        return close;
    }
    return std::nullopt;
}

std::string qrCodePicture(const std::string& text)
{
    // Medium error correction; the version grows with the text.
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString8bit(text.c_str(), 0, QR_ECLEVEL_M), &QRcode_free);
    if (!code || code->width <= 0)
        return {};
    // Four modules of white around the code, as readers expect, and four
    // pixels a module.
    constexpr int kQuiet = 4;
    constexpr int kModule = 4;
    const int modules = code->width + 2 * kQuiet;
    const int side = modules * kModule;
    std::vector<uint8_t> rgba(static_cast<size_t>(side) * side * 4, 255);
    for (int y = 0; y < code->width; ++y) {
        for (int x = 0; x < code->width; ++x) {
            // The low bit of each module says dark.
            if (!(code->data[y * code->width + x] & 1))
                continue;
            for (int dy = 0; dy < kModule; ++dy) {
                uint8_t* row = &rgba[(static_cast<size_t>((y + kQuiet) * kModule + dy) * side + (x + kQuiet) * kModule) * 4];
                for (int dx = 0; dx < kModule; ++dx)
                    std::fill_n(row + dx * 4, 3, uint8_t { 0 });
            }
        }
    }
    return encodePng(side, side, rgba);
}

} // namespace standin
