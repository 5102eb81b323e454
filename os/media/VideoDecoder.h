#pragma once

#include "os/media/Player.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct AVFrame;

namespace media {

// What a media file holds, as the decoder found it when it was opened.
struct VideoFileInfo {
    double duration = 0; // seconds; 0 when the container does not say
    int width = 0;       // 0 without a video stream
    int height = 0;
    bool hasVideo = false;
    bool hasAudio = false;
    // How far the pictures are turned clockwise for display (0, 90, 180 or
    // 270 degrees), from the video stream's display matrix; the decoded
    // pictures themselves are as stored.
    int rotation = 0;
    // The sound as decodeNext delivers it: 1 or 2 channels of signed 16-bit
    // samples at the file's own rate.
    int audioChannels = 0;
    int audioSampleRate = 0;
};

// A run of decoded sound, interleaved signed 16-bit samples.
struct AudioChunk {
    double time = 0; // seconds from the start of the file
    int channels = 0;
    int sampleRate = 0;
    std::vector<int16_t> samples;

    int64_t frames() const { return channels > 0 ? static_cast<int64_t>(samples.size()) / channels : 0; }
    double endTime() const { return sampleRate > 0 ? time + static_cast<double>(frames()) / sampleRate : time; }
};

class VideoDecoder;
struct VideoDecoderResult {
    std::unique_ptr<VideoDecoder> decoder;
    std::string errorMessage; // why opening failed when decoder is null
};

// Reads a media file (any container and codecs the installed FFmpeg reads):
// the first video stream as pictures in Cairo's ARGB32 layout, and the first
// audio stream as 16-bit PCM, in the order the file stores them. Times count
// from the container's start, so pictures and sound share one time line.
//
// Thread: one decoder is used by one thread at a time.
class VideoDecoder {
public:
    // Opens a file by its path (UTF-8). A folder, a missing file or a file
    // without a decodable video or audio stream fails with a message.
    [[nodiscard]] static VideoDecoderResult open(const std::string& path);

    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    [[nodiscard]] const VideoFileInfo& info() const { return m_info; }

    // Off: audio packets are skipped undecoded (no sound output). On at first.
    void setDecodesAudio(bool decodes) { m_decodesAudio = decodes; }

    enum class Step { Video, Audio, End, Error };
    // Decodes until one picture or one run of sound is ready and hands it out
    // through `video` or `audio`. End once both streams are exhausted; Error
    // (with errorMessage) when reading or decoding failed.
    [[nodiscard]] Step decodeNext(std::shared_ptr<VideoFrame>& video, AudioChunk& audio);
    [[nodiscard]] const std::string& errorMessage() const { return m_errorMessage; }

    // Moves to a time in seconds. The next picture handed out is the one that
    // shows at that time (the last that starts at or before it), and sound
    // starts exactly there. False when the file cannot seek.
    [[nodiscard]] bool seek(double seconds);

    struct State;

private:
    explicit VideoDecoder(std::unique_ptr<State> state);
    [[nodiscard]] bool receiveVideo(std::shared_ptr<VideoFrame>& video, bool& produced);
    [[nodiscard]] bool receiveAudio(AudioChunk& audio, bool& produced);
    [[nodiscard]] bool readPacket();
    [[nodiscard]] bool convertPicture(AVFrame* source, std::shared_ptr<VideoFrame>& video);
    [[nodiscard]] bool convertSound(AudioChunk& audio, bool& produced);
    Step fail(const std::string& message);

    std::unique_ptr<State> m_state;
    VideoFileInfo m_info;
    std::string m_errorMessage;
    bool m_decodesAudio = true;
};

} // namespace media
