/*
 * Opens a sound from a path or from encoded bytes through FFmpeg and hands it out as interleaved
 * 16-bit samples in one or two channels at a chosen rate. Both ways of opening meet in open(),
 * which picks the audio stream, readies the codec and lets setOutputFormat() build the converter.
 * read() pulls: it copies from m_pending and, when that runs dry, calls decodeMore(), which feeds
 * packets to the codec until convertFrame() or the final flush refills it. seek() lands at or
 * before the wanted frame, and convertFrame() then drops the surplus.
 */
#include "os/media/AudioDecoder.h"

#include "os/media/FFmpegSupport.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>
#include <limits>

namespace media {
namespace {

constexpr int kIoBufferSize = 32768;

// Frees the buffer through the context, not through the pointer first allocated, because FFmpeg
// may have replaced it meanwhile; avio_context_free leaves the buffer alone.
struct IoDeleter {
    void operator()(AVIOContext* io) const
    {
        if (!io)
            return;
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
};

} // namespace

// Everything FFmpeg hands out, released in reverse order of creation.
struct AudioDecoder::State {
    // The encoded bytes of a memory sound and the read position in them.
    std::vector<uint8_t> memory;
    int64_t memoryPosition = 0;
    // Declared before the format so that it is destroyed after it: the format context reads
    // through this one and doesn't own it.
    std::unique_ptr<AVIOContext, IoDeleter> io;
    std::unique_ptr<AVFormatContext, FormatDeleter> format;
    std::unique_ptr<AVCodecContext, CodecDeleter> codec;
    std::unique_ptr<SwrContext, SwrDeleter> swr;
    std::unique_ptr<AVPacket, PacketDeleter> packet { av_packet_alloc() };
    std::unique_ptr<AVFrame, FrameDeleter> frame { av_frame_alloc() };
    int streamIndex = -1;
    // After a seek: the output frame the next read must start at, until the
    // first decoded frame tells how many frames to drop to get there.
    int64_t seekTarget = -1;

    // FFmpeg's read callback. It may return fewer bytes than asked for, but the end must be
    // reported as AVERROR_EOF and not as 0.
    static int readMemory(void* opaque, uint8_t* buffer, int size)
    {
        auto* self = static_cast<State*>(opaque);
        const int64_t left = static_cast<int64_t>(self->memory.size()) - self->memoryPosition;
        if (left <= 0)
            return AVERROR_EOF;
        const int count = static_cast<int>(std::min<int64_t>(left, size));
        std::memcpy(buffer, self->memory.data() + self->memoryPosition, count);
        self->memoryPosition += count;
        return count;
    }

    static int64_t seekMemory(void* opaque, int64_t offset, int whence)
    {
        auto* self = static_cast<State*>(opaque);
        const auto size = static_cast<int64_t>(self->memory.size());
        // A size query, not a move: the read position must stay where it is.
        if (whence == AVSEEK_SIZE)
            return size;
        int64_t base = 0;
        // AVSEEK_FORCE is only a hint that may be combined with the origin, so it is masked off
        // before the comparison.
        switch (whence & ~AVSEEK_FORCE) {
        case SEEK_SET: base = 0; break;
        case SEEK_CUR: base = self->memoryPosition; break;
        case SEEK_END: base = size; break;
        default: return -1;
        }
        const int64_t position = base + offset;
        // A position equal to the size is allowed; the next read there reports the end.
        if (position < 0 || position > size)
            return -1;
        self->memoryPosition = position;
        return position;
    }
};

AudioDecoder::AudioDecoder(std::unique_ptr<State> state)
    : m_state(std::move(state))
{
}

// Defined here, where State is a complete type, as unique_ptr needs in order to delete it.
AudioDecoder::~AudioDecoder() = default;

AudioDecoderResult AudioDecoder::openFile(const std::string& path)
{
    return open(std::make_unique<State>(), path.c_str());
}

// Copies the bytes, so the caller may release its own once this returns.
AudioDecoderResult AudioDecoder::openMemory(const uint8_t* data, size_t size)
{
    auto state = std::make_unique<State>();
    state->memory.assign(data, data + size);
    auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferSize));
    if (!buffer)
        return { nullptr, AVERROR(ENOMEM), errorText(AVERROR(ENOMEM)) };
    // The callbacks get the State's raw address. Handing the unique_ptr on later moves only the
    // pointer, so that address stays valid for the decoder's life.
    state->io.reset(avio_alloc_context(buffer, kIoBufferSize, 0, state.get(), &State::readMemory, nullptr, &State::seekMemory));
    if (!state->io) {
        // The context never took the buffer over, so it has to be freed by hand.
        av_free(buffer);
        return { nullptr, AVERROR(ENOMEM), errorText(AVERROR(ENOMEM)) };
    }
    return open(std::move(state), nullptr);
}

