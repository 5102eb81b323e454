/*
 * Turns GIF bytes, given directly or read from a file, into an immutable list of timed frames with
 * a loop count. The file route only reads the contents and takes the scale from the name, then
 * joins the byte route. That route checks signature and dimensions before decoding, copies each
 * decoded frame into an Image of its own and finds the loop count by searching the raw bytes. Each
 * failure there gives nullptr instead of a partial animation.
 */
#include "os/ui/AnimatedImage.h"

#include "os/foundation/FileIO.h"
#include "os/foundation/SystemLog.h"

#include <stb/stb_image.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

namespace ui {

namespace {

struct StbFree {
    void operator()(void* pointer) const { stbi_image_free(pointer); }
};

// The loop count of the application extension that GIF players agree on
// ("NETSCAPE2.0", sub-block 1: a little-endian count, 0 for endless). A GIF
// without it plays once.
uint64_t gifLoopCount(const std::vector<uint8_t>& bytes)
{
    // The length is explicit: 3 introducer bytes, 11 of name and 2 of sub-block header make 16.
    static constexpr std::string_view kMarker("\x21\xff\x0bNETSCAPE2.0\x03\x01", 16);
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const size_t at = text.find(kMarker);
    // The two count bytes must lie inside the data too, so a file cut off right after the marker
    // plays once.
    if (at == std::string_view::npos || at + kMarker.size() + 2 > text.size())
        return 1;
    // Low byte first: 0x05 0x01 gives 5 + 256 = 261.
    return static_cast<uint64_t>(bytes[at + kMarker.size()] | bytes[at + kMarker.size() + 1] << 8);
}

std::chrono::nanoseconds frameDuration(int delayMilliseconds)
{
    const std::chrono::milliseconds delay(std::max(delayMilliseconds, 0));
    // A delay of 19 ms becomes 100 ms, while 20 ms stays as it is; negative delays count as 0 and
    // so also become 100 ms.
    return delay < AnimatedImage::kShortestFrameDuration ? AnimatedImage::kShortFrameDuration : delay;
}

} // namespace

// The list must hold at least one frame, because posterImage() and size() read the first without
// checking.
AnimatedImage::AnimatedImage(std::vector<Frame> frames, uint64_t loopCount)
    : m_frames(std::move(frames))
    , m_loopCount(loopCount)
{
}

bool AnimatedImage::isGIFData(const std::vector<uint8_t>& bytes)
{
    return bytes.size() >= 6 && (std::memcmp(bytes.data(), "GIF87a", 6) == 0 || std::memcmp(bytes.data(), "GIF89a", 6) == 0);
}

std::shared_ptr<const AnimatedImage> AnimatedImage::animatedImageWithGIFData(const std::vector<uint8_t>& bytes,
    double scale)
{
    // The decoder takes its length as an int, hence the INT_MAX limit. Writing !(scale > 0) also
    // refuses NaN.
    if (!isGIFData(bytes) || bytes.size() > static_cast<size_t>(INT_MAX) || !(scale > 0)) {
        foundation::systemLog("AnimatedImage: no GIF in " + std::to_string(bytes.size()) + " bytes");
        return nullptr;
    }
    const int size = static_cast<int>(bytes.size());
    int width = 0, height = 0, channels = 0, count = 0;
    // The size is read first, so that a header announcing a huge picture is
    // refused before anything is allocated for its frames.
    if (!stbi_info_from_memory(bytes.data(), size, &width, &height, &channels) || width <= 0 || height <= 0
        || width > Image::kMaxDimension || height > Image::kMaxDimension) {
        foundation::systemLog("AnimatedImage: the GIF is unreadable or larger than the image size limit");
        return nullptr;
    }
    int* rawDelays = nullptr;
    std::unique_ptr<stbi_uc, StbFree> pixels(stbi_load_gif_from_memory(bytes.data(), size, &rawDelays, &width,
        &height, &count, &channels, 4));
    // Takes ownership only after the decode call has set rawDelays, so the array is freed on every
    // return below.
    std::unique_ptr<int, StbFree> delays(rawDelays);
    if (!pixels || count <= 0) {
        foundation::systemLog(std::string("AnimatedImage: cannot decode the GIF: ") + stbi_failure_reason());
        return nullptr;
    }
    // Frames lie back to back at 4 bytes a pixel: at 10 by 5 each takes 200 bytes, and frame 2
    // starts at byte 400. Widening before multiplying keeps the product out of int range limits.
    const size_t frameBytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    std::vector<Frame> frames;
    frames.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const stbi_uc* start = pixels.get() + frameBytes * static_cast<size_t>(i);
        auto image = Image::imageWithPixels(width, height, std::vector<uint8_t>(start, start + frameBytes), scale);
        if (!image)
            return nullptr;
        // Without a delay array each frame counts as 0 ms and gets the 100 ms substitute.
        frames.push_back({ std::move(image), frameDuration(delays ? delays.get()[i] : 0) });
    }
    return std::make_shared<const AnimatedImage>(std::move(frames), gifLoopCount(bytes));
}

std::shared_ptr<const AnimatedImage> AnimatedImage::animatedImageWithContentsOfFile(const std::string& path)
{
    foundation::FileError error;
    const std::optional<std::string> contents = foundation::readFileContents(path, error);
    if (!contents) {
        foundation::systemLog("AnimatedImage: cannot read " + path + ": " + error.message);
        return nullptr;
    }
    return animatedImageWithGIFData(std::vector<uint8_t>(contents->begin(), contents->end()), Image::scaleForFileName(path));
}

} // namespace ui
