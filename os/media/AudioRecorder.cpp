/*
 * Input samples are turned into an AAC file at the pace of the process clock, with no thread or
 * timer here. record() notes the start time; currentTime(), updateMeters() and stop() call pull(),
 * which reads the samples due since then, adds them to the meter sums and the encoder's pending
 * lists, and encodes whole frames. The Encoder sends those frames to the codec and writes the
 * resulting packets to the file. stop() makes the last pull, flushes the codec and writes the
 * trailer, after which the recorder cannot record again.
 */
#include "os/media/AudioRecorder.h"

#include "os/foundation/Clock.h"
#include "os/foundation/SystemLog.h"
#include "os/media/FFmpegSupport.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace media {

namespace {

constexpr float kSilentPower = -160;
// Samples read from the source at a time.
constexpr int64_t kPullChunk = 4096;

float decibels(double level)
{
    // Full scale 1.0 gives 0 dB, 0.5 about -6 and 0.1 gives -20. Zero is handled apart because its
    // logarithm is minus infinity, and tiny levels stop at the floor.
    return level > 0 ? std::max(kSilentPower, static_cast<float>(20 * std::log10(level))) : kSilentPower;
}

} // namespace

// The FFmpeg side of a recording: the m4a file, the AAC encoder and the
// samples waiting for a whole encoder frame.
struct AudioRecorder::Encoder {
    // The output file is closed before the context that holds its handle is freed.
    std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> format { nullptr, [](AVFormatContext* context) {
                                                                             if (context && context->pb)
                                                                                 avio_closep(&context->pb);
                                                                             avformat_free_context(context);
                                                                         } };
    std::unique_ptr<AVCodecContext, CodecDeleter> codec;
    std::unique_ptr<AVFrame, FrameDeleter> frame;
    std::unique_ptr<AVPacket, PacketDeleter> packet;
    AVStream* stream = nullptr;
    // Planar float samples per channel, not yet encoded.
    std::vector<std::vector<float>> pending;
    // Counted in samples per channel, which is the codec's time base: with 1024-sample frames it
    // runs 0, 1024, 2048.
    int64_t nextPts = 0;
    bool headerWritten = false;

    bool open(const std::string& path, const AudioRecorderSettings& settings, std::string& error);
    bool encode(bool flush, std::string& error);
    bool sendFrame(int samples, std::string& error);
    bool drain(std::string& error);
    bool finish(std::string& error);
};

// Each object goes into its member as soon as it is made, so after a failure at any step the
// caller need only drop the Encoder.
bool AudioRecorder::Encoder::open(const std::string& path, const AudioRecorderSettings& settings, std::string& error)
{
    const AVCodec* aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!aac) {
        error = "no AAC encoder";
        return false;
    }
    AVFormatContext* formatContext = nullptr;
    int code = avformat_alloc_output_context2(&formatContext, nullptr, "ipod", path.c_str());
    if (code < 0 || !formatContext) {
        error = errorText(code);
        return false;
    }
    format.reset(formatContext);
    codec.reset(avcodec_alloc_context3(aac));
    frame.reset(av_frame_alloc());
    packet.reset(av_packet_alloc());
    if (!codec || !frame || !packet) {
        error = "out of memory";
        return false;
    }
    codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
    codec->sample_rate = static_cast<int>(settings.sampleRate);
    av_channel_layout_default(&codec->ch_layout, settings.channels);
    // Speech at 8 kHz: a higher quality asks for more bits per channel.
    codec->bit_rate = (settings.encoderQuality > 64 ? 24000 : 16000) * settings.channels;
    codec->time_base = { 1, codec->sample_rate };
    // Such a container keeps the codec's setup data in its header rather than in the packets; the
    // flag must be set before the codec is opened to have effect.
    if (format->oformat->flags & AVFMT_GLOBALHEADER)
        codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if ((code = avcodec_open2(codec.get(), aac, nullptr)) < 0) {
        error = errorText(code);
        return false;
    }
    // The parameters are copied after the codec is opened, because opening fills in the setup data
    // and frame size the file needs.
    stream = avformat_new_stream(format.get(), nullptr);
    if (!stream || (code = avcodec_parameters_from_context(stream->codecpar, codec.get())) < 0) {
        error = stream ? errorText(code) : "no stream";
        return false;
    }
    // Only a proposal: writing the header may replace it, which is why drain() rescales each
    // packet's times.
    stream->time_base = codec->time_base;
    if ((code = avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE)) < 0) {
        error = errorText(code);
        return false;
    }
    if ((code = avformat_write_header(format.get(), nullptr)) < 0) {
        error = errorText(code);
        return false;
    }
    headerWritten = true;
    pending.assign(settings.channels, {});
    return true;
}

