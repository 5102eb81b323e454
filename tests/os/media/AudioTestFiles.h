/*
 * Builds short tone files on demand for tests. Both formats take their samples from one sine
 * formula, so a WAV and an Ogg made with the same arguments describe the same waveform, apart from
 * Vorbis loss. The WAV path assembles the whole file in memory and then saves it, while the Ogg
 * path feeds the signal block by block through an encoder and a muxer that write straight to disk.
 * Nothing is kept between calls, and the file writers report failure by returning false.
 */
#pragma once

// Sound files made by the tests themselves: PCM WAV written by hand and Ogg
// Vorbis encoded with FFmpeg's encoder libraries, so no binary fixture is
// kept in the tree.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace ostrel::testing {

// The test signal: a sine of `hertz` per channel (channel c at hertz × (c + 1)),
// at about half of full scale.
inline int16_t testSample(int64_t frame, int channel, int sampleRate, double hertz = 440)
{
    // Channel 0 sounds at 440 Hz and channel 1 at 880 Hz by default, so swapped or mixed channels
    // can be told apart.
    const double phase = 2 * M_PI * hertz * (channel + 1) * static_cast<double>(frame) / sampleRate;
    return static_cast<int16_t>(std::lround(16000 * std::sin(phase)));
}

inline std::vector<int16_t> testSignal(int channels, int sampleRate, int64_t frames)
{
    // Samples are interleaved: `frames` counts sample groups, so stereo frame 3, channel 1 lands
    // at index 7.
    std::vector<int16_t> samples(static_cast<size_t>(frames * channels));
    for (int64_t f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            samples[static_cast<size_t>(f * channels + c)] = testSample(f, c, sampleRate);
    return samples;
}

inline void putLe(std::string& out, uint32_t value, int bytes)
{
    // Lowest byte first, as RIFF wants: 1636 in four bytes becomes 64 06 00 00.
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

// The bytes of a 16-bit PCM WAV file with the test signal.
inline std::string wavBytes(int channels, int sampleRate, int64_t frames)
{
    const std::vector<int16_t> samples = testSignal(channels, sampleRate, frames);
    const auto dataSize = static_cast<uint32_t>(samples.size() * 2);
    std::string out = "RIFF";
    // The RIFF size leaves out its own 8-byte header, so 36 covers the rest of the 44-byte header.
    // 800 mono frames give 1600 data bytes and 1636 here.
    putLe(out, 36 + dataSize, 4);
    out += "WAVEfmt ";
    putLe(out, 16, 4);
    putLe(out, 1, 2);
    putLe(out, static_cast<uint32_t>(channels), 2);
    putLe(out, static_cast<uint32_t>(sampleRate), 4);
    putLe(out, static_cast<uint32_t>(sampleRate * channels * 2), 4);
    putLe(out, static_cast<uint32_t>(channels * 2), 2);
    putLe(out, 16, 2);
    out += "data";
    putLe(out, dataSize, 4);
    for (int16_t sample : samples)
        putLe(out, static_cast<uint16_t>(sample), 2);
    return out;
}

inline bool writeFile(const std::string& path, const std::string& bytes)
{
    // A failed open puts the stream in a failed state, the write then does nothing, and the result
    // is false.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

inline bool writeWav(const std::string& path, int channels, int sampleRate, int64_t frames)
{
    return writeFile(path, wavBytes(channels, sampleRate, frames));
}

// The Vorbis encoder FFmpeg offers here, or null.
inline const AVCodec* vorbisEncoder()
{
    if (const AVCodec* codec = avcodec_find_encoder_by_name("libvorbis"))
        return codec;
    return avcodec_find_encoder_by_name("vorbis");
}

// Encodes the test signal as Ogg Vorbis into `path`. False when no encoder
// exists or any step fails.
inline bool writeOgg(const std::string& path, int channels, int sampleRate, int64_t frames)
{
    const AVCodec* codec = vorbisEncoder();
    if (!codec)
        return false;
    AVFormatContext* format = nullptr;
    if (avformat_alloc_output_context2(&format, nullptr, "ogg", path.c_str()) < 0)
        return false;
    AVStream* stream = avformat_new_stream(format, nullptr);
    AVCodecContext* encoder = avcodec_alloc_context3(codec);
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    bool ok = stream && encoder && frame && packet;
    if (ok) {
        encoder->sample_rate = sampleRate;
        av_channel_layout_default(&encoder->ch_layout, channels);
        encoder->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
        encoder->time_base = AVRational { 1, sampleRate };
        // FFmpeg's built-in Vorbis encoder is marked experimental and refuses to open without
        // this.
        encoder->strict_std_compliance = FF_COMPLIANCE_EXPERIMENTAL;
        encoder->bit_rate = 96000;
        // The order matters: opening the encoder produces the Vorbis headers, which the parameter
        // copy hands to the stream for the muxer to write.
        ok = avcodec_open2(encoder, codec, nullptr) >= 0
            && avcodec_parameters_from_context(stream->codecpar, encoder) >= 0
            && avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0;
    }
    if (ok) {
        stream->time_base = encoder->time_base;
        ok = avformat_write_header(format, nullptr) >= 0;
    }
    auto drain = [&]() {
        // Receiving stops when the encoder wants more input or is fully flushed.
        while (avcodec_receive_packet(encoder, packet) == 0) {
            // The muxer may replace the stream's time base while writing the header, so timestamps
            // are converted rather than passed on.
            av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
            packet->stream_index = stream->index;
            if (av_interleaved_write_frame(format, packet) < 0)
                ok = false;
        }
    };
    const int frameSize = ok && encoder->frame_size > 0 ? encoder->frame_size : 1024;
    for (int64_t start = 0; ok && start < frames; start += frameSize) {
        // Only the last block may be short: 2500 frames in blocks of 1024 go as 1024, 1024 and
        // 452.
        const int count = static_cast<int>(std::min<int64_t>(frameSize, frames - start));
        frame->nb_samples = count;
        frame->format = encoder->sample_fmt;
        av_channel_layout_copy(&frame->ch_layout, &encoder->ch_layout);
        frame->sample_rate = sampleRate;
        if (av_frame_get_buffer(frame, 0) < 0) {
            ok = false;
            break;
        }
        for (int c = 0; c < channels; ++c) {
            // The encoder's format must be planar float, one plane per channel, for this cast to
            // hold.
            auto* plane = reinterpret_cast<float*>(frame->extended_data[c]);
            for (int i = 0; i < count; ++i)
                plane[i] = testSample(start + i, c, sampleRate) / 32768.0f;
        }
        // With a time base of one over the sample rate, the timestamp is simply the index of the
        // block's first frame.
        frame->pts = start;
        ok = avcodec_send_frame(encoder, frame) >= 0;
        // Unreferencing also resets the frame's fields, which is why each pass sets them again
        // before asking for a buffer.
        av_frame_unref(frame);
        drain();
    }
    if (ok) {
        // A null frame tells the encoder that input is over, so the packets it still holds come
        // out before the trailer.
        avcodec_send_frame(encoder, nullptr);
        drain();
        ok = av_write_trailer(format) >= 0;
    }
    // Success and failure both arrive here. Freeing the format context does not close its file, so
    // that comes first.
    if (format && format->pb)
        avio_closep(&format->pb);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&encoder);
    avformat_free_context(format);
    return ok;
}

} // namespace ostrel::testing
