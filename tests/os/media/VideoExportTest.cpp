/*
 * Writes short generated clips into a temporary folder, exports them to MP4 and reads the results
 * back, through libavformat for the codecs and through the decoder for the pictures. Durations and
 * thumbnails are checked on the same kind of clips. Exports go through the fixture's
 * exportAndWait, which turns the main run loop until the completion has run there and then hands
 * back the session's status. Picture colours follow from the frame number, so a lost, repeated or
 * reordered picture shows up as a wrong count or colour.
 */
#include "os/media/VideoAsset.h"
#include "os/media/VideoDecoder.h"
#include "os/media/VideoExportSession.h"

#include "os/foundation/Clock.h"
#include "os/foundation/RunLoop.h"
#include "support/ScopedTempDir.h"
#include "support/TestVideo.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using media::ExportStatus;
using media::VideoExportSession;

// The codecs of a file's streams, in order, or nothing when it does not open.
std::vector<AVCodecID> streamCodecs(const std::string& path)
{
    // A null pointer makes avformat_open_input allocate the context, and it frees it again on
    // failure, so the early return has nothing to close.
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0)
        return {};
    std::vector<AVCodecID> codecs;
    // When the streams can't be read the list stays empty, but the input was opened and still has
    // to be closed below.
    if (avformat_find_stream_info(format, nullptr) >= 0) {
        for (unsigned i = 0; i < format->nb_streams; ++i)
            codecs.push_back(format->streams[i]->codecpar->codec_id);
    }
    avformat_close_input(&format);
    return codecs;
}

// The colour of a pixel of a decoded picture (Cairo ARGB32: B, G, R, A bytes).
testsupport::TestColor colorAt(const media::VideoFrame& frame, int x, int y)
{
    // Rows are stride bytes apart, which may be more than width * 4, so the row offset must not be
    // worked out from the width. The casts make the multiplication run in size_t.
    const size_t offset = static_cast<size_t>(y) * frame.stride + static_cast<size_t>(x) * 4;
    return { frame.pixels[offset + 2], frame.pixels[offset + 1], frame.pixels[offset] };
}