// Moves the first `samples` samples of each channel into one codec frame. Each pending list must
// hold at least that many; encode() checks only the first, which is enough because pull() fills
// the channels equally.
bool AudioRecorder::Encoder::sendFrame(int samples, std::string& error)
{
    // The codec may still hold the previous frame's buffer, so the frame lets go of it and gets a
    // new one below rather than overwriting it.
    av_frame_unref(frame.get());
    frame->format = codec->sample_fmt;
    frame->sample_rate = codec->sample_rate;
    frame->nb_samples = samples;
    av_channel_layout_copy(&frame->ch_layout, &codec->ch_layout);
    int code = av_frame_get_buffer(frame.get(), 0);
    if (code < 0) {
        error = errorText(code);
        return false;
    }
    for (size_t channel = 0; channel < pending.size(); ++channel) {
        std::vector<float>& samplesOf = pending[channel];
        std::copy_n(samplesOf.begin(), samples, reinterpret_cast<float*>(frame->data[channel]));
        samplesOf.erase(samplesOf.begin(), samplesOf.begin() + samples);
    }
    frame->pts = nextPts;
    nextPts += samples;
    if ((code = avcodec_send_frame(codec.get(), frame.get())) < 0) {
        error = errorText(code);
        return false;
    }
    return drain(error);
}

