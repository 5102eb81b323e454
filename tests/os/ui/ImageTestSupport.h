#pragma once

#include "os/ui/Color.h"
#include "os/ui/Image.h"
#include "os/ui/Window.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui::test {

// Plain colours the image tests paint and look for.
inline const Color kRed { 1, 0, 0, 1 };
inline const Color kBlue { 0, 0, 1, 1 };
inline const Color kGreen { 0, 1, 0, 1 };

// A 1 × 1 GIF whose frames show red, blue, red, … for the given delays (in
// hundredths of a second), looping `loops` times (0: endless) or, without a
// count, carrying no loop extension at all.
inline std::vector<uint8_t> tinyGif(const std::vector<uint16_t>& delays, std::optional<uint16_t> loops)
{
    std::vector<uint8_t> gif { 'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0,
        0xff, 0x00, 0x00, // colour 0: red
        0x00, 0x00, 0xff }; // colour 1: blue
    if (loops) {
        const uint8_t extension[] = { 0x21, 0xff, 0x0b, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0',
            0x03, 0x01, static_cast<uint8_t>(*loops & 0xff), static_cast<uint8_t>(*loops >> 8), 0x00 };
        gif.insert(gif.end(), std::begin(extension), std::end(extension));
    }
    for (size_t i = 0; i < delays.size(); ++i) {
        const uint8_t control[] = { 0x21, 0xf9, 0x04, 0x00, static_cast<uint8_t>(delays[i] & 0xff),
            static_cast<uint8_t>(delays[i] >> 8), 0x00, 0x00 };
        const uint8_t descriptor[] = { 0x2c, 0, 0, 0, 0, 1, 0, 1, 0, 0x00 };
        // LZW with 2-bit codes: clear, the colour index, end.
        const uint8_t pixel = i % 2 == 0 ? 0x44 : 0x4c;
        const uint8_t data[] = { 0x02, 0x02, pixel, 0x01, 0x00 };
        gif.insert(gif.end(), std::begin(control), std::end(control));
        gif.insert(gif.end(), std::begin(descriptor), std::end(descriptor));
        gif.insert(gif.end(), std::begin(data), std::end(data));
    }
    gif.push_back(0x3b);
    return gif;
}

// The colour at pixel (x, y) of the window's PNG snapshot at scale 1, written
// to `path` and read back; clear when either step fails.
inline Color snapshotColorAt(Window& window, const std::string& path, int x, int y)
{
    if (!window.snapshotPNG(path, 1))
        return {};
    const std::shared_ptr<const Image> picture = Image::imageWithContentsOfFile(path);
    if (!picture || x >= picture->pixelWidth() || y >= picture->pixelHeight())
        return {};
    const uint8_t* pixel = picture->rgba().data() + (static_cast<size_t>(y) * picture->pixelWidth() + x) * 4;
    return { pixel[0] / 255.0, pixel[1] / 255.0, pixel[2] / 255.0, pixel[3] / 255.0 };
}

} // namespace ui::test
