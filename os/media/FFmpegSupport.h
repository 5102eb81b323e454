#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <memory>

#include <string>

namespace media {

// What the FFmpeg decoders (AudioDecoder, VideoDecoder) share: the release
// of the objects FFmpeg hands out, its error messages and the limits both
// hold sound to.

// The highest sample rate a decoder takes a sound at.
constexpr int kMaxSampleRate = 768000;

struct FormatDeleter {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct CodecDeleter {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct SwrDeleter {
    void operator()(SwrContext* context) const { swr_free(&context); }
};
struct PacketDeleter {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FrameDeleter {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct SwsDeleter {
    void operator()(SwsContext* context) const { sws_freeContext(context); }
};
using CodecPtr = std::unique_ptr<AVCodecContext, CodecDeleter>;

// FFmpeg's description of an error code.
std::string errorText(int code);

// How far a video stream's pictures are turned clockwise for display (0, 90,
// 180 or 270 degrees), from its display matrix; 0 without one.
int displayRotation(const AVStream* stream);

} // namespace media
