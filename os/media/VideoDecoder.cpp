#include "os/media/VideoDecoder.h"

#include "os/media/FFmpegSupport.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>

namespace media {
namespace {

constexpr int kMaxDimension = 16384;
// A picture stamped within this much after a seek target still counts as
// being at the target (timestamps are rounded by the container).
constexpr double kSeekTolerance = 0.0005;

// Opens the decoder of a stream; null when there is none or it fails.
CodecPtr openCodec(AVStream* stream)
{
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        return nullptr;
    CodecPtr context(avcodec_alloc_context3(codec));
    if (!context)
        return nullptr;
    // The decoder stamps its frames in the packets' time base.
    context->pkt_timebase = stream->time_base;
    if (avcodec_parameters_to_context(context.get(), stream->codecpar) < 0)
        return nullptr;
    if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
        context->thread_count = 0; // as many as the machine suits
    if (avcodec_open2(context.get(), codec, nullptr) < 0)
        return nullptr;
    return context;
}

} // namespace

// Everything FFmpeg hands out, released in reverse order of creation.
struct VideoDecoder::State {
    std::unique_ptr<AVFormatContext, FormatDeleter> format;
    CodecPtr video;
    CodecPtr audio;
    std::unique_ptr<SwsContext, SwsDeleter> sws;
    std::unique_ptr<SwrContext, SwrDeleter> swr;
    std::unique_ptr<AVPacket, PacketDeleter> packet { av_packet_alloc() };
    std::unique_ptr<AVFrame, FrameDeleter> frame { av_frame_alloc() };
    // After a seek: the last picture at or before the target, held until a
    // later one shows it is the one to hand out; and a picture decoded past
    // the target, handed out on the next call.
    std::unique_ptr<AVFrame, FrameDeleter> candidate { av_frame_alloc() };
    std::unique_ptr<AVFrame, FrameDeleter> deferred { av_frame_alloc() };
    bool hasCandidate = false;
    bool hasDeferred = false;
    int videoIndex = -1;
    int audioIndex = -1;
    int64_t startMicros = 0; // the container's start, in microseconds
    bool videoDone = false;
    bool audioDone = false;
    bool inputEnded = false;
    // Seek targets in seconds; negative when none is pending.
    double videoTarget = -1;
    double audioTarget = -1;
    // Where the next run of sound starts when its frame carries no stamp.
    double nextAudioTime = 0;

    double secondsOf(int64_t stamp, const AVStream* stream) const
    {
        const int64_t micros = av_rescale_q(stamp, stream->time_base, AVRational { 1, 1000000 });
        return static_cast<double>(micros - startMicros) / 1e6;
    }
};

namespace {

// Opens the decoder of the first video stream, when there is one that can be
// decoded. A cover picture of a sound file is no video.
void openVideoStream(VideoDecoder::State& state, VideoFileInfo& info)
{
    AVFormatContext* format = state.format.get();
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0 || (format->streams[index]->disposition & AV_DISPOSITION_ATTACHED_PIC))
        return;
    AVStream* stream = format->streams[index];
    const int width = stream->codecpar->width;
    const int height = stream->codecpar->height;
    if (width <= 0 || height <= 0 || width > kMaxDimension || height > kMaxDimension || !(state.video = openCodec(stream)))
        return;
    state.videoIndex = index;
    info.hasVideo = true;
    info.width = width;
    info.height = height;
    info.rotation = displayRotation(stream);
}

// Opens the decoder of the first audio stream and its converter to 16-bit
// samples, 1 or 2 channels, at the stream's own rate.
void openAudioStream(VideoDecoder::State& state, VideoFileInfo& info)
{
    AVFormatContext* format = state.format.get();
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (index < 0 || !(state.audio = openCodec(format->streams[index])))
        return;
    AVCodecContext* audio = state.audio.get();
    const int channels = std::min(audio->ch_layout.nb_channels, 2);
    AVChannelLayout outLayout;
    av_channel_layout_default(&outLayout, std::max(channels, 1));
    SwrContext* swr = nullptr;
    const bool usable = channels > 0 && audio->sample_rate > 0 && audio->sample_rate <= kMaxSampleRate
        && swr_alloc_set_opts2(&swr, &outLayout, AV_SAMPLE_FMT_S16, audio->sample_rate,
               &audio->ch_layout, audio->sample_fmt, audio->sample_rate, 0, nullptr) >= 0
        && swr && swr_init(swr) >= 0;
    av_channel_layout_uninit(&outLayout);
    if (!usable) {
        swr_free(&swr);
        state.audio.reset();
        return;
    }
    state.swr.reset(swr);
    state.audioIndex = index;
    info.hasAudio = true;
    info.audioChannels = channels;
    info.audioSampleRate = audio->sample_rate;
}

} // namespace

