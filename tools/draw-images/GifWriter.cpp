/*
 * Turns RGBA frames into the bytes of one looping GIF, optionally saves them, and converts Cairo
 * surfaces into such frames. The encoder checks the size and each frame first, writes the header,
 * palette and loop block once, then for each frame maps pixels to palette indices, compresses them
 * and cuts the result into blocks. Nothing carries over between frames, since each gets its own
 * code table and bit buffer. An empty result means refused input, and the file writer relies on
 * that to stop before it opens the path.
 */
#include "GifWriter.h"

#include <cairo.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <unordered_map>

namespace {

constexpr int kLevels = 6;
// Colour indices end at 5 * 36 + 5 * 6 + 5 = 215, so 255 can't collide with one.
constexpr uint8_t kTransparentIndex = 255;
constexpr int kMinimumCodeSize = 8;

// The palette index of a pixel: the nearest of the 6 × 6 × 6 colours, or the
// transparent index.
uint8_t gifPaletteIndex(const uint8_t* pixel)
{
    if (pixel[3] < 128)
        return kTransparentIndex;
    // Adding 127 rounds to the nearest level: 25 gives 0, 26 gives 1, 128 gives 3. Opaque (255,
    // 128, 0) thus becomes 5 * 36 + 3 * 6 + 0 = 198, which the palette shows as (255, 153, 0).
    auto level = [](uint8_t value) { return (value * (kLevels - 1) + 127) / 255; };
    return static_cast<uint8_t>(level(pixel[0]) * kLevels * kLevels + level(pixel[1]) * kLevels + level(pixel[2]));
}

// Low byte first, as GIF stores its 16-bit fields: 320 becomes 0x40, 0x01. Higher bits are
// dropped, so callers must keep values within 0 to 65535.
void gifAppendWord(std::vector<uint8_t>& out, int value)
{
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

// Packs variable-width codes least significant bit first, as GIF's LZW
// stream wants them.
class GifBitPacker {
public:
    void write(int code, int width)
    {
        // Fewer than 8 bits are left over from earlier calls, so a 12-bit code makes 19 at most
        // and fits. Code 256 in 9 bits emits 0x00 and leaves a single 1 bit, which becomes the
        // lowest bit of the next byte.
        m_buffer |= static_cast<uint32_t>(code) << m_bits;
        m_bits += width;
        while (m_bits >= 8) {
            m_bytes.push_back(static_cast<uint8_t>(m_buffer & 0xFF));
            m_buffer >>= 8;
            m_bits -= 8;
        }
    }
    std::vector<uint8_t> finish()
    {
        // The last partial byte goes out with its unused high bits zero.
        if (m_bits > 0)
            m_bytes.push_back(static_cast<uint8_t>(m_buffer & 0xFF));
        m_buffer = 0;
        m_bits = 0;
        return std::move(m_bytes);
    }

private:
    std::vector<uint8_t> m_bytes;
    uint32_t m_buffer = 0;
    int m_bits = 0;
};

// The LZW stream of the indices: a clear code first, a new table whenever
// the codes would pass 12 bits, the end code last.
std::vector<uint8_t> gifCompress(const std::vector<uint8_t>& indices)
{
    const int clearCode = 1 << kMinimumCodeSize;
    const int endCode = clearCode + 1;
    GifBitPacker packer;
    std::unordered_map<uint32_t, int> table;
    int nextCode = endCode + 1;
    int width = kMinimumCodeSize + 1;
    packer.write(clearCode, width);
    // The code of the run matched so far but not yet written; -1 until the first index arrives.
    // Indices 7, 7, 7, 7 come out as 256, 7, 258, 7, 257.
    int prefix = -1;
    for (uint8_t index : indices) {
        if (prefix < 0) {
            prefix = index;
            continue;
        }
        // A prefix stays below 4096, so prefix and index share 20 bits without two pairs meeting
        // on one key.
        const uint32_t key = (static_cast<uint32_t>(prefix) << 8) | index;
        if (const auto found = table.find(key); found != table.end()) {
            prefix = found->second;
            continue;
        }
        packer.write(prefix, width);
        if (nextCode < 4096) {
            table.emplace(key, nextCode);
            // A decoder adds each entry one code later than this table does, so the width grows
            // only once code 512 itself is assigned, not 511. Growing a step earlier would
            // misalign every later code.
            if (nextCode == (1 << width) && width < 12)
                ++width;
            ++nextCode;
        } else {
            packer.write(clearCode, width);
            table.clear();
            nextCode = endCode + 1;
            width = kMinimumCodeSize + 1;
        }
        // The index that broke the match wasn't part of the written code, so it starts the next
        // run.
        prefix = index;
    }
    if (prefix >= 0)
        packer.write(prefix, width);
    packer.write(endCode, width);
    return packer.finish();
}

} // namespace

std::vector<uint8_t> encodeGif(int width, int height, const std::vector<GifFrame>& frames)
{
    // The file holds width and height in 16 bits each.
    if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF || frames.empty())
        return {};
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    for (const GifFrame& frame : frames) {
        if (frame.rgba.size() != pixels * 4)
            return {};
    }
    std::vector<uint8_t> out { 'G', 'I', 'F', '8', '9', 'a' };
    gifAppendWord(out, width);
    gifAppendWord(out, height);
    out.push_back(0xF7); // a global table of 256 colours, 8 bits a primary
    out.push_back(kTransparentIndex);
    out.push_back(0);
    // The header promises 256 entries, so the 40 after the colours are filled with zeros to keep
    // what follows in place.
    for (int index = 0; index < 256; ++index) {
        const int r = index / (kLevels * kLevels), g = index / kLevels % kLevels, b = index % kLevels;
        const bool used = index < kLevels * kLevels * kLevels;
        for (int level : { r, g, b })
            out.push_back(used ? static_cast<uint8_t>(level * 255 / (kLevels - 1)) : 0);
    }
    // Loop without end.
    const uint8_t loop[] = { 0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 0x03, 0x01, 0, 0, 0 };
    out.insert(out.end(), std::begin(loop), std::end(loop));

