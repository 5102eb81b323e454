/*
 * Rewrites a media file as MPEG-4 on a worker queue and reports the outcome on the main run loop.
 * Starting the export queues run, which clears the output path and hands both paths to a
 * short-lived Exporter; that opens the input, gives each video or audio stream a route, writes the
 * header, pumps packets through the routes and writes the trailer. A route copies packets when MP4
 * accepts the codec, otherwise it decodes, converts and encodes. An atomic flag carries
 * cancellation to the worker, an atomic status carries progress back, and a mutex guards the error
 * text and the completion.
 */
#include "os/media/VideoExportSession.h"

#include "os/media/FFmpegSupport.h"

#include "os/foundation/RunLoop.h"
#include "os/foundation/SerialQueue.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <cstring>
#include <filesystem>
#include <vector>

namespace media {
namespace {

// Closes the file before freeing the context, because avformat_free_context leaves pb open. Every
// way out of an export, failed or cancelled ones included, closes the output here.
struct OutputDeleter {
    void operator()(AVFormatContext* context) const
    {
        if (context->pb)
            avio_closep(&context->pb);
        avformat_free_context(context);
    }
};
struct FifoDeleter {
    void operator()(AVAudioFifo* fifo) const { av_audio_fifo_free(fifo); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;

// The finest time base MPEG-4 part 2 pictures may be stamped in.
constexpr int kMaxVideoTimeBase = 65535;

// One source stream that goes into the output, and how: copied when the
// encoder is null, else decoded and encoded again.
struct StreamRoute {
    AVStream* input = nullptr;
    // Stays null for a stream that was skipped (subtitles, data, cover pictures); writeAll drops
    // the packets of such routes.
    AVStream* output = nullptr;
    CodecPtr decoder;
    CodecPtr encoder;
    std::unique_ptr<SwsContext, SwsDeleter> sws;
    std::unique_ptr<SwrContext, SwrDeleter> swr;
    // Set only for sound that is encoded again. It evens out the decoder's frame sizes to the one
    // the encoder takes, and transcode tests it to know whether there is sound left to drain.
    std::unique_ptr<AVAudioFifo, FifoDeleter> fifo;
    // For pictures this is the lowest stamp still allowed; for sound it is the number of samples
    // encoded so far, as that time base is one tick per sample.
    int64_t nextPts = 0; // the next stamp in the encoder's time base
};

// One export, run start to end on the worker.
class Exporter {
public:
    Exporter(const std::string& source, const std::string& output, const std::atomic<bool>& cancelled)
        : m_sourcePath(source)
        , m_outputPath(output)
        , m_cancelled(cancelled)
    {
    }

    // The three steps run in order and stop at the first that returns false. Only a stop made by
    // the packet loop itself counts as Cancelled: an error that strikes while the flag is already
    // raised is still Failed, with its message. On cancellation the caller's error string is left
    // as it was.
    ExportStatus run(std::string& error)
    {
        if (!openInput() || !openOutput() || !writeAll())
            return m_cancelledSeen ? ExportStatus::Cancelled : (error = m_error, ExportStatus::Failed);
        return ExportStatus::Completed;
    }

private:
    // Returns false in every case, so callers can write "return fail(...)" or "code >= 0 ||
    // fail(...)". FFmpeg's own text is added only for a negative code; the default 0 gives the
    // bare message.
    bool fail(const std::string& message, int code = 0)
    {
        m_error = code < 0 ? message + ": " + errorText(code) : message;
        return false;
    }

    bool openInput()
    {
        std::error_code error;
        if (!std::filesystem::is_regular_file(m_sourcePath, error))
            return fail("The source is not a file.");
        AVFormatContext* input = nullptr;
        int code = avformat_open_input(&input, m_sourcePath.c_str(), nullptr, nullptr);
        if (code < 0)
            return fail("The source cannot be opened as media", code);
        m_input.reset(input);
        if ((code = avformat_find_stream_info(input, nullptr)) < 0)
            return fail("The source cannot be read as media", code);
        return true;
    }

    bool openOutput()
    {
        AVFormatContext* output = nullptr;
        int code = avformat_alloc_output_context2(&output, nullptr, "mp4", m_outputPath.c_str());
        if (code < 0 || !output)
            return fail("The MPEG-4 writer is missing", code);
        m_output.reset(output);
        // One route per input stream, indexed by the input's stream number, so a packet finds its
        // route directly. The vector is not resized again, which keeps the references that
        // addRoute and the packet loop take valid.
        m_routes.resize(m_input->nb_streams);
        bool any = false;
        for (unsigned index = 0; index < m_input->nb_streams; ++index) {
            AVStream* stream = m_input->streams[index];
            const AVMediaType type = stream->codecpar->codec_type;
            if ((type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO) || (stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
                continue;
            // One stream that can be neither copied nor encoded again fails the whole export; it
            // is not silently left out.
            if (!addRoute(*stream))
                return false;
            any = true;
        }
        if (!any)
            return fail("The source has no video or sound.");
        if (!(output->oformat->flags & AVFMT_NOFILE) && (code = avio_open(&output->pb, m_outputPath.c_str(), AVIO_FLAG_WRITE)) < 0)
            return fail("The output cannot be written", code);
        // The index goes before the media data, so a player can start while the
        // file still downloads.
        AVDictionary* options = nullptr;
        av_dict_set(&options, "movflags", "faststart", 0);
        code = avformat_write_header(output, &options);
        av_dict_free(&options);
        if (code < 0)
            return fail("The output cannot be started", code);
        return true;
    }

    // Makes the output stream for one input stream and settles how it is fed. Must run before
    // avformat_write_header, which needs every stream's parameters.
    bool addRoute(AVStream& input)
    {
        StreamRoute& route = m_routes[static_cast<size_t>(input.index)];
        route.input = &input;
        route.output = avformat_new_stream(m_output.get(), nullptr);
        if (!route.output)
            return fail("The output stream cannot be made.");
        // The display matrix is carried over by hand, as the pictures are not turned: without it a
        // portrait recording stored sideways would play sideways. This holds for copied and
        // encoded streams alike.
        size_t size = 0;
        if (const uint8_t* matrix = av_stream_get_side_data(&input, AV_PKT_DATA_DISPLAYMATRIX, &size)) {
            uint8_t* copy = av_stream_new_side_data(route.output, AV_PKT_DATA_DISPLAYMATRIX, size);
            if (copy)
                std::memcpy(copy, matrix, size);
        }
        // Only a clear yes (1) leads to copying. Both 0 and a negative "not known" answer fall
        // through to encoding again.
        if (avformat_query_codec(m_output->oformat, input.codecpar->codec_id, FF_COMPLIANCE_NORMAL) == 1) {
            if (avcodec_parameters_copy(route.output->codecpar, input.codecpar) < 0)
                return fail("The stream cannot be copied.");
            // The tag belongs to the source's container and may be invalid in MP4; 0 lets the
            // writer choose its own.
            route.output->codecpar->codec_tag = 0;
            route.output->time_base = input.time_base;
            return true;
        }
        route.decoder = openDecoder(input);
        if (!route.decoder)
            return fail("The source stream cannot be decoded.");
        const bool opened = input.codecpar->codec_type == AVMEDIA_TYPE_VIDEO ? openVideoEncoder(route) : openAudioEncoder(route);
        if (!opened)
            return false;
        // Taken after the encoder was opened, since opening is what fills in the extra data that
        // the header has to store.
        if (avcodec_parameters_from_context(route.output->codecpar, route.encoder.get()) < 0)
            return fail("The encoder's parameters cannot be taken.");
        // Only a wish: avformat_write_header may choose another time base, so packets are rescaled
        // to the output stream's value when they are written.
        route.output->time_base = route.encoder->time_base;
        return true;
    }

    static CodecPtr openDecoder(const AVStream& stream)
    {
        const AVCodec* codec = avcodec_find_decoder(stream.codecpar->codec_id);
        CodecPtr context(codec ? avcodec_alloc_context3(codec) : nullptr);
        if (!context || avcodec_parameters_to_context(context.get(), stream.codecpar) < 0)
            return nullptr;
        context->pkt_timebase = stream.time_base;
        if (avcodec_open2(context.get(), codec, nullptr) < 0)
            return nullptr;
        return context;
    }

    bool openEncoder(StreamRoute& route, const AVCodec* codec, AVDictionary** options)
    {
        // MP4 keeps the codec's headers once in the file header and not in the packets. The
        // encoder has to know this before it is opened.
        if (m_output->oformat->flags & AVFMT_GLOBALHEADER)
            route.encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        const int code = avcodec_open2(route.encoder.get(), codec, options);
        // avcodec_open2 leaves the options it did not recognise in the dictionary, so it is freed
        // here whether or not opening succeeded. Callers must not use it afterwards.
        av_dict_free(options);
        return code >= 0 || fail("The encoder cannot be opened", code);
    }

    bool openVideoEncoder(StreamRoute& route)
    {
        const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
        if (!codec)
            codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
        if (!codec)
            return fail("No video encoder is installed.");
        route.encoder.reset(avcodec_alloc_context3(codec));
        if (!route.encoder)
            return fail("The video encoder cannot be made.");
        AVCodecContext* encoder = route.encoder.get();
        // 4:2:0 pictures need even sides.
        encoder->width = std::max(2, route.decoder->width & ~1);
        encoder->height = std::max(2, route.decoder->height & ~1);
        encoder->pix_fmt = AV_PIX_FMT_YUV420P;
        encoder->sample_aspect_ratio = route.decoder->sample_aspect_ratio;
        AVRational timeBase = route.input->time_base;
        // Keeps the source's time base where MPEG-4 part 2 can express it, else falls back to
        // milliseconds. 1/15360 is kept; 1/90000 becomes 1/1000, so a stamp of 3003 turns into 33.
        if (timeBase.num <= 0 || timeBase.den > kMaxVideoTimeBase)
            timeBase = AVRational { 1, 1000 };
        encoder->time_base = timeBase;
        const AVRational rate = av_guess_frame_rate(m_input.get(), route.input, nullptr);
        if (rate.num > 0 && rate.den > 0)
            encoder->framerate = rate;
        AVDictionary* options = nullptr;
        // Both branches ask for constant quality, not a bit rate. The fallback encoder takes its
        // quantiser in lambda units, hence the factor: this asks for quantiser 2.
        if (codec->id == AV_CODEC_ID_H264) {
            av_dict_set(&options, "crf", "18", 0);
        } else {
            encoder->flags |= AV_CODEC_FLAG_QSCALE;
            encoder->global_quality = FF_QP2LAMBDA * 2;
        }
        return openEncoder(route, codec, &options);
    }

    bool openAudioEncoder(StreamRoute& route)
    {
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (!codec)
            return fail("No AAC encoder is installed.");
        route.encoder.reset(avcodec_alloc_context3(codec));
        if (!route.encoder)
            return fail("The sound encoder cannot be made.");
        AVCodecContext* encoder = route.encoder.get();
        AVCodecContext* decoder = route.decoder.get();
        int rate = decoder->sample_rate > 0 ? decoder->sample_rate : 44100;
        // The list ends with a 0. A rate that is not in it is replaced by 44100, and the converter
        // made below then resamples; without a list the source's rate is used as it is.
        if (codec->supported_samplerates) {
            bool supported = false;
            for (const int* candidate = codec->supported_samplerates; *candidate; ++candidate)
                supported = supported || *candidate == rate;
            if (!supported)
                rate = 44100;
        }
        encoder->sample_rate = rate;
        encoder->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
        // More than two channels are mixed down to stereo and an unknown count of 0 becomes mono.
        // The bit rate follows at 64000 per channel, so 128000 for stereo.
        av_channel_layout_default(&encoder->ch_layout, std::clamp(decoder->ch_layout.nb_channels, 1, 2));
        encoder->time_base = AVRational { 1, rate };
        encoder->bit_rate = 64000 * encoder->ch_layout.nb_channels;
        AVDictionary* options = nullptr;
        if (!openEncoder(route, codec, &options))
            return false;
        SwrContext* swr = nullptr;
        if (swr_alloc_set_opts2(&swr, &encoder->ch_layout, encoder->sample_fmt, encoder->sample_rate, &decoder->ch_layout,
                decoder->sample_fmt, decoder->sample_rate, 0, nullptr) < 0
            || !swr || swr_init(swr) < 0) {
            swr_free(&swr);
            return fail("The sound cannot be converted for the encoder.");
        }
        route.swr.reset(swr);
        // The size of 1 is only a start; av_audio_fifo_write enlarges the buffer as needed.
        route.fifo.reset(av_audio_fifo_alloc(encoder->sample_fmt, encoder->ch_layout.nb_channels, 1));
        return route.fifo || fail("The sound buffer cannot be made.");
    }

    bool writeAll()
    {
        std::unique_ptr<AVPacket, PacketDeleter> packet(av_packet_alloc());
        if (!packet || !(m_frame = FramePtr(av_frame_alloc())) || !(m_converted = FramePtr(av_frame_alloc())))
            return fail(errorText(AVERROR(ENOMEM)));
        for (;;) {
            // Cancellation is looked at once per packet and at no later point, so a request that
            // arrives after the last packet was read no longer stops the export.
            if (m_cancelled.load())
                return m_cancelledSeen = true, false;
            const int code = av_read_frame(m_input.get(), packet.get());
            if (code == AVERROR_EOF)
                break;
            if (code < 0)
                return fail("The source cannot be read", code);
            // Streams that appear after the header (some containers add them
            // as they go) have no route and are left out.
            const auto index = static_cast<size_t>(packet->stream_index);
            StreamRoute* route = index < m_routes.size() ? &m_routes[index] : nullptr;
            bool ok = true;
            if (route && route->output)
                ok = route->encoder ? transcode(*route, packet.get()) : copy(*route, packet.get());
            // Needed for skipped and decoded packets. A copied one is already blank, because
            // av_interleaved_write_frame takes over its reference, and unreferencing it again does
            // nothing.
            av_packet_unref(packet.get());
            if (!ok)
                return false;
        }
        // Encoded routes may still hold pictures or sound in the decoder, converter, buffer and
        // encoder. All must be flushed before the trailer, after which no packet can be written.
        for (StreamRoute& route : m_routes) {
            if (route.encoder && !transcode(route, nullptr))
                return false;
        }
        const int code = av_write_trailer(m_output.get());
        return code >= 0 || fail("The output cannot be finished", code);
    }

    bool copy(StreamRoute& route, AVPacket* packet)
    {
        av_packet_rescale_ts(packet, route.input->time_base, route.output->time_base);
        packet->stream_index = route.output->index;
        // The byte position refers to the source file and means nothing in the output; -1 marks it
        // unknown.
        packet->pos = -1;
        const int code = av_interleaved_write_frame(m_output.get(), packet);
        return code >= 0 || fail("The output cannot be written", code);
    }

    // Decodes a packet (null: the end of the stream) and encodes what comes out.
    bool transcode(StreamRoute& route, AVPacket* packet)
    {
        int code = avcodec_send_packet(route.decoder.get(), packet);
        if (code < 0 && code != AVERROR_EOF)
            return fail("The source stream cannot be decoded", code);
        // One packet may yield no frame, one or several, so the decoder is emptied each time.
        // EAGAIN then means it wants more input and EOF that it is drained; both are normal ends
        // of the loop.
        while ((code = avcodec_receive_frame(route.decoder.get(), m_frame.get())) >= 0) {
            const bool ok = route.input->codecpar->codec_type == AVMEDIA_TYPE_VIDEO ? encodePicture(route, m_frame.get())
                                                                                     : queueSound(route, m_frame.get());
            av_frame_unref(m_frame.get());
            if (!ok)
                return false;
        }
        if (code != AVERROR(EAGAIN) && code != AVERROR_EOF)
            return fail("The source stream cannot be decoded", code);
        if (packet)
            return true;
        // At the end the stages are flushed in the order data flows: the decoder above, then the
        // converter and sound buffer, and the encoder last, since it accepts no frame after the
        // null one.
        if (route.fifo && !drainSound(route, true))
            return false;
        return encode(route, nullptr);
    }

    bool encodePicture(StreamRoute& route, AVFrame* picture)
    {
        AVCodecContext* encoder = route.encoder.get();
        // The old converter is released first because sws_getCachedContext either returns it or
        // frees it and makes another. This also handles a source whose picture size or format
        // changes midway.
        route.sws.reset(sws_getCachedContext(route.sws.release(), picture->width, picture->height,
            static_cast<AVPixelFormat>(picture->format), encoder->width, encoder->height, encoder->pix_fmt, SWS_BICUBIC,
            nullptr, nullptr, nullptr));
        if (!route.sws)
            return fail("The pictures cannot be converted for the encoder.");
        AVFrame* converted = m_converted.get();
        // Each picture gets a fresh buffer, since the encoder may still hold a reference to the
        // previous one and writing into that would alter a picture waiting to be encoded.
        av_frame_unref(converted);
        converted->format = encoder->pix_fmt;
        converted->width = encoder->width;
        converted->height = encoder->height;
        if (av_frame_get_buffer(converted, 0) < 0)
            return fail(errorText(AVERROR(ENOMEM)));
        sws_scale(route.sws.get(), picture->data, picture->linesize, 0, picture->height, converted->data, converted->linesize);
        // Stamps must rise for the encoder; a picture without one follows the last.
        int64_t pts = picture->best_effort_timestamp;
        if (pts != AV_NOPTS_VALUE)
            pts = av_rescale_q(pts, route.input->time_base, encoder->time_base);
        // With nextPts at 11, a stamp of 15 is kept, while a stamp of 5 or a missing one becomes
        // 11. Two pictures that rescale to the same tick are thus set one tick apart.
        converted->pts = pts == AV_NOPTS_VALUE || pts < route.nextPts ? route.nextPts : pts;
        route.nextPts = converted->pts + 1;
        return encode(route, converted);
    }

    bool queueSound(StreamRoute& route, AVFrame* sound)
    {
        const int capacity = swr_get_out_samples(route.swr.get(), sound->nb_samples);
        if (capacity < 0)
            return fail("The sound cannot be converted.");
        AVFrame* converted = m_converted.get();
        av_frame_unref(converted);
        converted->format = route.encoder->sample_fmt;
        // The capacity is an upper bound that may be 0, but a frame buffer needs at least one
        // sample. Only the count that swr_convert returns goes into the sound buffer.
        converted->nb_samples = std::max(capacity, 1);
        if (av_channel_layout_copy(&converted->ch_layout, &route.encoder->ch_layout) < 0 || av_frame_get_buffer(converted, 0) < 0)
            return fail(errorText(AVERROR(ENOMEM)));
        const int count = swr_convert(route.swr.get(), converted->data, converted->nb_samples,
            const_cast<const uint8_t**>(sound->extended_data), sound->nb_samples);
        if (count < 0)
            return fail("The sound cannot be converted", count);
        if (av_audio_fifo_write(route.fifo.get(), reinterpret_cast<void**>(converted->data), count) < count)
            return fail(errorText(AVERROR(ENOMEM)));
        // The samples have been copied into the buffer by now, so drainSound can reuse m_converted
        // for the encoder's frames.
        return drainSound(route, false);
    }

    // Encodes the queued sound in the encoder's frame size; at the end the
    // converter's tail and a short last frame go too.
    bool drainSound(StreamRoute& route, bool atEnd)
    {
        AVCodecContext* encoder = route.encoder.get();
        AVFrame* frame = m_converted.get();
        if (atEnd) {
            av_frame_unref(frame);
            frame->format = encoder->sample_fmt;
            frame->nb_samples = 4096;
            if (av_channel_layout_copy(&frame->ch_layout, &encoder->ch_layout) < 0 || av_frame_get_buffer(frame, 0) < 0)
                return fail(errorText(AVERROR(ENOMEM)));
            int count = 0;
            // A null input makes the converter give up the samples it held back for resampling.
            // They come in blocks of at most 4096 until it returns 0.
            while ((count = swr_convert(route.swr.get(), frame->data, frame->nb_samples, nullptr, 0)) > 0)
                av_audio_fifo_write(route.fifo.get(), reinterpret_cast<void**>(frame->data), count);
        }
        // With a frame size of 1024 and 2500 samples queued, two frames go out stamped 0 and 1024,
        // and 452 samples wait for more sound. At the end those 452 leave as a short frame stamped
        // 2048.
        const int frameSize = encoder->frame_size > 0 ? encoder->frame_size : 1024;
        while (av_audio_fifo_size(route.fifo.get()) >= frameSize || (atEnd && av_audio_fifo_size(route.fifo.get()) > 0)) {
            const int count = std::min(frameSize, av_audio_fifo_size(route.fifo.get()));
            av_frame_unref(frame);
            frame->format = encoder->sample_fmt;
            frame->nb_samples = count;
            frame->sample_rate = encoder->sample_rate;
            if (av_channel_layout_copy(&frame->ch_layout, &encoder->ch_layout) < 0 || av_frame_get_buffer(frame, 0) < 0)
                return fail(errorText(AVERROR(ENOMEM)));
            if (av_audio_fifo_read(route.fifo.get(), reinterpret_cast<void**>(frame->data), count) < count)
                return fail("The sound buffer cannot be read.");
            frame->pts = route.nextPts;
            route.nextPts += count;
            if (!encode(route, frame))
                return false;
        }
        return true;
    }

    // Sends a frame (null: the end) to the encoder and writes its packets.
    bool encode(StreamRoute& route, AVFrame* frame)
    {
        int code = avcodec_send_frame(route.encoder.get(), frame);
        if (code < 0)
            return fail("The stream cannot be encoded", code);
        std::unique_ptr<AVPacket, PacketDeleter> packet(av_packet_alloc());
        if (!packet)
            return fail(errorText(AVERROR(ENOMEM)));
        while ((code = avcodec_receive_packet(route.encoder.get(), packet.get())) >= 0) {
            // A picture without a length would make the last one last no time,
            // and players would drop it.
            const AVRational rate = route.encoder->framerate;
            // At 25 pictures a second and a time base of 1/1000 this gives 40 ticks. The floor of
            // 1 matters when a picture lasts less than half a tick, which would round to 0.
            if (packet->duration <= 0 && route.encoder->codec_type == AVMEDIA_TYPE_VIDEO && rate.num > 0 && rate.den > 0)
                packet->duration = std::max<int64_t>(1, av_rescale_q(1, av_inv_q(rate), route.encoder->time_base));
            av_packet_rescale_ts(packet.get(), route.encoder->time_base, route.output->time_base);
            packet->stream_index = route.output->index;
            code = av_interleaved_write_frame(m_output.get(), packet.get());
            if (code < 0)
                return fail("The output cannot be written", code);
        }
        // EAGAIN means the encoder wants another frame, EOF that it has been drained after the
        // null one. Anything else is a real failure.
        return code == AVERROR(EAGAIN) || code == AVERROR_EOF || fail("The stream cannot be encoded", code);
    }

    const std::string m_sourcePath;
    const std::string m_outputPath;
    // Refers to the session's own flag, so the session has to outlive the exporter; the queued
    // block's shared pointer sees to that.
    const std::atomic<bool>& m_cancelled;
    bool m_cancelledSeen = false;
    std::string m_error;
    std::unique_ptr<AVFormatContext, FormatDeleter> m_input;
    // Declared after the input: its streams point into the input's.
    std::vector<StreamRoute> m_routes;
    std::unique_ptr<AVFormatContext, OutputDeleter> m_output;
    // Scratch frames shared by all routes: m_frame holds what a decoder gave, m_converted what
    // goes to an encoder. This works because one packet is carried right through before the next
    // is read.
    FramePtr m_frame;
    FramePtr m_converted;
};

} // namespace

// Sessions have to be owned by a shared_ptr, as the export and its completion both call
// shared_from_this.
std::shared_ptr<VideoExportSession> VideoExportSession::create(std::string sourcePath, std::string outputPath)
{
    return std::shared_ptr<VideoExportSession>(new VideoExportSession(std::move(sourcePath), std::move(outputPath)));
}

VideoExportSession::VideoExportSession(std::string sourcePath, std::string outputPath)
    : m_sourcePath(std::move(sourcePath))
    , m_outputPath(std::move(outputPath))
{
}

std::string VideoExportSession::errorMessage() const
{
    std::lock_guard lock(m_mutex);
    return m_error;
}

// Only the first call starts anything: the exchange succeeds just once, from Unknown to Waiting.
// Later calls return at once and their completion is dropped without being run.
void VideoExportSession::exportAsynchronously(std::function<void()> completion)
{
    ExportStatus expected = ExportStatus::Unknown;
    if (!m_status.compare_exchange_strong(expected, ExportStatus::Waiting))
        return;
    {
        std::lock_guard lock(m_mutex);
        m_completion = std::move(completion);
    }
    foundation::GlobalQueue::shared().async([self = shared_from_this()] { self->run(); });
}

// Only raises the flag and returns without waiting. The status changes once the worker notices;
// raised before the export is started, it makes run finish as Cancelled straight away.
void VideoExportSession::cancelExport()
{
    m_cancelled.store(true);
}

void VideoExportSession::run()
{
    // Checked before the removal below, so an export cancelled while it waited leaves an earlier
    // output file in place.
    if (m_cancelled.load()) {
        finish(ExportStatus::Cancelled, {});
        return;
    }
    m_status.store(ExportStatus::Exporting);
    // An earlier file of the output's name is replaced, not written around.
    std::error_code removed;
    std::filesystem::remove(m_outputPath, removed);
    // A file that was not there is no error for remove, so this catches only real failures such as
    // a denied permission.
    if (removed) {
        finish(ExportStatus::Failed, "The earlier output cannot be removed: " + removed.message());
        return;
    }
    std::string error;
    ExportStatus status = ExportStatus::Failed;
    {
        // The inner scope destroys the exporter, and so closes the output file, before a partial
        // file is removed or the completion can open a finished one.
        Exporter exporter(m_sourcePath, m_outputPath, m_cancelled);
        status = exporter.run(error);
    }
    if (status != ExportStatus::Completed) {
        std::error_code ignored;
        // A half-written file is not left behind. Failing to remove it is ignored, so that the
        // export's own error is the one reported.
        std::filesystem::remove(m_outputPath, ignored);
    }
    finish(status, std::move(error));
}

// The error is stored before the status, so a thread that sees a final status also finds its
// message. The completion is moved out under the lock but called later on the main loop with the
// lock free, so it may call errorMessage without a deadlock.
void VideoExportSession::finish(ExportStatus status, std::string error)
{
    std::function<void()> completion;
    {
        std::lock_guard lock(m_mutex);
        m_error = std::move(error);
        completion = std::move(m_completion);
    }
    m_status.store(status);
    // The block keeps the session alive until its completion has run.
    foundation::RunLoop::main().post([self = shared_from_this(), completion = std::move(completion)] {
        if (completion)
            completion();
    });
}

} // namespace media
