/*
 * Checks AudioDecoder against sound generated by the test helpers. WAV data is lossless, so its
 * samples are compared one by one with the signal that was written, from a file and from memory;
 * resampled and Vorbis output is checked by length and loudness within tolerances. Lengths and
 * positions passed to read and seek are in frames, while the sample vectors hold one entry per
 * channel of a frame. Tests check that opening gave a decoder before they use it, and failed opens
 * must carry an error code and message.
 */
#include "os/media/AudioDecoder.h"

#include "os/media/AudioTestFiles.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace {

using media::AudioDecoder;
using ostrel::testing::TestFolder;
namespace t = ostrel::testing;

// Reads to the end in blocks of `chunk` frames and returns the interleaved samples. A count of 0
// is the end and a negative one an error, which fails the test but still returns what was read so
// far.
std::vector<int16_t> readAll(AudioDecoder& decoder, int64_t chunk = 1000)
{
    std::vector<int16_t> all;
    std::vector<int16_t> buffer(static_cast<size_t>(chunk * decoder.outputChannels()));
    while (true) {
        const int64_t count = decoder.read(buffer.data(), chunk);
        if (count <= 0) {
            EXPECT_EQ(count, 0) << "decoding error";
            break;
        }
        // The last block may be short, so only the frames reported are copied; the rest of the
        // buffer holds samples from the block before.
        all.insert(all.end(), buffer.begin(), buffer.begin() + count * decoder.outputChannels());
    }
    return all;
}

// Root mean square, a measure of loudness that tells a tone from silence; an empty vector gives 0
// instead of a division by zero.
double rms(const std::vector<int16_t>& samples)
{
    double sum = 0;
    for (int16_t s : samples)
        sum += static_cast<double>(s) * s;
    return samples.empty() ? 0 : std::sqrt(sum / samples.size());
}

struct WavCase {
    int channels;
    int sampleRate;
    int64_t frames;
};

class AudioDecoderWavTest : public ::testing::TestWithParam<WavCase> { };

TEST_P(AudioDecoderWavTest, DecodesFileAndMemoryToTheWrittenSamples)
{
    const WavCase c = GetParam();
    TestFolder folder;
    const std::string bytes = t::wavBytes(c.channels, c.sampleRate, c.frames);
    const std::string path = folder.write("tone.wav", bytes).string();
    const std::vector<int16_t> expected = t::testSignal(c.channels, c.sampleRate, c.frames);

    auto fromFile = AudioDecoder::openFile(path);
    auto fromMemory = AudioDecoder::openMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    // Both ways of opening must pass the same checks, so a difference between file and memory
    // input shows here.
    for (auto* result : { &fromFile, &fromMemory }) {
        ASSERT_TRUE(result->decoder) << result->errorMessage;
        AudioDecoder& decoder = *result->decoder;
        EXPECT_EQ(decoder.info().channels, c.channels);
        EXPECT_EQ(decoder.info().sampleRate, c.sampleRate);
        EXPECT_EQ(decoder.info().frames, c.frames);
        EXPECT_NEAR(decoder.info().duration, static_cast<double>(c.frames) / c.sampleRate, 1e-9);
        EXPECT_EQ(readAll(decoder), expected);
    }
}

// With blocks of 1000 frames, 4410 frames end in a short block of 410, 3000 fill whole blocks
// exactly, and a single frame is the shortest sound tried.
INSTANTIATE_TEST_SUITE_P(Formats, AudioDecoderWavTest, ::testing::Values(
    WavCase { 1, 44100, 4410 },
    WavCase { 2, 22050, 3000 },
    WavCase { 1, 8000, 1 }));

TEST(AudioDecoderTest, SeekLandsOnTheExactFrame)
{
    TestFolder folder;
    const std::string path = folder.write("tone.wav", t::wavBytes(2, 44100, 20000)).string();
    const std::vector<int16_t> expected = t::testSignal(2, 44100, 20000);
    auto opened = AudioDecoder::openFile(path);
    ASSERT_TRUE(opened.decoder);
    // The order mixes jumps forward and back: into the middle, to the start, to the last ten
    // frames, and back near the start.
    for (int64_t frame : { 12345, 0, 19990, 7 }) {
        ASSERT_TRUE(opened.decoder->seek(frame));
        std::vector<int16_t> out(20);
        ASSERT_EQ(opened.decoder->read(out.data(), 10), std::min<int64_t>(10, 20000 - frame)) << "frame " << frame;
        // Ten stereo frames make 20 samples, so sample i belongs to frame + i / 2; the bound keeps
        // the index inside the expected signal.
        for (int i = 0; i < 20 && frame + i / 2 < 20000; ++i)
            EXPECT_EQ(out[i], expected[static_cast<size_t>(frame * 2 + i)]) << "frame " << frame << " sample " << i;
    }
    // The sound has 20000 frames; seeking beyond them still succeeds, and the next read reports
    // the end rather than an error.
    ASSERT_TRUE(opened.decoder->seek(50000));
    int16_t sample[2];
    EXPECT_EQ(opened.decoder->read(sample, 1), 0) << "a seek past the end leaves the decoder at the end";
}