VideoDecoder::VideoDecoder(std::unique_ptr<State> state)
    : m_state(std::move(state))
{
}

VideoDecoder::~VideoDecoder() = default;

VideoDecoderResult VideoDecoder::open(const std::string& path)
{
    std::error_code error;
    if (std::filesystem::is_directory(path, error))
        return { nullptr, "The path is a folder, not a media file." };
    if (!std::filesystem::exists(path, error))
        return { nullptr, "The file does not exist." };

    auto state = std::make_unique<State>();
    if (!state->packet || !state->frame || !state->candidate || !state->deferred)
        return { nullptr, errorText(AVERROR(ENOMEM)) };
    AVFormatContext* format = nullptr;
    // avformat_open_input frees the context itself when it fails.
    int code = avformat_open_input(&format, path.c_str(), nullptr, nullptr);
    if (code < 0)
        return { nullptr, "The file cannot be opened as media: " + errorText(code) };
    state->format.reset(format);
    if ((code = avformat_find_stream_info(format, nullptr)) < 0)
        return { nullptr, "The file cannot be read as media: " + errorText(code) };
    if (format->start_time != AV_NOPTS_VALUE)
        state->startMicros = format->start_time;

    VideoFileInfo info;
    openVideoStream(*state, info);
    openAudioStream(*state, info);
    if (!info.hasVideo && !info.hasAudio)
        return { nullptr, "The file has no video or sound that can be decoded." };

    if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
        info.duration = static_cast<double>(format->duration) / AV_TIME_BASE;
    else {
        for (int index : { state->videoIndex, state->audioIndex }) {
            if (index < 0)
                continue;
            const AVStream* stream = format->streams[index];
            if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
                info.duration = std::max(info.duration, static_cast<double>(stream->duration) * av_q2d(stream->time_base));
        }
    }
    std::unique_ptr<VideoDecoder> decoder(new VideoDecoder(std::move(state)));
    decoder->m_info = info;
    return { std::move(decoder), {} };
}

VideoDecoder::Step VideoDecoder::fail(const std::string& message)
{
    m_errorMessage = message;
    return Step::Error;
}

VideoDecoder::Step VideoDecoder::decodeNext(std::shared_ptr<VideoFrame>& video, AudioChunk& audio)
{
    State& state = *m_state;
    if (state.hasDeferred) {
        state.hasDeferred = false;
        const bool converted = convertPicture(state.deferred.get(), video);
        av_frame_unref(state.deferred.get());
        return converted ? Step::Video : Step::Error;
    }
    while (true) {
        bool produced = false;
        if (state.video && !state.videoDone) {
            if (!receiveVideo(video, produced))
                return Step::Error;
            if (produced)
                return Step::Video;
        }
        const bool audioActive = state.audio && m_decodesAudio;
        if (audioActive && !state.audioDone) {
            if (!receiveAudio(audio, produced))
                return Step::Error;
            if (produced)
                return Step::Audio;
        }
        const bool videoFinished = !state.video || state.videoDone;
        const bool audioFinished = !audioActive || state.audioDone;
        if (videoFinished && audioFinished)
            return Step::End;
        // Both decoders were flushed and still claim to want input: nothing
        // more can come.
        if (state.inputEnded)
            return Step::End;
        if (!readPacket())
            return Step::Error;
    }
}

// Takes decoded pictures until one is to be handed out or the decoder wants
// more input. False on a decoding error.
bool VideoDecoder::receiveVideo(std::shared_ptr<VideoFrame>& video, bool& produced)
{
    State& state = *m_state;
    AVFrame* frame = state.frame.get();
    while (true) {
        const int code = avcodec_receive_frame(state.video.get(), frame);
        if (code == AVERROR(EAGAIN))
            return true;
        if (code == AVERROR_EOF) {
            state.videoDone = true;
            // The file ended before any picture after the seek target: the
            // last one before it is the picture at the target.
            if (state.hasCandidate) {
                state.hasCandidate = false;
                state.videoTarget = -1;
                produced = convertPicture(state.candidate.get(), video);
                av_frame_unref(state.candidate.get());
                return produced;
            }
            return true;
        }
        if (code == AVERROR_INVALIDDATA)
            continue; // a damaged picture is skipped; the decoder resynchronises
        if (code < 0) {
            m_errorMessage = "The video cannot be decoded: " + errorText(code);
            return false;
        }
        if (state.videoTarget >= 0) {
            const AVStream* stream = state.format->streams[state.videoIndex];
            const int64_t stamp = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
            const double time = stamp != AV_NOPTS_VALUE ? state.secondsOf(stamp, stream) : state.videoTarget;
            if (time <= state.videoTarget + kSeekTolerance) {
                av_frame_unref(state.candidate.get());
                av_frame_move_ref(state.candidate.get(), frame);
                state.hasCandidate = true;
                continue;
            }
            state.videoTarget = -1;
            if (state.hasCandidate) {
                state.hasCandidate = false;
                av_frame_move_ref(state.deferred.get(), frame);
                state.hasDeferred = true;
                produced = convertPicture(state.candidate.get(), video);
                av_frame_unref(state.candidate.get());
                return produced;
            }
        }
        produced = convertPicture(frame, video);
        av_frame_unref(frame);
        return produced;
    }
}