AudioDecoderResult AudioDecoder::open(std::unique_ptr<State> state, const char* url)
{
    AVFormatContext* format = avformat_alloc_context();
    if (!format)
        return { nullptr, AVERROR(ENOMEM), errorText(AVERROR(ENOMEM)) };
    // Must be set before avformat_open_input, which would otherwise try to open the url itself.
    // The flag also keeps FFmpeg from closing our context together with the format.
    if (state->io) {
        format->pb = state->io.get();
        format->flags |= AVFMT_FLAG_CUSTOM_IO;
    }
    // avformat_open_input frees the context itself when it fails.
    int code = avformat_open_input(&format, url ? url : "", nullptr, nullptr);
    if (code < 0)
        return { nullptr, code, errorText(code) };
    state->format.reset(format);
    if ((code = avformat_find_stream_info(format, nullptr)) < 0)
        return { nullptr, code, errorText(code) };
    const AVCodec* codec = nullptr;
    // Picks the stream and a decoder for it in one call; a sound with no audio stream and one with
    // no decoder for it are reported alike.
    state->streamIndex = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (state->streamIndex < 0 || !codec)
        return { nullptr, AVERROR_STREAM_NOT_FOUND, errorText(AVERROR_STREAM_NOT_FOUND) };
    AVStream* stream = format->streams[state->streamIndex];
    state->codec.reset(avcodec_alloc_context3(codec));
    if (!state->codec || !state->packet || !state->frame)
        return { nullptr, AVERROR(ENOMEM), errorText(AVERROR(ENOMEM)) };
    // The decoder needs the packets' time base to stamp its frames, which
    // the frame-accurate seek relies on.
    state->codec->pkt_timebase = stream->time_base;
    if ((code = avcodec_parameters_to_context(state->codec.get(), stream->codecpar)) < 0
        || (code = avcodec_open2(state->codec.get(), codec, nullptr)) < 0)
        return { nullptr, code, errorText(code) };
    AVCodecContext* context = state->codec.get();
    // Later steps divide and rescale by these values, so a header with nonsense in them is refused
    // here.
    if (context->sample_rate <= 0 || context->sample_rate > kMaxSampleRate || context->ch_layout.nb_channels <= 0)
        return { nullptr, AVERROR_INVALIDDATA, errorText(AVERROR_INVALIDDATA) };

    AudioFileInfo info;
    info.channels = context->ch_layout.nb_channels;
    info.sampleRate = context->sample_rate;
    info.codecName = codec->name;
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        info.duration = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
    else if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
        info.duration = static_cast<double>(format->duration) / AV_TIME_BASE;
    // Rounds to the nearest whole frame, then derives the duration from it so that the two agree:
    // 1.5 s at 44100 Hz gives 66150 frames.
    info.frames = static_cast<int64_t>(info.duration * info.sampleRate + 0.5);
    info.duration = info.sampleRate > 0 ? static_cast<double>(info.frames) / info.sampleRate : 0;

    std::unique_ptr<AudioDecoder> decoder(new AudioDecoder(std::move(state)));
    decoder->m_info = info;
    // Mono stays mono and anything wider starts as stereo, so a six-channel sound is mixed down to
    // two.
    if (!decoder->setOutputFormat(std::min(info.channels, 2), info.sampleRate))
        return { nullptr, AVERROR(EINVAL), "cannot convert the sound's samples" };
    return { std::move(decoder), 0, {} };
}