TEST(AudioDecoderTest, OutputFormatMixesAndResamples)
{
    TestFolder folder;
    const std::string path = folder.write("tone.wav", t::wavBytes(2, 22050, 22050)).string();
    auto opened = AudioDecoder::openFile(path);
    ASSERT_TRUE(opened.decoder);
    ASSERT_TRUE(opened.decoder->setOutputFormat(1, 44100));
    const std::vector<int16_t> samples = readAll(*opened.decoder);
    // One second of sound at 22050 Hz becomes about 44100 mono samples; the margin leaves room for
    // the resampler's edges.
    EXPECT_NEAR(static_cast<double>(samples.size()), 44100, 100);
    EXPECT_GT(rms(samples), 3000);

    // Three output channels and a rate of zero are refused, and the mono format set before must
    // survive both attempts.
    EXPECT_FALSE(opened.decoder->setOutputFormat(3, 44100));
    EXPECT_FALSE(opened.decoder->setOutputFormat(2, 0));
    EXPECT_EQ(opened.decoder->outputChannels(), 1) << "a refused format changes nothing";
}

TEST(AudioDecoderTest, ReportsMoreThanTwoChannelsAndDecodesThemAsStereo)
{
    TestFolder folder;
    const std::string path = folder.write("three.wav", t::wavBytes(3, 8000, 800)).string();
    auto opened = AudioDecoder::openFile(path);
    ASSERT_TRUE(opened.decoder) << opened.errorMessage;
    EXPECT_EQ(opened.decoder->info().channels, 3);
    EXPECT_EQ(opened.decoder->outputChannels(), 2);
    // 800 frames of three channels come out as 800 stereo frames, which is 1600 samples.
    EXPECT_EQ(readAll(*opened.decoder).size(), 1600u);
}

TEST(AudioDecoderTest, RefusesMissingAndDamagedInput)
{
    TestFolder folder;
    // The file is named .wav but has no WAV header, so the name alone must not be enough to open
    // it.
    const std::string garbage(4000, 'x');
    const std::string garbagePath = folder.write("noise.wav", garbage).string();
    const auto missing = AudioDecoder::openFile((folder.path() / "missing.ogg").string());
    const auto damaged = AudioDecoder::openFile(garbagePath);
    const auto empty = AudioDecoder::openMemory(nullptr, 0);
    for (const auto* result : { &missing, &damaged, &empty }) {
        EXPECT_FALSE(result->decoder);
        EXPECT_LT(result->errorCode, 0);
        EXPECT_FALSE(result->errorMessage.empty());
    }
}

TEST(AudioDecoderTest, DecodesOggVorbis)
{
    if (!t::vorbisEncoder())
        GTEST_SKIP() << "this FFmpeg has no Vorbis encoder to make the Ogg file with";
    TestFolder folder;
    const std::string path = (folder.path() / "tone.ogg").string();
    ASSERT_TRUE(t::writeOgg(path, 2, 44100, 11025));
    auto opened = AudioDecoder::openFile(path);
    ASSERT_TRUE(opened.decoder) << opened.errorMessage;
    AudioDecoder& decoder = *opened.decoder;
    EXPECT_EQ(decoder.info().codecName, "vorbis");
    EXPECT_EQ(decoder.info().channels, 2);
    EXPECT_EQ(decoder.info().sampleRate, 44100);
    // Vorbis works in blocks, so the length may differ from the one written; the margin is about a
    // tenth of it.
    EXPECT_NEAR(static_cast<double>(decoder.info().frames), 11025, 1100);
    const std::vector<int16_t> samples = readAll(decoder);
    EXPECT_NEAR(static_cast<double>(samples.size()) / 2, 11025, 1100);
    EXPECT_GT(rms(samples), 5000) << "the tone survives encoding";

    ASSERT_TRUE(decoder.seek(5000));
    // Room for 20000 stereo frames, more than the sound has left after the seek, so the buffer
    // does not limit the count.
    std::vector<int16_t> tail(2 * 20000);
    const int64_t count = decoder.read(tail.data(), 20000);
    // Compressed streams seek to the frame stamps the codec reports, which
    // after a flush of the Vorbis decoder may be off by a block or two.
    EXPECT_NEAR(static_cast<double>(count), 11025 - 5000, 2048);
}

} // namespace
