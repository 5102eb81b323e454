#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace media {

// What a sound file holds, as the decoder found it when it was opened.
struct AudioFileInfo {
    int channels = 0;
    int sampleRate = 0;
    // Length in frames at the file's own rate. Exact for PCM files; for
    // compressed ones it is the container's figure, so a read may end a few
    // frames earlier or later.
    int64_t frames = 0;
    double duration = 0; // seconds
    std::string codecName;
};

// Result of opening a sound: the decoder, or an error code and message.
class AudioDecoder;
struct AudioDecoderResult {
    std::unique_ptr<AudioDecoder> decoder;
    int errorCode = 0; // a negative FFmpeg error code when decoder is null
    std::string errorMessage;
};

// Decodes one sound (WAV, MP3, Ogg Vorbis, AAC/M4A and whatever else the
// installed FFmpeg reads) to interleaved signed 16-bit PCM in native byte
// order, at an output rate and channel count of the caller's choice (the
// file's own by default). Reads deliver whole frames; seeks are accurate to
// the frame.
//
// Thread: one decoder is used by one thread at a time; different decoders
// are independent.
class AudioDecoder {
public:
    // Opens a file by its path (UTF-8). Never throws.
    [[nodiscard]] static AudioDecoderResult openFile(const std::string& path);
    // Opens an encoded sound held in memory; the decoder keeps its own copy.
    [[nodiscard]] static AudioDecoderResult openMemory(const uint8_t* data, size_t size);

    ~AudioDecoder();
    AudioDecoder(const AudioDecoder&) = delete;
    AudioDecoder& operator=(const AudioDecoder&) = delete;

    [[nodiscard]] const AudioFileInfo& info() const { return m_info; }

    // Chooses what reads deliver: 1 or 2 channels (mixed or split as needed)
    // at `sampleRate` Hz (resampled when it differs from the file's). False
    // with nothing changed for values out of range or a converter that cannot
    // be made. Resets the stream position to the start.
    [[nodiscard]] bool setOutputFormat(int channels, int sampleRate);
    [[nodiscard]] int outputChannels() const { return m_outChannels; }
    [[nodiscard]] int outputSampleRate() const { return m_outRate; }

    // Reads up to `frames` frames into `out` (room for frames × channels
    // samples). Returns the frames read: fewer than asked only at the end of
    // the sound, 0 at the end, -1 on a decoding error.
    [[nodiscard]] int64_t read(int16_t* out, int64_t frames);

    // Moves to an output frame; the next read starts there. A frame past the
    // end leaves the decoder at the end. False when the file cannot seek.
    [[nodiscard]] bool seek(int64_t frame);

    struct State;

private:
    explicit AudioDecoder(std::unique_ptr<State> state);
    [[nodiscard]] static AudioDecoderResult open(std::unique_ptr<State> state, const char* url);
    [[nodiscard]] bool decodeMore();
    [[nodiscard]] bool convertFrame();
    void resetConverter();

    std::unique_ptr<State> m_state;
    AudioFileInfo m_info;
    int m_outChannels = 0;
    int m_outRate = 0;
    // Converted samples not yet handed out, and how many to drop after a seek.
    std::vector<int16_t> m_pending;
    size_t m_pendingOffset = 0;
    int64_t m_skipFrames = 0;
    bool m_endOfInput = false;
    bool m_flushed = false;
};

} // namespace media
