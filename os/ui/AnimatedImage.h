#pragma once

#include "os/ui/Image.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ui {

// A picture that plays: frames of one size, each shown for its own time,
// played in order as many times as the loop count says. Made from GIF bytes.
// Immutable and shared (shared_ptr<const AnimatedImage>); callable from any
// thread, like Image.
class AnimatedImage {
public:
    struct Frame {
        std::shared_ptr<const Image> image;
        std::chrono::nanoseconds duration;
    };

    // Frames shown for less than this (GIFs often say 0 or 10 ms) are shown
    // for kShortFrameDuration instead, as other players of the format do, so
    // that such a picture neither races nor stands still.
    static constexpr std::chrono::milliseconds kShortestFrameDuration { 20 };
    static constexpr std::chrono::milliseconds kShortFrameDuration { 100 };

    // The animation in GIF bytes at the given scale; nullptr (with a log
    // line) when the bytes are no GIF, are broken or hold frames larger than
    // Image::kMaxDimension.
    static std::shared_ptr<const AnimatedImage> animatedImageWithGIFData(const std::vector<uint8_t>& bytes,
        double scale = 1);
    // The same from a GIF file; the scale is 2 or 3 when the name ends in
    // "@2x" or "@3x" before the extension.
    static std::shared_ptr<const AnimatedImage> animatedImageWithContentsOfFile(const std::string& path);
    // True when the bytes start like a GIF file.
    static bool isGIFData(const std::vector<uint8_t>& bytes);

    const std::vector<Frame>& frames() const { return m_frames; }
    // The first frame, to show where the picture does not play.
    const std::shared_ptr<const Image>& posterImage() const { return m_frames.front().image; }
    Size size() const { return posterImage()->size(); }
    // Times the frames play through; 0 plays them without end.
    uint64_t loopCount() const { return m_loopCount; }

    AnimatedImage(std::vector<Frame> frames, uint64_t loopCount);

private:
    std::vector<Frame> m_frames; // never empty
    uint64_t m_loopCount = 0;
};

} // namespace ui
