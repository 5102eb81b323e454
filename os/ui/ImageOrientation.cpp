/*
 * Turns stored pictures upright in two separate steps. exifImageOrientation walks a JPEG's
 * segments to the Exif block and reduces its orientation number to one of four turns. The drawing
 * side takes such a turn: orientedImageSize gives the upright size, and imageDrawnUpright paints
 * the turned pixels onto a fresh surface and copies them out as a new image. Nothing is kept
 * between calls, and bytes that cannot be followed end as Up.
 */
#include "os/ui/ImageOrientation.h"

#include "os/ui/Image.h"
#include "os/ui/ImageDrawing.h"
#include "os/ui/Surface.h"

#include <algorithm>
#include <cmath>

namespace ui {

// Only a quarter turn swaps the sides: a stored 400 x 300 picture shows as 300 x 400 for Left or
// Right and keeps its size for Up and Down.
Size orientedImageSize(const Image& image, ImageOrientation orientation)
{
    const Size size = image.size();
    if (orientation == ImageOrientation::Left || orientation == ImageOrientation::Right)
        return { size.height, size.width };
    return size;
}

std::shared_ptr<const Image> imageDrawnUpright(const Image& image, ImageOrientation orientation, Size size)
{
    // Rounding comes before the range check, so a side of 0.4 becomes 0 and is refused, while 0.5
    // becomes 1 and is drawn.
    const long width = std::lround(size.width);
    const long height = std::lround(size.height);
    if (width < 1 || height < 1 || width > Image::kMaxDimension || height > Image::kMaxDimension)
        return nullptr;
    Surface surface(static_cast<int>(width), static_cast<int>(height));
    CairoPtr cr = surface.createContext();
    if (!cr)
        return nullptr;
    const double w = static_cast<double>(width);
    const double h = static_cast<double>(height);
    // Cairo's y axis points down, so a positive angle turns clockwise.
    Rect target { 0, 0, w, h };
    switch (orientation) {
    case ImageOrientation::Up:
        break;
    case ImageOrientation::Down:
        cairo_translate(cr.get(), w, h);
        cairo_rotate(cr.get(), M_PI);
        break;
    case ImageOrientation::Right:
        // The origin moves to the top right corner before the turn, so a stored point (x, y) lands
        // at (w - y, x), inside the surface. The target's sides are swapped because it is measured
        // along the turned axes.
        cairo_translate(cr.get(), w, 0);
        cairo_rotate(cr.get(), M_PI / 2);
        target = { 0, 0, h, w };
        break;
    case ImageOrientation::Left:
        // The mirror case of Right: a stored point (x, y) lands at (y, h - x), so the stored top
        // left corner ends at the bottom left.
        cairo_translate(cr.get(), 0, h);
        cairo_rotate(cr.get(), -M_PI / 2);
        target = { 0, 0, h, w };
        break;
    }
    drawImage(cr.get(), image, target, Color {});
    cr.reset();
    // Cairo's colour surfaces hold premultiplied alpha; the new image is given straight alpha
    // instead.
    RgbaBuffer pixels = surface.toRgba(AlphaFormat::Straight);
    return Image::imageWithPixels(pixels.width, pixels.height, std::move(pixels.bytes));
}

namespace {

// Reads a 16- or 32-bit number of the Exif block in its byte order; false
// past the block's end.
bool readExifNumber(const uint8_t* block, size_t size, size_t at, int bytes, bool bigEndian, uint32_t& value)
{
    // Testing at > size first keeps the unsigned subtraction from wrapping round for an offset
    // beyond the block.
    if (at > size || size - at < static_cast<size_t>(bytes))
        return false;
    value = 0;
    for (int i = 0; i < bytes; ++i) {
        // Bytes are taken from the most significant down, so little-endian numbers are read back
        // to front: 12 01 (hex) gives 0x0112.
        const uint32_t byte = block[at + (bigEndian ? i : bytes - 1 - i)];
        value = (value << 8) | byte;
    }
    return true;
}

ImageOrientation orientationOfExifBlock(const uint8_t* tiff, size_t size)
{
    if (size < 8 || !((tiff[0] == 'M' && tiff[1] == 'M') || (tiff[0] == 'I' && tiff[1] == 'I')))
        return ImageOrientation::Up;
    const bool bigEndian = tiff[0] == 'M';
    uint32_t directory = 0;
    uint32_t entries = 0;
    if (!readExifNumber(tiff, size, 4, 4, bigEndian, directory)
        || !readExifNumber(tiff, size, directory, 2, bigEndian, entries))
        return ImageOrientation::Up;
    for (uint32_t i = 0; i < entries; ++i) {
        // Entries are 12 bytes each, after the directory's 2-byte count: with the directory at 8,
        // entry 1 starts at 8 + 2 + 12 = 22.
        const size_t entry = static_cast<size_t>(directory) + 2 + static_cast<size_t>(i) * 12;
        uint32_t tag = 0;
        uint32_t value = 0;
        if (!readExifNumber(tiff, size, entry, 2, bigEndian, tag))
            break;
        if (tag != 0x0112)
            continue;
        // The value sits 8 bytes into the entry, after tag, type and count. A 16-bit value fills
        // the first two bytes of its field in either byte order.
        if (!readExifNumber(tiff, size, entry + 8, 2, bigEndian, value))
            break;
        switch (value) {
        case 3:
        case 4:
            return ImageOrientation::Down;
        case 5:
        case 8:
            return ImageOrientation::Left;
        case 6:
        case 7:
            return ImageOrientation::Right;
        default:
            return ImageOrientation::Up;
        }
    }
    return ImageOrientation::Up;
}

} // namespace

ImageOrientation exifImageOrientation(const std::vector<uint8_t>& bytes)
{
    if (bytes.size() < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8)
        return ImageOrientation::Up;
    // The segments before the picture's data: each a marker and a length
    // that counts itself; the Exif block is an APP1 segment.
    size_t at = 2;
    while (at + 4 <= bytes.size() && bytes[at] == 0xFF) {
        const uint8_t marker = bytes[at + 1];
        if (marker == 0xDA || marker == 0xD9)
            break;
        const size_t length = (static_cast<size_t>(bytes[at + 2]) << 8) | bytes[at + 3];
        // The length counts its own two bytes, so less than 2 is malformed. A segment running past
        // the end stops the walk, which keeps the body reads below within the data.
        if (length < 2 || at + 2 + length > bytes.size())
            break;
        const uint8_t* body = bytes.data() + at + 4;
        const size_t bodySize = length - 2;
        static constexpr uint8_t kExif[] = { 'E', 'x', 'i', 'f', 0, 0 };
        // Other data can also travel in APP1, so the Exif signature must match too; the first
        // block that does decides the result.
        if (marker == 0xE1 && bodySize > sizeof kExif && std::equal(kExif, kExif + sizeof kExif, body))
            return orientationOfExifBlock(body + sizeof kExif, bodySize - sizeof kExif);
        // Two marker bytes plus the length: a length of 16 moves on by 18.
        at += 2 + length;
    }
    return ImageOrientation::Up;
}

} // namespace ui
