#pragma once

#include "os/media/Player.h"

#include <memory>
#include <optional>
#include <string>

namespace media {

// Questions asked of a video file as a whole, in the manner of the
// platform's asset and image generator: how long it lasts and what its first
// picture looks like. Callable from any thread; each call opens the file
// anew.

// The file's duration in seconds as its container states it (no decoding
// through), or nothing when the file is no media file FFmpeg reads. A file
// whose container gives no duration lasts 0.
[[nodiscard]] std::optional<double> videoDuration(const std::string& path);

struct VideoThumbnailResult {
    std::shared_ptr<VideoFrame> frame; // null when it failed
    std::string errorMessage;
};

// The picture shown at time 0, turned upright as the video stream's display
// matrix says and made smaller, keeping its shape, until it fits in maxWidth
// × maxHeight pixels (a smaller picture keeps its size). The pixels are in
// the decoder's layout (Cairo's ARGB32) with time 0. A file without a
// decodable picture, or limits below 1, fail with a message.
[[nodiscard]] VideoThumbnailResult videoThumbnail(const std::string& path, int maxWidth, int maxHeight);

} // namespace media