    for (const GifFrame& frame : frames) {
        // Graphic control: restore to the background after the frame, with
        // the transparent index.
        out.insert(out.end(), { 0x21, 0xF9, 0x04, 0x09 });
        gifAppendWord(out, frame.delayCentiseconds);
        out.push_back(kTransparentIndex);
        out.push_back(0);
        // The image covers the whole canvas from (0, 0) and has no palette of its own.
        out.push_back(0x2C);
        gifAppendWord(out, 0);
        gifAppendWord(out, 0);
        gifAppendWord(out, width);
        gifAppendWord(out, height);
        out.push_back(0);
        std::vector<uint8_t> indices(pixels);
        for (size_t i = 0; i < pixels; ++i)
            indices[i] = gifPaletteIndex(&frame.rgba[i * 4]);
        out.push_back(kMinimumCodeSize);
        const std::vector<uint8_t> data = gifCompress(indices);
        // Image data travels in blocks of up to 255 bytes, each led by its length, and a zero
        // length ends them: 600 bytes become 255, 255 and 90.
        for (size_t at = 0; at < data.size(); at += 255) {
            const size_t length = std::min<size_t>(255, data.size() - at);
            out.push_back(static_cast<uint8_t>(length));
            out.insert(out.end(), data.begin() + static_cast<long>(at), data.begin() + static_cast<long>(at + length));
        }
        out.push_back(0);
    }
    out.push_back(0x3B);
    return out;
}

bool writeGifFile(const std::string& path, int width, int height, const std::vector<GifFrame>& frames)
{
    const std::vector<uint8_t> bytes = encodeGif(width, height, frames);
    if (bytes.empty())
        return false;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Closing comes first in the condition so that it happens even after a short write; it can
    // also report a failure to flush buffered bytes.
    return std::fclose(file) == 0 && written;
}

// Cairo's premultiplied native-endian ARGB as straight RGBA bytes.
std::vector<uint8_t> gifRgbaOfSurface(cairo_surface_t* surface)
{
    // Pending drawing must reach the pixel memory before it is read directly.
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        // Rows are found by stride, which may exceed width * 4. Reading whole 32-bit values keeps
        // the shifts below right on either byte order.
        const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
        for (int x = 0; x < width; ++x) {
            const uint32_t pixel = row[x];
            const uint32_t alpha = pixel >> 24;
            uint8_t* out = &rgba[(static_cast<size_t>(y) * width + x) * 4];
            for (int channel = 0; channel < 3; ++channel) {
                const uint32_t value = (pixel >> (16 - 8 * channel)) & 0xFF;
                // Undoes the premultiplication: red 64 at alpha 128 becomes 127. Zero alpha would
                // divide by zero, so it gives black, and the cap holds a channel larger than its
                // alpha to one byte.
                out[channel] = static_cast<uint8_t>(alpha ? std::min<uint32_t>(255, value * 255 / alpha) : 0);
            }
            out[3] = static_cast<uint8_t>(alpha);
        }
    }
    return rgba;
}
