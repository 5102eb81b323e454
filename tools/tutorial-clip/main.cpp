// tutorial-clip: writes the stand-in platform's touch-tool tutorial video, a
// short MPEG-4 clip made with FFmpeg's encoders so that no binary file is kept
// in the tree: 160 × 90 pictures at 10 a second, a coloured ground that
// changes every second with a white bar sweeping across it, and no sound.
//
//   tutorial-clip --output FILE.mp4 [--seconds N]
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Both sizes are even, so the 4:2:0 colour planes are exactly 80 × 45.
constexpr int kWidth = 160;
constexpr int kHeight = 90;
constexpr int kFramesPerSecond = 10;

struct ClipColor {
    double red;
    double green;
    double blue;
};

// One ground colour per second, cycling.
ClipColor groundOfSecond(int second)
{
    // Components run from 0 to 255. With four entries, second 4 shows the colour of second 0
    // again.
    static const ClipColor grounds[] = { { 30, 60, 140 }, { 40, 130, 70 }, { 150, 60, 40 }, { 110, 50, 140 } };
    return grounds[static_cast<size_t>(second) % (sizeof grounds / sizeof grounds[0])];
}

uint8_t clampByte(double value)
{
    return static_cast<uint8_t>(std::clamp<long>(std::lround(value), 0, 255));
}

// Fills a 4:2:0 picture (BT.601 studio range): the ground, and a white bar
// whose place follows the picture's index.
void paintPicture(AVFrame* frame, int index)
{
    const ClipColor c = groundOfSecond(index / kFramesPerSecond);
    // For the first ground (30, 60, 140) the three sums round to y 68, cb 168 and cr 109.
    const uint8_t y = clampByte(16 + (65.738 * c.red + 129.057 * c.green + 25.064 * c.blue) / 256);
    const uint8_t cb = clampByte(128 + (-37.945 * c.red - 74.494 * c.green + 112.439 * c.blue) / 256);
    const uint8_t cr = clampByte(128 + (112.439 * c.red - 94.154 * c.green - 18.285 * c.blue) / 256);
    const int barWidth = 16;
    // The bar moves 144 pixels in nine steps, 16 per picture: index 0 puts it at 0 and index 9 at
    // 144, where it touches the right edge. The offsets are even, so halving them for the colour
    // planes is exact.
    const int barLeft = (index % kFramesPerSecond) * (kWidth - barWidth) / (kFramesPerSecond - 1);
    for (int row = 0; row < frame->height; ++row) {
        // Rows are linesize bytes apart, which may be more than the width because of padding.
        uint8_t* line = frame->data[0] + row * frame->linesize[0];
        std::fill_n(line, frame->width, y);
        std::fill_n(line + barLeft, barWidth, static_cast<uint8_t>(235));
    }
    for (int row = 0; row < (frame->height + 1) / 2; ++row) {
        uint8_t* blue = frame->data[1] + row * frame->linesize[1];
        uint8_t* red = frame->data[2] + row * frame->linesize[2];
        std::fill_n(blue, (frame->width + 1) / 2, cb);
        std::fill_n(red, (frame->width + 1) / 2, cr);
        // 128 is neutral in both colour planes, which together with luma 235 makes the bar white.
        std::fill_n(blue + barLeft / 2, barWidth / 2, static_cast<uint8_t>(128));
        std::fill_n(red + barLeft / 2, barWidth / 2, static_cast<uint8_t>(128));
    }
}

// Sends a picture (null drains) and writes every packet that comes out.
bool encodePicture(AVFormatContext* format, AVCodecContext* codec, AVStream* stream, AVFrame* frame, AVPacket* packet)
{
    if (avcodec_send_frame(codec, frame) < 0)
        return false;
    // One picture may yield no packet or several. The loop stops when the encoder wants more input
    // or has been drained.
    while (avcodec_receive_packet(codec, packet) == 0) {
        // One tick of the codec's time base is a tenth of a second, one picture. It has to be set
        // before the rescaling below, which converts durations too.
        if (packet->duration <= 0)
            packet->duration = 1;
        // The muxer may choose a finer time base when the header is written. In a base of 1/10240,
        // for instance, timestamp 1 becomes 1024.
        av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        // This call takes over the packet's data and leaves the packet blank, ready for the next
        // receive.
        if (av_interleaved_write_frame(format, packet) < 0)
            return false;
    }
    return true;
}

