#pragma once

// Video files made by the tests themselves with FFmpeg's encoder libraries,
// so no binary fixture is kept in the tree: a few frames of one solid colour
// each (the colour changes per frame) with a 440 Hz tone beside them.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
}

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace testsupport {

struct TestVideoOptions {
    int width = 64;
    int height = 48;
    int framesPerSecond = 10;
    int frameCount = 5;
    // Encoder and container names as FFmpeg knows them: "mpeg4" or "mjpeg"
    // video; "matroska", "avi" or "mov".
    std::string videoCodec = "mpeg4";
    std::string container = "matroska";
    bool withAudio = true;
    int sampleRate = 44100;
    int channels = 2;
    // Left half in the frame's colour, right half in the next frame's, so a
    // turned picture shows which way it was turned.
    bool twoTone = false;
    // Clockwise degrees the pictures are turned for display, written as the
    // stream's display matrix (containers that keep one: "mov", "mp4").
    int rotation = 0;
    // Encoder options as FFmpeg names them (for libx264, say).
    std::string encoderOptions;
};

struct TestColor {
    int red = 0;
    int green = 0;
    int blue = 0;
};

// The colour of every pixel of frame `index` (cycling through eight colours
// that stay well apart after 4:2:0 chroma coding).
inline TestColor testVideoColor(int index)
{
    static const TestColor colors[] = {
        { 220, 40, 40 }, { 40, 200, 60 }, { 50, 60, 220 }, { 230, 220, 50 },
        { 40, 210, 220 }, { 210, 50, 200 }, { 235, 235, 235 }, { 110, 110, 110 },
    };
    return colors[static_cast<size_t>(index) % (sizeof colors / sizeof colors[0])];
}

// The tone: 440 Hz at about half of full scale, the same on every channel.
inline int16_t testToneSample(int64_t frame, int sampleRate)
{
    return static_cast<int16_t>(std::lround(16000 * std::sin(2 * M_PI * 440 * static_cast<double>(frame) / sampleRate)));
}

namespace detail {

// Fills a planar 4:2:0 picture with one colour, BT.601 studio range, or full
// range for the JPEG pixel format.
inline void fillSolid(AVFrame* frame, TestColor c, bool fullRange, int fromColumn = 0)
{
    double y = 0, cb = 0, cr = 0;
    if (fullRange) {
        y = 0.299 * c.red + 0.587 * c.green + 0.114 * c.blue;
        cb = 128 - 0.168736 * c.red - 0.331264 * c.green + 0.5 * c.blue;
        cr = 128 + 0.5 * c.red - 0.418688 * c.green - 0.081312 * c.blue;
    } else {
        y = 16 + (65.738 * c.red + 129.057 * c.green + 25.064 * c.blue) / 256;
        cb = 128 + (-37.945 * c.red - 74.494 * c.green + 112.439 * c.blue) / 256;
        cr = 128 + (112.439 * c.red - 94.154 * c.green - 18.285 * c.blue) / 256;
    }
    const auto clamp8 = [](double v) { return static_cast<uint8_t>(std::clamp<long>(std::lround(v), 0, 255)); };
    const int chromaFrom = fromColumn / 2;
    for (int row = 0; row < frame->height; ++row)
        std::fill_n(frame->data[0] + row * frame->linesize[0] + fromColumn, frame->width - fromColumn, clamp8(y));
    for (int row = 0; row < (frame->height + 1) / 2; ++row) {
        std::fill_n(frame->data[1] + row * frame->linesize[1] + chromaFrom, (frame->width + 1) / 2 - chromaFrom, clamp8(cb));
        std::fill_n(frame->data[2] + row * frame->linesize[2] + chromaFrom, (frame->width + 1) / 2 - chromaFrom, clamp8(cr));
    }
}

struct Encoder {
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    ~Encoder() { avcodec_free_context(&codec); }
};

// Sends a frame (null drains) and writes every packet that comes out.
inline bool encode(AVFormatContext* format, Encoder& encoder, AVFrame* frame, AVPacket* packet, int64_t duration)
{
    if (avcodec_send_frame(encoder.codec, frame) < 0)
        return false;
    while (avcodec_receive_packet(encoder.codec, packet) == 0) {
        if (packet->duration <= 0)
            packet->duration = duration;
        av_packet_rescale_ts(packet, encoder.codec->time_base, encoder.stream->time_base);
        packet->stream_index = encoder.stream->index;
        if (av_interleaved_write_frame(format, packet) < 0)
            return false;
    }
    return true;
}

} // namespace detail

// Writes the test video to `path`. False when an encoder is missing or any
// step fails.
inline bool writeTestVideo(const std::string& path, const TestVideoOptions& options = {})
{
    const AVCodec* videoCodec = avcodec_find_encoder_by_name(options.videoCodec.c_str());
    const AVCodec* audioCodec = avcodec_find_encoder_by_name("pcm_s16le");
    if (!videoCodec || (options.withAudio && !audioCodec))
        return false;
    AVFormatContext* format = nullptr;
    if (avformat_alloc_output_context2(&format, nullptr, options.container.c_str(), path.c_str()) < 0)
        return false;
    const bool fullRange = options.videoCodec == "mjpeg";
    detail::Encoder video;
    detail::Encoder audio;
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    video.stream = avformat_new_stream(format, nullptr);
    video.codec = avcodec_alloc_context3(videoCodec);
    bool ok = frame && packet && video.stream && video.codec;
    if (ok) {
        AVCodecContext* c = video.codec;
        c->width = options.width;
        c->height = options.height;
        c->time_base = AVRational { 1, options.framesPerSecond };
        c->framerate = AVRational { options.framesPerSecond, 1 };
        c->pix_fmt = fullRange ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P;
        c->color_range = fullRange ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
        c->gop_size = 12;
        c->max_b_frames = 0;
        c->flags |= AV_CODEC_FLAG_QSCALE;
        c->global_quality = FF_QP2LAMBDA * 2;
        if (format->oformat->flags & AVFMT_GLOBALHEADER)
            c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        AVDictionary* encoderOptions = nullptr;
        av_dict_parse_string(&encoderOptions, options.encoderOptions.c_str(), "=", ":", 0);
        ok = avcodec_open2(c, videoCodec, &encoderOptions) >= 0
            && avcodec_parameters_from_context(video.stream->codecpar, c) >= 0;
        av_dict_free(&encoderOptions);
        video.stream->time_base = c->time_base;
        if (ok && options.rotation != 0) {
            auto* matrix = reinterpret_cast<int32_t*>(
                av_stream_new_side_data(video.stream, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(int32_t)));
            ok = matrix != nullptr;
            // The matrix a phone writes for a portrait clip (b = 1, c = -1 for
            // a quarter turn clockwise) is the one this call makes of a
            // positive angle, whatever its comment says of the direction.
            if (ok)
                av_display_rotation_set(matrix, options.rotation);
        }
    }
    if (ok && options.withAudio) {
        audio.stream = avformat_new_stream(format, nullptr);
        audio.codec = avcodec_alloc_context3(audioCodec);
        ok = audio.stream && audio.codec;
        if (ok) {
            AVCodecContext* c = audio.codec;
            c->sample_rate = options.sampleRate;
            av_channel_layout_default(&c->ch_layout, options.channels);
            c->sample_fmt = AV_SAMPLE_FMT_S16;
            c->time_base = AVRational { 1, options.sampleRate };
            ok = avcodec_open2(c, audioCodec, nullptr) >= 0 && avcodec_parameters_from_context(audio.stream->codecpar, c) >= 0;
            audio.stream->time_base = c->time_base;
        }
    }
    ok = ok && avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(format, nullptr) >= 0;

    const int64_t totalSamples = static_cast<int64_t>(options.frameCount) * options.sampleRate / options.framesPerSecond;
    const int chunk = 1024;
    int videoIndex = 0;
    int64_t audioPosition = options.withAudio ? 0 : totalSamples;
    // Frames go out in time order, whichever stream is behind first.
    while (ok && (videoIndex < options.frameCount || audioPosition < totalSamples)) {
        const bool videoNext = videoIndex < options.frameCount
            && (audioPosition >= totalSamples
                || av_compare_ts(videoIndex, video.codec->time_base, audioPosition, audio.codec->time_base) <= 0);
        if (videoNext) {
            frame->format = video.codec->pix_fmt;
            frame->width = options.width;
            frame->height = options.height;
            ok = av_frame_get_buffer(frame, 0) >= 0;
            if (ok) {
                detail::fillSolid(frame, testVideoColor(videoIndex), fullRange);
                if (options.twoTone)
                    detail::fillSolid(frame, testVideoColor(videoIndex + 1), fullRange, options.width / 2);
                frame->pts = videoIndex++;
                ok = detail::encode(format, video, frame, packet, 1);
            }
        } else {
            const int count = static_cast<int>(std::min<int64_t>(chunk, totalSamples - audioPosition));
            frame->format = AV_SAMPLE_FMT_S16;
            frame->nb_samples = count;
            frame->sample_rate = options.sampleRate;
            av_channel_layout_copy(&frame->ch_layout, &audio.codec->ch_layout);
            ok = av_frame_get_buffer(frame, 0) >= 0;
            if (ok) {
                auto* samples = reinterpret_cast<int16_t*>(frame->data[0]);
                for (int i = 0; i < count; ++i)
                    for (int ch = 0; ch < options.channels; ++ch)
                        samples[i * options.channels + ch] = testToneSample(audioPosition + i, options.sampleRate);
                frame->pts = audioPosition;
                audioPosition += count;
                ok = detail::encode(format, audio, frame, packet, count);
            }
        }
        av_frame_unref(frame);
    }
    if (ok) {
        ok = detail::encode(format, video, nullptr, packet, 1)
            && (!options.withAudio || detail::encode(format, audio, nullptr, packet, 0))
            && av_write_trailer(format) >= 0;
    }
    if (format->pb)
        avio_closep(&format->pb);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avformat_free_context(format);
    return ok;
}

} // namespace testsupport
