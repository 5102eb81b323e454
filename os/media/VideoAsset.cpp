/*
 * Reads a video file's length, or makes a still of its first picture within a size limit, without
 * a player. Each call opens its own decoder, works on the calling thread and keeps nothing
 * afterwards. For a still, the picture is decoded, turned upright and only then shrunk, because
 * the limits apply to the upright width and height.
 */
#include "os/media/VideoAsset.h"

#include "os/media/FFmpegSupport.h"
#include "os/media/VideoDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace media {
namespace {

// The picture turned clockwise by a quarter-turn multiple.
std::shared_ptr<VideoFrame> rotated(const VideoFrame& source, int rotation)
{
    // Copies even when nothing is to be turned, so the caller can change the result without
    // touching the decoder's picture.
    if (rotation == 0)
        return std::make_shared<VideoFrame>(source);
    const bool quarter = rotation == 90 || rotation == 270;
    auto result = std::make_shared<VideoFrame>();
    result->width = quarter ? source.height : source.width;
    result->height = quarter ? source.width : source.height;
    result->stride = result->width * 4;
    result->time = source.time;
    result->pixels.resize(static_cast<size_t>(result->stride) * result->height);
    for (int y = 0; y < source.height; ++y) {
        for (int x = 0; x < source.width; ++x) {
            // For a 3 x 2 source turned by 90, the top left pixel (0, 0) lands at (1, 0), the top
            // right of the 2 x 3 result; turned by 270 it lands at (0, 2), the bottom left.
            int toX = x, toY = y;
            if (rotation == 90)
                toX = source.height - 1 - y, toY = x;
            else if (rotation == 180)
                toX = source.width - 1 - x, toY = source.height - 1 - y;
            else if (rotation == 270)
                toX = y, toY = source.width - 1 - x;
            std::memcpy(&result->pixels[static_cast<size_t>(toY) * result->stride + static_cast<size_t>(toX) * 4],
                &source.pixels[static_cast<size_t>(y) * source.stride + static_cast<size_t>(x) * 4], 4);
        }
    }
    return result;
}

// The picture scaled to width × height with area averaging.
std::shared_ptr<VideoFrame> scaled(const VideoFrame& source, int width, int height)
{
    std::unique_ptr<SwsContext, SwsDeleter> context(sws_getContext(source.width, source.height, AV_PIX_FMT_RGB32,
        width, height, AV_PIX_FMT_RGB32, SWS_AREA, nullptr, nullptr, nullptr));
    if (!context)
        return nullptr;
    auto result = std::make_shared<VideoFrame>();
    result->width = width;
    result->height = height;
    result->stride = width * 4;
    result->time = source.time;
    result->pixels.resize(static_cast<size_t>(result->stride) * height);
    const uint8_t* sourcePlanes[] = { source.pixels.data() };
    const int sourceStrides[] = { source.stride };
    uint8_t* targetPlanes[] = { result->pixels.data() };
    const int targetStrides[] = { result->stride };
    const int rows = sws_scale(context.get(), sourcePlanes, sourceStrides, 0, source.height, targetPlanes, targetStrides);
    // sws_scale returns the number of rows written, so a short or negative count is treated as
    // failure.
    return rows == height ? result : nullptr;
}

} // namespace

std::optional<double> videoDuration(const std::string& path)
{
    VideoDecoderResult opened = VideoDecoder::open(path);
    if (!opened.decoder)
        return std::nullopt;
    return opened.decoder->info().duration;
}

VideoThumbnailResult videoThumbnail(const std::string& path, int maxWidth, int maxHeight)
{
    // Also keeps the clamps below valid, whose upper bound must not be less than 1.
    if (maxWidth < 1 || maxHeight < 1)
        return { nullptr, "The largest size of a thumbnail must be at least one pixel." };
    VideoDecoderResult opened = VideoDecoder::open(path);
    if (!opened.decoder)
        return { nullptr, opened.errorMessage };
    VideoDecoder& decoder = *opened.decoder;
    if (!decoder.info().hasVideo)
        return { nullptr, "The file has no pictures." };
    decoder.setDecodesAudio(false);
    std::shared_ptr<VideoFrame> picture;
    AudioChunk sound;
    for (;;) {
        // Steps that bring no picture go round again; the loop ends at the first picture, the end
        // of the file or an error.
        const VideoDecoder::Step step = decoder.decodeNext(picture, sound);
        if (step == VideoDecoder::Step::Video && picture)
            break;
        if (step == VideoDecoder::Step::End)
            return { nullptr, "The file has no pictures." };
        if (step == VideoDecoder::Step::Error)
            return { nullptr, decoder.errorMessage() };
    }
    std::shared_ptr<VideoFrame> upright = rotated(*picture, decoder.info().rotation);
    // The still carries time 0 whatever the picture's own timestamp; scaled copies this value on.
    upright->time = 0;
    // The smallest ratio fits both limits and keeps the proportions, and the 1.0 prevents
    // enlarging: 1920 x 1080 within 320 x 320 gives 1/6, so 320 x 180.
    const double ratio = std::min({ 1.0, static_cast<double>(maxWidth) / upright->width,
        static_cast<double>(maxHeight) / upright->height });
    if (ratio >= 1)
        return { upright, {} };
    // Rounding can reach 0 on a very thin picture: 4000 x 10 within 100 x 100 has ratio 0.025 and
    // a height of 0.25, which is raised to 1.
    const int width = std::clamp(static_cast<int>(std::lround(upright->width * ratio)), 1, maxWidth);
    const int height = std::clamp(static_cast<int>(std::lround(upright->height * ratio)), 1, maxHeight);
    std::shared_ptr<VideoFrame> result = scaled(*upright, width, height);
    if (!result)
        return { nullptr, "The picture cannot be scaled." };
    return { result, {} };
}

} // namespace media