// Turns a decoded picture into Cairo's ARGB32 layout. False (with a message)
// when the converter cannot be made.
bool VideoDecoder::convertPicture(AVFrame* source, std::shared_ptr<VideoFrame>& video)
{
    State& state = *m_state;
    auto format = static_cast<AVPixelFormat>(source->format);
    // The JPEG pixel formats are the plain ones at full range; swscale wants
    // them named so.
    bool fullRange = source->color_range == AVCOL_RANGE_JPEG;
    switch (format) {
    case AV_PIX_FMT_YUVJ420P: format = AV_PIX_FMT_YUV420P, fullRange = true; break;
    case AV_PIX_FMT_YUVJ422P: format = AV_PIX_FMT_YUV422P, fullRange = true; break;
    case AV_PIX_FMT_YUVJ444P: format = AV_PIX_FMT_YUV444P, fullRange = true; break;
    case AV_PIX_FMT_YUVJ440P: format = AV_PIX_FMT_YUV440P, fullRange = true; break;
    default: break;
    }
    if (source->width <= 0 || source->height <= 0 || source->width > kMaxDimension || source->height > kMaxDimension) {
        m_errorMessage = "The video has a picture of an unusable size.";
        return false;
    }
    // AV_PIX_FMT_RGB32 is one native-endian 32-bit word per pixel, alpha in
    // the top byte: exactly Cairo's ARGB32.
    state.sws.reset(sws_getCachedContext(state.sws.release(), source->width, source->height, format,
        source->width, source->height, AV_PIX_FMT_RGB32, SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr, nullptr));
    if (!state.sws) {
        m_errorMessage = "The video's pictures cannot be converted.";
        return false;
    }
    // Honour the picture's colour matrix and range; the defaults are BT.601
    // with studio range.
    const int colorspace = source->colorspace == AVCOL_SPC_UNSPECIFIED ? SWS_CS_DEFAULT : static_cast<int>(source->colorspace);
    const int* coefficients = sws_getCoefficients(colorspace);
    int* inverse = nullptr;
    int* table = nullptr;
    int srcRange = 0, dstRange = 0, brightness = 0, contrast = 0, saturation = 0;
    if (sws_getColorspaceDetails(state.sws.get(), &inverse, &srcRange, &table, &dstRange, &brightness, &contrast, &saturation) >= 0)
        sws_setColorspaceDetails(state.sws.get(), coefficients, fullRange ? 1 : 0, table, 1, brightness, contrast, saturation);

    auto picture = std::make_shared<VideoFrame>();
    picture->width = source->width;
    picture->height = source->height;
    picture->stride = source->width * 4;
    picture->pixels.resize(static_cast<size_t>(picture->stride) * picture->height);
    const int64_t stamp = source->best_effort_timestamp != AV_NOPTS_VALUE ? source->best_effort_timestamp : source->pts;
    picture->time = stamp != AV_NOPTS_VALUE ? std::max(state.secondsOf(stamp, state.format->streams[state.videoIndex]), 0.0) : 0;
    uint8_t* planes[] = { picture->pixels.data() };
    const int strides[] = { picture->stride };
    sws_scale(state.sws.get(), source->data, source->linesize, 0, source->height, planes, strides);
    // The picture is shown opaque: a source with its own alpha would need
    // premultiplying, which a player does not do.
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(format);
    if (descriptor && (descriptor->flags & AV_PIX_FMT_FLAG_ALPHA)) {
        auto* words = reinterpret_cast<uint32_t*>(picture->pixels.data());
        for (size_t i = 0, n = picture->pixels.size() / 4; i < n; ++i)
            words[i] |= 0xff000000u;
    }
    video = std::move(picture);
    return true;
}

// Takes decoded sound until a run is to be handed out or the decoder wants
// more input. False on a decoding error.
bool VideoDecoder::receiveAudio(AudioChunk& audio, bool& produced)
{
    State& state = *m_state;
    while (true) {
        const int code = avcodec_receive_frame(state.audio.get(), state.frame.get());
        if (code == AVERROR(EAGAIN))
            return true;
        if (code == AVERROR_EOF) {
            state.audioDone = true;
            return true;
        }
        if (code == AVERROR_INVALIDDATA)
            continue;
        if (code < 0) {
            m_errorMessage = "The sound cannot be decoded: " + errorText(code);
            return false;
        }
        if (!convertSound(audio, produced))
            return false;
        if (produced)
            return true;
    }
}