::testing::AssertionResult near(testsupport::TestColor actual, testsupport::TestColor expected)
{
    // Lossy coding and the conversion between RGB and YUV shift the values a little, so each
    // channel may differ by up to 14: 200 against 214 passes, 200 against 215 does not.
    const int tolerance = 14;
    if (std::abs(actual.red - expected.red) <= tolerance && std::abs(actual.green - expected.green) <= tolerance
        && std::abs(actual.blue - expected.blue) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "rgb(" << actual.red << ", " << actual.green << ", " << actual.blue
                                         << ") is not near rgb(" << expected.red << ", " << expected.green << ", "
                                         << expected.blue << ")";
}

// The colours at the middle of each picture of a file, in order.
std::vector<testsupport::TestColor> middleColors(const std::string& path)
{
    // A file that does not open gives an empty list, which the callers notice through the number
    // of pictures they expect.
    media::VideoDecoderResult opened = media::VideoDecoder::open(path);
    std::vector<testsupport::TestColor> colors;
    if (!opened.decoder)
        return colors;
    opened.decoder->setDecodesAudio(false);
    std::shared_ptr<media::VideoFrame> picture;
    media::AudioChunk sound;
    // Sound steps are passed over, and whatever is neither picture nor sound ends the loop. The
    // end of the file and a decoding error therefore look alike here, and an error shows as too
    // few colours.
    for (;;) {
        const auto step = opened.decoder->decodeNext(picture, sound);
        if (step == media::VideoDecoder::Step::Video)
            colors.push_back(colorAt(*picture, picture->width / 2, picture->height / 2));
        else if (step != media::VideoDecoder::Step::Audio)
            break;
    }
    return colors;
}

// An MP4 file opens with a box: four bytes of size, then the four letters of its type, "ftyp". A
// file of fewer than 8 bytes puts the stream into its failed state and gives false.
bool isMp4(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    char head[8] = {};
    file.read(head, sizeof head);
    return file && std::string(head + 4, 4) == "ftyp";
}

// Puts a manual clock in place for each test. TearDown takes it out again before the members are
// destroyed, so the global clock pointer does not outlive m_clock.
class VideoExportTest : public ::testing::Test {
protected:
    void SetUp() override { foundation::setClock(&m_clock); }
    void TearDown() override { foundation::setClock(nullptr); }

    // Runs the export and the main loop until its completion has run; the
    // worker runs in real time, so the bound only ends an export that hangs.
    ExportStatus exportAndWait(const std::shared_ptr<VideoExportSession>& session)
    {
        int completions = 0;
        bool onMainThread = false;
        // The completion only notes what it saw; the checks follow after the wait. The thread has
        // to be asked inside the callback, since the code below runs on the main thread in any
        // case.
        session->exportAsynchronously([&] {
            ++completions;
            onMainThread = foundation::RunLoop::isMainThread();
        });
        EXPECT_TRUE(foundation::RunLoop::main().runUntil([&] { return completions > 0; }, 60s));
        // A few more turns give a second completion the chance to run, so that the count of
        // exactly one means something.
        for (int i = 0; i < 3; ++i)
            foundation::RunLoop::main().runOnce(10ms);
        EXPECT_EQ(completions, 1);
        EXPECT_TRUE(onMainThread);
        return session->status();
    }

    // A clip that can't be written is reported under its name but does not stop the test here; the
    // steps that use the path then fail as well.
    std::string writeVideo(const std::string& name, const testsupport::TestVideoOptions& options)
    {
        const std::string path = m_dir / name;
        EXPECT_TRUE(testsupport::writeTestVideo(path, options)) << name;
        return path;
    }

    foundation::ManualClock m_clock;
    testsupport::ScopedTempDir m_dir { "video-export" };
};

TEST_F(VideoExportTest, StreamsThatFitMp4AreCopiedAndOthersEncodedAgain)
{
    struct Case {
        const char* name;
        const char* codec;
        const char* container;
        bool withAudio;
        // Whether the pictures must keep the codec of the source. Where it is false, the test
        // accepts either of two codecs.
        bool videoCopied;
    };
    const Case cases[] = {
        // MPEG-4 pictures in a QuickTime file: copied as they are.
        { "clip.MOV", "mpeg4", "mov", false, true },
        // The same pictures beside PCM sound in Matroska: the pictures are
        // copied, the sound becomes AAC.
        { "clip.mkv", "mpeg4", "matroska", true, true },
        // Lossless FFV1 pictures have no place in MPEG-4: encoded again.
        { "lossless.mkv", "ffv1", "matroska", true, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TestVideoOptions options;
        options.videoCodec = c.codec;
        options.container = c.container;
        options.withAudio = c.withAudio;
        options.frameCount = 10;
        const std::string source = writeVideo(c.name, options);
        // The ending is added to the whole name, giving clip.MOV.mp4 and clip.mkv.mp4. Replacing
        // the old ending would give both cases the same output, clip.mp4.
        const std::string output = m_dir / (std::string(c.name) + ".mp4");
        auto session = VideoExportSession::create(source, output);
        ASSERT_EQ(exportAndWait(session), ExportStatus::Completed) << session->errorMessage();
        EXPECT_EQ(session->errorMessage(), "");
        EXPECT_TRUE(isMp4(output));

        const std::vector<AVCodecID> codecs = streamCodecs(output);
        // This has to be an ASSERT, because the lines below index the list: pictures are expected
        // at 0 and sound at 1.
        ASSERT_EQ(codecs.size(), c.withAudio ? 2u : 1u);
        if (c.videoCopied) {
            EXPECT_EQ(codecs[0], AV_CODEC_ID_MPEG4);
        } else {
            EXPECT_TRUE(codecs[0] == AV_CODEC_ID_H264 || codecs[0] == AV_CODEC_ID_MPEG4) << avcodec_get_name(codecs[0]);
        }
        if (c.withAudio) {
            EXPECT_EQ(codecs[1], AV_CODEC_ID_AAC);
        }

        // Every picture arrives, in order and in its colour, and the length
        // stays.
        const std::vector<testsupport::TestColor> colors = middleColors(output);
        // The count is settled first, so that the loop compares all ten pictures and can't pass on
        // a shorter list.
        ASSERT_EQ(colors.size(), 10u);
        for (size_t i = 0; i < colors.size(); ++i)
            EXPECT_TRUE(near(colors[i], testsupport::testVideoColor(static_cast<int>(i)))) << "picture " << i;
        const std::optional<double> duration = media::videoDuration(output);
        ASSERT_TRUE(duration);
        // Ten pictures last one second, so the clips run at ten pictures a second. The tolerance
        // is the length of one picture.
        EXPECT_NEAR(*duration, 1.0, 0.1);
    }
}

TEST_F(VideoExportTest, AnEarlierOutputOfTheSameNameIsReplaced)
{
    testsupport::TestVideoOptions options;
    options.container = "mov";
    const std::string source = writeVideo("clip.MOV", options);
    const std::string output = m_dir / "clip.mp4";
    // The temporary stream closes at the end of the statement, so the old text is on disk before
    // the export starts.
    std::ofstream(output) << "an earlier export";
    auto session = VideoExportSession::create(source, output);
    ASSERT_EQ(exportAndWait(session), ExportStatus::Completed) << session->errorMessage();
    EXPECT_TRUE(isMp4(output));
    // The options leave frameCount at its default, which gives five pictures.
    EXPECT_EQ(middleColors(output).size(), 5u);
}

TEST_F(VideoExportTest, SourcesThatAreNoVideoFailAndLeaveNoOutput)
{
    const std::string text = m_dir / "notes.txt";
    std::ofstream(text) << "not a video at all";
    const std::string output = m_dir / "out.mp4";
    // Three ways to be no video: a file of plain text, a path where nothing exists, and a folder.
    for (const std::string& source : { text, m_dir / "missing.mov", m_dir.path() }) {
        SCOPED_TRACE(source);
        // The earlier output is written anew in each round, because the failed export before it
        // removed the file. Without this the last check would pass in later rounds even if nothing
        // were removed.
        std::ofstream(output) << "an earlier export";
        auto session = VideoExportSession::create(source, output);
        EXPECT_EQ(exportAndWait(session), ExportStatus::Failed);
        EXPECT_NE(session->errorMessage(), "");
        EXPECT_FALSE(std::filesystem::exists(output));
    }
}

TEST_F(VideoExportTest, ACancelledExportEndsCancelledAndWritesNothing)
{
    const std::string source = writeVideo("clip.mkv", {});
    const std::string output = m_dir / "clip.mp4";
    auto session = VideoExportSession::create(source, output);
    // The cancel comes before the start. The export that follows must still run its completion,
    // once and on the main thread, or exportAndWait fails.
    session->cancelExport();
    EXPECT_EQ(exportAndWait(session), ExportStatus::Cancelled);
    EXPECT_FALSE(std::filesystem::exists(output));

    // A session exports once: a second start does nothing.
    int completions = 0;
    // The session has already ended, so the counter must stay at 0 while the loop gets a few turns
    // to deliver a stray completion.
    session->exportAsynchronously([&] { ++completions; });
    for (int i = 0; i < 3; ++i)
        foundation::RunLoop::main().runOnce(10ms);
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(session->status(), ExportStatus::Cancelled);
}

TEST_F(VideoExportTest, ThumbnailIsTheFirstPictureUprightWithinTheLimit)
{
    struct Case {
        const char* name;
        int width;
        int height;
        int rotation;
        int expectedWidth;
        int expectedHeight;
    };
    // The expected sizes come from turning first and scaling after. 640 x 360 is scaled by 192 /
    // 640 = 0.3 to 192 x 108. 320 x 160 turned a quarter is 160 x 320, and 192 / 320 = 0.6 makes
    // it 96 x 192. 64 x 48 is within the limit and is not enlarged.
    const Case cases[] = {
        // A small picture keeps its size.
        { "small.mov", 64, 48, 0, 64, 48 },
        // A wide one shrinks to the width limit, keeping its shape.
        { "wide.mov", 640, 360, 0, 192, 108 },
        // A phone's portrait clip: stored wide, shown turned a quarter clockwise.
        { "portrait.mov", 320, 160, 90, 96, 192 },
        { "upside-down.mov", 320, 160, 180, 192, 96 },
        { "left.mov", 320, 160, 270, 96, 192 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TestVideoOptions options;
        options.container = "mov";
        options.width = c.width;
        options.height = c.height;
        options.rotation = c.rotation;
        // Two halves of different colours tell the turns apart: 90 and 270 give the same size, and
        // so would 0 and 180.
        options.twoTone = true;
        const std::string path = writeVideo(c.name, options);
        const media::VideoThumbnailResult result = media::videoThumbnail(path, 192, 192);
        ASSERT_TRUE(result.frame) << result.errorMessage;
        const media::VideoFrame& frame = *result.frame;
        EXPECT_EQ(frame.width, c.expectedWidth);
        EXPECT_EQ(frame.height, c.expectedHeight);
        EXPECT_EQ(frame.time, 0);

        // The stored left half (frame 0's colour) ends up where the turn puts
        // it: on top after a quarter turn clockwise, at the bottom after three.
        const int w = frame.width, h = frame.height;
        const testsupport::TestColor left = testsupport::testVideoColor(0);
        const testsupport::TestColor right = testsupport::testVideoColor(1);
        // The samples lie in the middle of each half, away from the seam where scaling mixes the
        // colours. For the 96 x 192 portrait they are at (48, 48) and (48, 144).
        switch (c.rotation) {
        case 0:
            EXPECT_TRUE(near(colorAt(frame, w / 4, h / 2), left));
            EXPECT_TRUE(near(colorAt(frame, w * 3 / 4, h / 2), right));
            break;
        case 90:
            EXPECT_TRUE(near(colorAt(frame, w / 2, h / 4), left));
            EXPECT_TRUE(near(colorAt(frame, w / 2, h * 3 / 4), right));
            break;
        case 180:
            EXPECT_TRUE(near(colorAt(frame, w * 3 / 4, h / 2), left));
            EXPECT_TRUE(near(colorAt(frame, w / 4, h / 2), right));
            break;
        case 270:
            EXPECT_TRUE(near(colorAt(frame, w / 2, h * 3 / 4), left));
            EXPECT_TRUE(near(colorAt(frame, w / 2, h / 4), right));
            break;
        }
    }
}

TEST_F(VideoExportTest, ExportKeepsTheTurnOfThePictures)
{
    testsupport::TestVideoOptions options;
    options.container = "mov";
    options.width = 320;
    options.height = 160;
    options.rotation = 90;
    options.twoTone = true;
    const std::string source = writeVideo("portrait.MOV", options);
    const std::string output = m_dir / "portrait.mp4";
    auto session = VideoExportSession::create(source, output);
    ASSERT_EQ(exportAndWait(session), ExportStatus::Completed) << session->errorMessage();
    // The thumbnail is shown upright, so its size tells whether the turn survived: 96 x 192 if it
    // did, 192 x 96 if it was lost. The check holds whether the export stores the turn or turns
    // the pixels.
    const media::VideoThumbnailResult thumbnail = media::videoThumbnail(output, 192, 192);
    ASSERT_TRUE(thumbnail.frame) << thumbnail.errorMessage;
    EXPECT_EQ(thumbnail.frame->width, 96);
    EXPECT_EQ(thumbnail.frame->height, 192);
}

TEST_F(VideoExportTest, DurationAndThumbnailOfFilesThatAreNoVideo)
{
    const std::string text = m_dir / "notes.txt";
    std::ofstream(text) << "not a video at all";
    EXPECT_FALSE(media::videoDuration(text));
    EXPECT_FALSE(media::videoDuration(m_dir / "missing.mp4"));
    const media::VideoThumbnailResult result = media::videoThumbnail(text, 192, 192);
    EXPECT_FALSE(result.frame);
    EXPECT_NE(result.errorMessage, "");

    const std::string clip = writeVideo("clip.mov", {});
    // A width limit of 0 gives no frame even for a good clip.
    EXPECT_FALSE(media::videoThumbnail(clip, 0, 192).frame);
    const std::optional<double> duration = media::videoDuration(clip);
    ASSERT_TRUE(duration);
    // The default five pictures at ten a second last half a second.
    EXPECT_NEAR(*duration, 0.5, 0.02);
}

} // namespace