// Writes out the packets the codec has ready. EAGAIN means it wants more input and EOF that it has
// been flushed; both are the normal end of the loop.
bool AudioRecorder::Encoder::drain(std::string& error)
{
    for (;;) {
        int code = avcodec_receive_packet(codec.get(), packet.get());
        if (code == AVERROR(EAGAIN) || code == AVERROR_EOF)
            return true;
        if (code < 0) {
            error = errorText(code);
            return false;
        }
        av_packet_rescale_ts(packet.get(), codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        if ((code = av_interleaved_write_frame(format.get(), packet.get())) < 0) {
            error = errorText(code);
            return false;
        }
    }
}

// With 1024-sample frames, 2500 pending samples give two frames and leave 452, which wait for more
// input unless `flush` sends them as a short last frame.
bool AudioRecorder::Encoder::encode(bool flush, std::string& error)
{
    const int frameSize = codec->frame_size > 0 ? codec->frame_size : 1024;
    while (!pending.empty() && pending[0].size() >= static_cast<size_t>(frameSize)) {
        if (!sendFrame(frameSize, error))
            return false;
    }
    // The encoder takes a shorter last frame.
    if (flush && !pending.empty() && !pending[0].empty())
        return sendFrame(static_cast<int>(pending[0].size()), error);
    return true;
}

bool AudioRecorder::Encoder::finish(std::string& error)
{
    if (!encode(true, error))
        return false;
    // A null frame tells the codec that no more input comes, so the drain below yields its delayed
    // packets; the trailer must follow the last packet.
    int code = avcodec_send_frame(codec.get(), nullptr);
    if (code < 0 && code != AVERROR_EOF) {
        error = errorText(code);
        return false;
    }
    if (!drain(error))
        return false;
    if ((code = av_write_trailer(format.get())) < 0) {
        error = errorText(code);
        return false;
    }
    return true;
}

std::unique_ptr<AudioRecorder> AudioRecorder::create(
    const std::string& path, const AudioRecorderSettings& settings, std::string* error)
{
    std::string reason;
    // Written as a negated range so that NaN, which fails both comparisons, is rejected too.
    if (!(settings.sampleRate >= 8000 && settings.sampleRate <= 96000))
        reason = "the sample rate is out of range";
    else if (settings.channels < 1 || settings.channels > 2)
        reason = "only one or two channels are recorded";
    else if (path.empty())
        reason = "no file";
    else if (!avcodec_find_encoder(AV_CODEC_ID_AAC))
        reason = "no AAC encoder";
    if (!reason.empty()) {
        if (error)
            *error = reason;
        return nullptr;
    }
    return std::unique_ptr<AudioRecorder>(new AudioRecorder(path, settings));
}

AudioRecorder::AudioRecorder(std::string path, const AudioRecorderSettings& settings)
    : m_path(std::move(path))
    , m_settings(settings)
{
}

AudioRecorder::~AudioRecorder()
{
    stop();
}

void AudioRecorder::setInputSource(std::shared_ptr<AudioInputSource> source)
{
    Microphone::setInjectedSource(std::move(source));
}

bool AudioRecorder::prepareToRecord()
{
    if (m_encoder)
        return true;
    if (m_finished)
        return false;
    auto encoder = std::make_unique<Encoder>();
    std::string error;
    if (!encoder->open(m_path, m_settings, error)) {
        foundation::systemLog("AudioRecorder: cannot record into " + m_path + ": " + error);
        // Dropping the encoder closes the file before it is removed.
        encoder.reset();
        std::remove(m_path.c_str());
        return false;
    }
    m_encoder = std::move(encoder);
    return true;
}

bool AudioRecorder::record()
{
    if (m_recording)
        return true;
    if (!prepareToRecord())
        return false;
    m_recording = true;
    m_start = foundation::clock().now();
    m_framesTaken = 0;
    return true;
}

double AudioRecorder::currentTime()
{
    if (!m_recording)
        return 0;
    pull();
    return std::chrono::duration<double>(foundation::clock().now() - m_start).count();
}

void AudioRecorder::pull()
{
    if (!m_recording || !m_encoder)
        return;
    const double elapsed = std::chrono::duration<double>(foundation::clock().now() - m_start).count();
    // Worked out from the whole time since the start, so rounding does not build up from one pull
    // to the next. At 8000 Hz, 0.75 s makes 6000 frames due, read as 4096 and then 1904.
    const int64_t due = static_cast<int64_t>(elapsed * m_settings.sampleRate);
    const int channels = m_settings.channels;
    const std::shared_ptr<AudioInputSource> source = Microphone::source();
    std::vector<int16_t> chunk;
    while (m_framesTaken < due) {
        const int64_t frames = std::min(kPullChunk, due - m_framesTaken);
        // Zeroed first, so whatever the source leaves unwritten is silence.
        chunk.assign(static_cast<size_t>(frames * channels), 0);
        source->read(chunk.data(), frames, static_cast<int>(m_settings.sampleRate), channels);
        for (int64_t i = 0; i < frames; ++i) {
            for (int channel = 0; channel < channels; ++channel) {
                const double value = chunk[static_cast<size_t>(i * channels + channel)] / 32768.0;
                m_encoder->pending[static_cast<size_t>(channel)].push_back(static_cast<float>(value));
                m_meterSquares += value * value;
                m_meterPeak = std::max(m_meterPeak, std::abs(value));
            }
        }
        m_meterCount += frames * channels;
        m_framesTaken += frames;
        std::string error;
        if (!m_encoder->encode(false, error)) {
            foundation::systemLog("AudioRecorder: encoding failed: " + error);
            return;
        }
    }
}

void AudioRecorder::stop()
{
    if (!m_recording) {
        // A prepared recorder that never recorded leaves no file.
        if (m_encoder && !m_finished) {
            m_encoder.reset();
            std::remove(m_path.c_str());
        }
        return;
    }
    // Must run while m_recording is still set, since pull() does nothing otherwise.
    pull();
    m_recording = false;
    // Keeps prepareToRecord() from opening the same path again and overwriting the finished
    // recording.
    m_finished = true;
    std::string error;
    if (!m_encoder->finish(error))
        foundation::systemLog("AudioRecorder: the file could not be completed: " + error);
    m_encoder.reset();
}

void AudioRecorder::updateMeters()
{
    pull();
    if (!m_metering || m_meterCount == 0) {
        m_averagePower = m_peakPower = kSilentPower;
    } else {
        // Root mean square over all channels together: samples that stay at ±0.5 have a mean
        // square of 0.25, so the level is 0.5, about -6 dB.
        m_averagePower = decibels(std::sqrt(m_meterSquares / static_cast<double>(m_meterCount)));
        m_peakPower = decibels(m_meterPeak);
    }
    // Reset even while metering is off, as pull() adds to these sums regardless.
    m_meterSquares = 0;
    m_meterCount = 0;
    m_meterPeak = 0;
}

float AudioRecorder::averagePowerForChannel(int) const
{
    return m_metering ? m_averagePower : kSilentPower;
}

float AudioRecorder::peakPowerForChannel(int) const
{
    return m_metering ? m_peakPower : kSilentPower;
}

} // namespace media