// Converts the decoded sound frame, dropping what lies before a seek target.
// `produced` stays false when nothing of it is left.
bool VideoDecoder::convertSound(AudioChunk& audio, bool& produced)
{
    State& state = *m_state;
    AVFrame* frame = state.frame.get();
    const AVStream* stream = state.format->streams[state.audioIndex];
    const int64_t stamp = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
    double time = stamp != AV_NOPTS_VALUE ? state.secondsOf(stamp, stream) : state.nextAudioTime;
    const int channels = m_info.audioChannels;
    const int rate = m_info.audioSampleRate;
    const int capacity = swr_get_out_samples(state.swr.get(), frame->nb_samples) + 32;
    audio.samples.assign(static_cast<size_t>(capacity) * channels, 0);
    uint8_t* outPlanes[] = { reinterpret_cast<uint8_t*>(audio.samples.data()) };
    const int converted = swr_convert(state.swr.get(), outPlanes, capacity,
        const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
    av_frame_unref(frame);
    if (converted < 0) {
        m_errorMessage = "The sound cannot be converted: " + errorText(converted);
        return false;
    }
    audio.samples.resize(static_cast<size_t>(converted) * channels);
    audio.channels = channels;
    audio.sampleRate = rate;
    state.nextAudioTime = time + static_cast<double>(converted) / rate;
    if (state.audioTarget >= 0) {
        const auto skip = std::clamp<int64_t>(std::llround((state.audioTarget - time) * rate), 0, converted);
        if (skip >= converted && state.nextAudioTime <= state.audioTarget)
            return true; // wholly before the target
        audio.samples.erase(audio.samples.begin(), audio.samples.begin() + skip * channels);
        time += static_cast<double>(skip) / rate;
        state.audioTarget = -1;
        if (audio.samples.empty())
            return true;
    }
    audio.time = time;
    produced = true;
    return true;
}

// Reads one packet and hands it to its decoder; at the end of the input both
// decoders are told to drain. False on a read or decoding error.
bool VideoDecoder::readPacket()
{
    State& state = *m_state;
    AVPacket* packet = state.packet.get();
    const int code = av_read_frame(state.format.get(), packet);
    if (code == AVERROR_EOF || (code < 0 && state.format->pb && avio_feof(state.format->pb))) {
        state.inputEnded = true;
        if (state.video)
            avcodec_send_packet(state.video.get(), nullptr);
        if (state.audio && m_decodesAudio)
            avcodec_send_packet(state.audio.get(), nullptr);
        return true;
    }
    if (code < 0) {
        m_errorMessage = "The file cannot be read: " + errorText(code);
        return false;
    }
    AVCodecContext* codec = nullptr;
    if (packet->stream_index == state.videoIndex)
        codec = state.video.get();
    else if (packet->stream_index == state.audioIndex && m_decodesAudio)
        codec = state.audio.get();
    int sent = 0;
    if (codec)
        sent = avcodec_send_packet(codec, packet);
    av_packet_unref(packet);
    // A damaged packet is skipped; the decoder resynchronises.
    if (sent < 0 && sent != AVERROR_INVALIDDATA && sent != AVERROR(EAGAIN)) {
        m_errorMessage = "The file cannot be decoded: " + errorText(sent);
        return false;
    }
    return true;
}

bool VideoDecoder::seek(double seconds)
{
    State& state = *m_state;
    seconds = std::max(seconds, 0.0);
    const int64_t timestamp = state.startMicros + std::llround(seconds * 1e6);
    if (avformat_seek_file(state.format.get(), -1, std::numeric_limits<int64_t>::min(), timestamp, timestamp, 0) < 0
        && av_seek_frame(state.format.get(), -1, timestamp, AVSEEK_FLAG_BACKWARD) < 0)
        return false;
    if (state.video)
        avcodec_flush_buffers(state.video.get());
    if (state.audio)
        avcodec_flush_buffers(state.audio.get());
    if (state.swr)
        swr_init(state.swr.get());
    av_frame_unref(state.candidate.get());
    av_frame_unref(state.deferred.get());
    state.hasCandidate = false;
    state.hasDeferred = false;
    state.videoDone = false;
    state.audioDone = false;
    state.inputEnded = false;
    state.videoTarget = state.video ? seconds : -1;
    state.audioTarget = state.audio ? seconds : -1;
    state.nextAudioTime = seconds;
    m_errorMessage.clear();
    return true;
}

} // namespace media