// Replaces the converter and goes back to the start of the sound where the file can seek.
// Unsupported values return false before anything has changed.
bool AudioDecoder::setOutputFormat(int channels, int sampleRate)
{
    if (channels < 1 || channels > 2 || sampleRate <= 0 || sampleRate > kMaxSampleRate)
        return false;
    AVCodecContext* codec = m_state->codec.get();
    AVChannelLayout outLayout;
    av_channel_layout_default(&outLayout, channels);
    SwrContext* swr = nullptr;
    int code = swr_alloc_set_opts2(&swr, &outLayout, AV_SAMPLE_FMT_S16, sampleRate,
        &codec->ch_layout, codec->sample_fmt, codec->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&outLayout);
    if (code < 0 || !swr || swr_init(swr) < 0) {
        swr_free(&swr);
        return false;
    }
    // The converter, channels and rate must be in place before seek(), which converts frame
    // numbers with m_outRate and re-initialises the converter.
    m_state->swr.reset(swr);
    m_outChannels = channels;
    m_outRate = sampleRate;
    // A file that cannot seek is still read from where it is (its start,
    // when nothing was read yet).
    if (!seek(0))
        resetConverter();
    return true;
}

// Fills `out` with up to `frames` frames, each m_outChannels samples wide. Fewer means the sound
// ended or decoding failed; 0 is a plain end, and -1 an error before any frame was copied.
int64_t AudioDecoder::read(int16_t* out, int64_t frames)
{
    int64_t done = 0;
    while (done < frames) {
        // m_pendingOffset counts samples while the caller counts frames: 2304 stereo samples left
        // are 1152 frames.
        const size_t available = (m_pending.size() - m_pendingOffset) / m_outChannels;
        if (available == 0) {
            if (m_flushed)
                break;
            if (!decodeMore())
                return done > 0 ? done : -1;
            // Goes round again because a decoded frame may lie wholly before the seek target and
            // so leave nothing to copy.
            continue;
        }
        const auto count = static_cast<size_t>(std::min<int64_t>(frames - done, static_cast<int64_t>(available)));
        std::memcpy(out + done * m_outChannels, m_pending.data() + m_pendingOffset, count * m_outChannels * sizeof(int16_t));
        m_pendingOffset += count * m_outChannels;
        done += static_cast<int64_t>(count);
    }
    return done;
}

// `frame` counts at the output rate; negative values become 0. On failure the pending samples and
// the converter are untouched.
bool AudioDecoder::seek(int64_t frame)
{
    State& state = *m_state;
    AVStream* stream = state.format->streams[state.streamIndex];
    frame = std::max<int64_t>(frame, 0);
    // At 48000 Hz with a time base of 1/1000 and a stream starting at 25, frame 48000 becomes 1000
    // + 25 = 1025.
    const int64_t timestamp = av_rescale_q(frame, AVRational { 1, m_outRate }, stream->time_base)
        + (stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0);
    // The target is also the upper limit, so the landing point is not past it: surplus frames can
    // be dropped, missing ones could not be made up. The older call is the fallback.
    if (avformat_seek_file(state.format.get(), state.streamIndex, std::numeric_limits<int64_t>::min(), timestamp, timestamp, 0) < 0
        && av_seek_frame(state.format.get(), state.streamIndex, timestamp, AVSEEK_FLAG_BACKWARD) < 0)
        return false;
    // Also takes the codec out of its drained state, so reading can resume after the end was
    // reached.
    avcodec_flush_buffers(state.codec.get());
    resetConverter();
    state.seekTarget = frame;
    return true;
}

void AudioDecoder::resetConverter()
{
    m_pending.clear();
    m_pendingOffset = 0;
    m_skipFrames = 0;
    m_endOfInput = false;
    m_flushed = false;
    // Dropping buffered input of the old position: the converter is
    // re-initialised with the same settings.
    swr_init(m_state->swr.get());
}