bool writeClip(const std::string& path, int seconds)
{
    const AVCodec* encoder = avcodec_find_encoder_by_name("mpeg4");
    if (!encoder)
        return false;
    AVFormatContext* format = nullptr;
    if (avformat_alloc_output_context2(&format, nullptr, "mp4", path.c_str()) < 0)
        return false;
    AVStream* stream = avformat_new_stream(format, nullptr);
    AVCodecContext* codec = avcodec_alloc_context3(encoder);
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    // From here on failures are carried in ok, so that every path reaches the release calls at the
    // end.
    bool ok = stream && codec && frame && packet;
    if (ok) {
        codec->width = kWidth;
        codec->height = kHeight;
        codec->time_base = AVRational { 1, kFramesPerSecond };
        codec->framerate = AVRational { kFramesPerSecond, 1 };
        codec->pix_fmt = AV_PIX_FMT_YUV420P;
        // At most ten pictures separate key frames, which is one second of the clip.
        codec->gop_size = kFramesPerSecond;
        // Without B-frames, packets leave the encoder in display order.
        codec->max_b_frames = 0;
        // Selects a fixed quantiser of 3, given in FFmpeg's lambda units, in place of a target bit
        // rate.
        codec->flags |= AV_CODEC_FLAG_QSCALE;
        codec->global_quality = FF_QP2LAMBDA * 3;
        // MP4 keeps the codec headers in the container. The flag must be set before avcodec_open2,
        // and the parameters are copied after it so that they include those headers.
        if (format->oformat->flags & AVFMT_GLOBALHEADER)
            codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        ok = avcodec_open2(codec, encoder, nullptr) >= 0 && avcodec_parameters_from_context(stream->codecpar, codec) >= 0;
        stream->time_base = codec->time_base;
    }
    ok = ok && avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(format, nullptr) >= 0;
    // Three seconds make 30 pictures, with timestamps 0 to 29.
    for (int index = 0; ok && index < seconds * kFramesPerSecond; ++index) {
        // The unref at the end of each round resets these fields, so they are set again. A new
        // buffer each time leaves alone any picture the encoder still references.
        frame->format = codec->pix_fmt;
        frame->width = kWidth;
        frame->height = kHeight;
        ok = av_frame_get_buffer(frame, 0) >= 0;
        if (ok) {
            paintPicture(frame, index);
            frame->pts = index;
            ok = encodePicture(format, codec, stream, frame, packet);
        }
        av_frame_unref(frame);
    }
    // The null picture flushes packets still held by the encoder, which have to be written before
    // the trailer.
    ok = ok && encodePicture(format, codec, stream, nullptr, packet) && av_write_trailer(format) >= 0;
    // The output is closed on failure too, and before the context that holds its pointer is freed.
    if (format->pb)
        avio_closep(&format->pb);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&codec);
    avformat_free_context(format);
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    std::string output;
    int seconds = 3;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--output") == 0)
            output = argv[i + 1];
        else if (std::strcmp(argv[i], "--seconds") == 0)
            seconds = std::atoi(argv[i + 1]);
    }
    // An even argc means an option without its value. Text that atoi cannot read gives 0 and is
    // refused as well.
    if (output.empty() || seconds < 1 || seconds > 60 || argc % 2 == 0) {
        std::fprintf(stderr, "usage: tutorial-clip --output FILE.mp4 [--seconds N]\n");
        return 2;
    }
    if (!writeClip(output, seconds)) {
        std::fprintf(stderr, "tutorial-clip: cannot write %s\n", output.c_str());
        return 1;
    }
    return 0;
}