// Decodes until converted samples are pending or the sound has ended. False
// on a decoding error.
bool AudioDecoder::decodeMore()
{
    State& state = *m_state;
    while (true) {
        const int received = avcodec_receive_frame(state.codec.get(), state.frame.get());
        if (received == 0)
            return convertFrame();
        if (received == AVERROR_EOF) {
            // Whatever the resampler still holds ends the sound.
            m_pending.assign(static_cast<size_t>(swr_get_out_samples(state.swr.get(), 0) + 32) * m_outChannels, 0);
            uint8_t* outPlanes[] = { reinterpret_cast<uint8_t*>(m_pending.data()) };
            const int converted = swr_convert(state.swr.get(), outPlanes, static_cast<int>(m_pending.size() / m_outChannels), nullptr, 0);
            m_pending.resize(static_cast<size_t>(std::max(converted, 0)) * m_outChannels);
            m_pendingOffset = 0;
            // Tells read() that no more will come once these last samples are used up.
            m_flushed = true;
            return true;
        }
        if (received != AVERROR(EAGAIN))
            return false;
        // A drained codec should not ask for more input; giving up here keeps the loop from
        // running forever.
        if (m_endOfInput)
            return false;
        const int readCode = av_read_frame(state.format.get(), state.packet.get());
        // The empty packet starts draining: the codec hands out the frames it still holds, then
        // reports AVERROR_EOF.
        if (readCode < 0) {
            m_endOfInput = true;
            avcodec_send_packet(state.codec.get(), nullptr);
            continue;
        }
        // Packets of other streams, such as cover art, are read and released unused.
        if (state.packet->stream_index == state.streamIndex) {
            const int sent = avcodec_send_packet(state.codec.get(), state.packet.get());
            // A damaged packet is skipped; the decoder resynchronises.
            if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_INVALIDDATA) {
                av_packet_unref(state.packet.get());
                return false;
            }
        }
        av_packet_unref(state.packet.get());
    }
}

// Converts the decoded frame into pending output samples, dropping the frames
// that lie before a seek target.
bool AudioDecoder::convertFrame()
{
    State& state = *m_state;
    AVFrame* frame = state.frame.get();
    // Runs once per seek, on the first frame decoded after it; later frames follow on without a
    // gap.
    if (state.seekTarget >= 0) {
        AVStream* stream = state.format->streams[state.streamIndex];
        int64_t framePosition = 0;
        const int64_t stamp = frame->pts != AV_NOPTS_VALUE ? frame->pts : frame->best_effort_timestamp;
        if (stamp != AV_NOPTS_VALUE) {
            const int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
            framePosition = av_rescale_q(stamp - start, stream->time_base, AVRational { 1, m_outRate });
        }
        // With target 48000 and a frame at 46080, 1920 output frames are to be dropped.
        m_skipFrames = std::max<int64_t>(state.seekTarget - framePosition, 0);
        state.seekTarget = -1;
    }
    // swr_get_out_samples gives an upper bound that includes what the resampler still holds, so
    // the buffer is sized for it and cut to the real count below.
    const int capacity = swr_get_out_samples(state.swr.get(), frame->nb_samples) + 32;
    m_pending.assign(static_cast<size_t>(capacity) * m_outChannels, 0);
    uint8_t* outPlanes[] = { reinterpret_cast<uint8_t*>(m_pending.data()) };
    const int converted = swr_convert(state.swr.get(), outPlanes, capacity,
        const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
    av_frame_unref(frame);
    if (converted < 0)
        return false;
    m_pending.resize(static_cast<size_t>(converted) * m_outChannels);
    // The drop can span several frames: of 1920 to skip, a frame of 1152 is used up whole and the
    // remaining 768 come off the next.
    const int64_t skipped = std::min<int64_t>(m_skipFrames, converted);
    m_skipFrames -= skipped;
    m_pendingOffset = static_cast<size_t>(skipped) * m_outChannels;
    return true;
}

} // namespace media
