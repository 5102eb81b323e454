#include "os/media/Player.h"

#include "os/foundation/Clock.h"
#include "os/foundation/Crypto.h"
#include "os/foundation/RunLoop.h"
#include "os/foundation/Sandbox.h"
#include "support/ScopedTempDir.h"
#include "support/TestHttpServer.h"
#include "support/TestVideo.h"
#include "support/WaveDriverRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <system_error>

namespace {

using namespace std::chrono_literals;
using media::Player;
using media::PlayerItem;
using media::PlayerItemStatus;
using media::VideoFrame;

// The colour of a picture's middle pixel (B, G, R, A bytes).
testsupport::TestColor middleColor(const VideoFrame& frame)
{
    const size_t offset = static_cast<size_t>(frame.height / 2) * frame.stride + static_cast<size_t>(frame.width / 2) * 4;
    return { frame.pixels[offset + 2], frame.pixels[offset + 1], frame.pixels[offset] };
}

::testing::AssertionResult showsColorOf(const std::shared_ptr<const VideoFrame>& frame, int index)
{
    if (!frame)
        return ::testing::AssertionFailure() << "no picture";
    const testsupport::TestColor actual = middleColor(*frame);
    const testsupport::TestColor expected = testsupport::testVideoColor(index);
    const int tolerance = 12;
    if (std::abs(actual.red - expected.red) <= tolerance && std::abs(actual.green - expected.green) <= tolerance
        && std::abs(actual.blue - expected.blue) <= tolerance && frame->pixels[3] == 255)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "rgb(" << actual.red << ", " << actual.green << ", " << actual.blue
                                         << ") is not the colour of frame " << index << " rgb(" << expected.red << ", "
                                         << expected.green << ", " << expected.blue << ")";
}

bool frameAt(const Player& player, double time)
{
    auto frame = player.currentFrame();
    return frame && std::abs(frame->time - time) < 1e-6;
}

class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        foundation::setClock(&m_clock);
        ASSERT_TRUE(testsupport::writeTestVideo(m_video));
    }
    void TearDown() override { foundation::setClock(nullptr); }

    // Runs the main loop until done() holds; the workers run in real time, so
    // the bound is only there to end a test that would never get there.
    static bool runUntil(const std::function<bool()>& done)
    {
        return foundation::RunLoop::main().runUntil(done, 30s);
    }
    // Lets the main loop run a few turns without moving the clock.
    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            foundation::RunLoop::main().runOnce(10ms);
    }
    std::shared_ptr<PlayerItem> openItem(const std::string& path)
    {
        auto item = PlayerItem::create(path);
        EXPECT_TRUE(runUntil([&] { return item->status() != PlayerItemStatus::Unknown; })) << path;
        return item;
    }

    foundation::ManualClock m_clock;
    testsupport::ScopedTempDir m_dir { "player" };
    std::string m_video = m_dir / "colors.mkv";
};

TEST_F(PlayerTest, ItemOfAVideoFileBecomesReadyWithItsDurationAndSize)
{
    struct Case {
        const char* codec;
        const char* container;
        const char* file;
    };
    const Case cases[] = {
        { "mpeg4", "matroska", "a.mkv" },
        { "mjpeg", "avi", "b.avi" },
        { "mpeg4", "mov", "c.mov" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        testsupport::TestVideoOptions options;
        options.videoCodec = c.codec;
        options.container = c.container;
        ASSERT_TRUE(testsupport::writeTestVideo(m_dir / c.file, options));
        auto item = PlayerItem::create(m_dir / c.file);
        int changes = 0;
        item->addObserver(PlayerItem::Event::StatusChanged, [&] { ++changes; });
        EXPECT_EQ(item->status(), PlayerItemStatus::Unknown);
        EXPECT_EQ(item->duration(), 0);
        ASSERT_TRUE(runUntil([&] { return changes > 0; }));
        settle();
        EXPECT_EQ(changes, 1);
        EXPECT_EQ(item->status(), PlayerItemStatus::ReadyToPlay) << item->errorMessage();
        EXPECT_NEAR(item->duration(), 0.5, 0.011);
        EXPECT_EQ(item->videoWidth(), 64);
        EXPECT_EQ(item->videoHeight(), 48);
        EXPECT_TRUE(item->hasAudio());
        EXPECT_EQ(item->errorMessage(), "");

        // The first picture shows before playing, in its own colour.
        Player player(item);
        ASSERT_TRUE(runUntil([&] { return player.currentFrame() != nullptr; }));
        EXPECT_TRUE(showsColorOf(player.currentFrame(), 0));
        EXPECT_EQ(player.currentFrame()->width, 64);
        EXPECT_EQ(player.currentFrame()->stride, 64 * 4);
    }
}

TEST_F(PlayerTest, PathsThatHoldNoMediaFail)
{
    const std::string text = m_dir / "notes.txt";
    std::ofstream(text) << "These are notes, not a video.\n";
    const std::string paths[] = { m_dir.path(), text, m_dir / "missing.mkv", "" };
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        auto item = openItem(path);
        EXPECT_EQ(item->status(), PlayerItemStatus::Failed);
        EXPECT_NE(item->errorMessage(), "");
        EXPECT_EQ(item->duration(), 0);
        EXPECT_EQ(item->videoWidth(), 0);

        Player player(item);
        player.play();
        EXPECT_EQ(player.rate(), 0);
        EXPECT_EQ(player.currentFrame(), nullptr);
    }
}

TEST_F(PlayerTest, AFileThatBreaksAfterOpeningReportsFailureToPlayToTheEnd)
{
    auto item = openItem(m_video);
    ASSERT_EQ(item->status(), PlayerItemStatus::ReadyToPlay);
    std::ofstream(m_video, std::ios::trunc) << "gone";
    int failures = 0;
    int ends = 0;
    item->addObserver(PlayerItem::Event::FailedToPlayToEndTime, [&] { ++failures; });
    item->addObserver(PlayerItem::Event::DidPlayToEndTime, [&] { ++ends; });
    Player player(item);
    player.play();
    ASSERT_TRUE(runUntil([&] { return failures > 0; }));
    m_clock.advance(1s);
    settle();
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(ends, 0);
    EXPECT_EQ(player.rate(), 0);
}

TEST_F(PlayerTest, PlayingShowsEachPictureInTurnAndEndsOnce)
{
    auto item = openItem(m_video);
    Player player(item);
    std::vector<double> shown;
    player.setFrameHandler([&] {
        if (auto frame = player.currentFrame())
            shown.push_back(frame->time);
    });
    int ends = 0;
    item->addObserver(PlayerItem::Event::DidPlayToEndTime, [&] { ++ends; });
    ASSERT_TRUE(runUntil([&] { return frameAt(player, 0); }));

    player.play();
    EXPECT_EQ(player.rate(), 1);
    for (int i = 1; i < 5; ++i) {
        SCOPED_TRACE(i);
        m_clock.advance(100ms);
        ASSERT_TRUE(runUntil([&] { return frameAt(player, i * 0.1); }));
        EXPECT_NEAR(player.currentTime(), i * 0.1, 1e-9);
        EXPECT_TRUE(showsColorOf(player.currentFrame(), i));
    }
    m_clock.advance(100ms);
    ASSERT_TRUE(runUntil([&] { return ends > 0; }));
    EXPECT_EQ(player.rate(), 0);
    EXPECT_DOUBLE_EQ(player.currentTime(), 0.5);

    // Time going on changes nothing: the position stays at the end and the
    // end is reported once, also when play is asked for again.
    player.play();
    m_clock.advance(300ms);
    settle();
    EXPECT_EQ(ends, 1);
    EXPECT_DOUBLE_EQ(player.currentTime(), 0.5);
    EXPECT_TRUE(frameAt(player, 0.4));
    EXPECT_EQ(shown, (std::vector<double> { 0, 0.1, 0.2, 0.3, 0.4 }));

    // A seek to the start plays it again.
    player.seek(0);
    EXPECT_EQ(player.currentTime(), 0);
    player.play();
    ASSERT_TRUE(runUntil([&] { return frameAt(player, 0); }));
    EXPECT_TRUE(showsColorOf(player.currentFrame(), 0));
    for (int i = 1; i <= 5; ++i) {
        m_clock.advance(100ms);
        ASSERT_TRUE(runUntil([&] { return i == 5 ? ends == 2 : frameAt(player, i * 0.1); })) << i;
    }
    EXPECT_DOUBLE_EQ(player.currentTime(), 0.5);
}

TEST_F(PlayerTest, PauseHoldsThePositionAndPlayGoesOnFromIt)
{
    auto item = openItem(m_video);
    Player player(item);
    player.play();
    ASSERT_TRUE(runUntil([&] { return frameAt(player, 0); }));
    m_clock.advance(150ms);
    ASSERT_TRUE(runUntil([&] { return frameAt(player, 0.1); }));
    player.pause();
    EXPECT_EQ(player.rate(), 0);
    EXPECT_NEAR(player.currentTime(), 0.15, 1e-9);

    m_clock.advance(1s);
    settle();
    EXPECT_NEAR(player.currentTime(), 0.15, 1e-9);
    EXPECT_TRUE(frameAt(player, 0.1));

    player.play();
    m_clock.advance(100ms);
    ASSERT_TRUE(runUntil([&] { return frameAt(player, 0.2); }));
    EXPECT_NEAR(player.currentTime(), 0.25, 1e-9);
}

TEST_F(PlayerTest, SeekShowsThePictureAtTheTime)
{
    auto item = openItem(m_video);
    Player player(item);
    ASSERT_TRUE(runUntil([&] { return frameAt(player, 0); }));
    struct Case {
        double seek;
        double expectedTime; // the position afterwards, whole milliseconds
        int frame;
    };
    const Case cases[] = {
        { 0.25, 0.25, 2 },
        { 0.1, 0.1, 1 },
        { 0.4999, 0.5, 4 },
        { 0.0994, 0.099, 0 },
        { 0.3, 0.3, 3 },
        { 7.0, 0.5, 4 },
        { -2.0, 0.0, 0 },
        { std::numeric_limits<double>::quiet_NaN(), 0.0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seek);
        player.seek(c.seek);
        EXPECT_DOUBLE_EQ(player.currentTime(), c.expectedTime);
        ASSERT_TRUE(runUntil([&] { return frameAt(player, c.frame * 0.1); }));
        EXPECT_TRUE(showsColorOf(player.currentFrame(), c.frame));
        EXPECT_EQ(player.rate(), 0);
    }
}

TEST_F(PlayerTest, PlayBeforeTheItemIsReadyStartsWhenItIs)
{
    auto item = PlayerItem::create(m_video);
    Player player(item);
    player.play();
    EXPECT_EQ(player.rate(), 1);
    EXPECT_EQ(player.currentTime(), 0);
    ASSERT_TRUE(runUntil([&] { return frameAt(player, 0); }));
    m_clock.advance(200ms);
    ASSERT_TRUE(runUntil([&] { return frameAt(player, 0.2); }));
    EXPECT_EQ(player.rate(), 1);
}

TEST_F(PlayerTest, ReplacingTheItemStartsTheNewOneFromItsBeginning)
{
    auto first = openItem(m_video);
    const std::string other = m_dir / "other.mkv";
    testsupport::TestVideoOptions options;
    options.width = 32;
    options.height = 16;
    options.withAudio = false;
    ASSERT_TRUE(testsupport::writeTestVideo(other, options));
    auto second = openItem(other);

    Player player(first);
    int handlerCalls = 0;
    player.setFrameHandler([&] { ++handlerCalls; });
    player.play();
    m_clock.advance(200ms);
    ASSERT_TRUE(runUntil([&] { return frameAt(player, 0.2); }));
    const int callsBefore = handlerCalls;

    player.replaceCurrentItem(second);
    EXPECT_EQ(player.currentItem(), second);
    EXPECT_EQ(player.rate(), 0);
    EXPECT_EQ(player.currentTime(), 0);
    EXPECT_EQ(player.currentFrame(), nullptr);
    EXPECT_EQ(handlerCalls, callsBefore + 1);
    ASSERT_TRUE(runUntil([&] { return frameAt(player, 0); }));
    EXPECT_EQ(player.currentFrame()->width, 32);

    player.replaceCurrentItem(nullptr);
    EXPECT_EQ(player.currentTime(), 0);
    EXPECT_EQ(player.currentFrame(), nullptr);
    player.play();
    EXPECT_EQ(player.rate(), 0);
}

TEST_F(PlayerTest, TimeObserversHearEachStepOfTheirIntervalAndTheEnd)
{
    auto item = openItem(m_video);
    Player player(item);
    int ends = 0;
    item->addObserver(PlayerItem::Event::DidPlayToEndTime, [&] { ++ends; });
    ASSERT_TRUE(runUntil([&] { return frameAt(player, 0); }));
    std::vector<double> fifths;
    const int fifthsToken = player.addPeriodicTimeObserver(0.2, [&](double time) { fifths.push_back(time); });
    // Nothing is heard while the player stands still.
    m_clock.advance(300ms);
    settle();
    EXPECT_TRUE(fifths.empty());

    // Steps of 0.1 s through the half-second clip: the observer hears the
    // start, each multiple of 0.2 and the end, which falls between two.
    const auto playThrough = [&](int endsBefore) {
        player.play();
        for (int i = 1; i <= 5; ++i) {
            m_clock.advance(100ms);
            ASSERT_TRUE(runUntil([&] { return i == 5 ? ends > endsBefore : frameAt(player, i * 0.1); })) << i;
        }
        settle();
    };
    playThrough(0);
    EXPECT_EQ(fifths, (std::vector<double> { 0, 0.2, 0.4, 0.5 }));

    // After a seek the count starts again; a removed observer hears nothing,
    // and one whose interval divides the clip hears the end once.
    player.removeTimeObserver(fifthsToken);
    std::vector<double> tenths;
    player.addPeriodicTimeObserver(0.1, [&](double time) { tenths.push_back(time); });
    player.seek(0);
    playThrough(1);
    EXPECT_EQ(fifths.size(), 4u);
    EXPECT_EQ(tenths, (std::vector<double> { 0, 0.1, 0.2, 0.3, 0.4, 0.5 }));

    // An observer may release the player it observes.
    auto owned = std::make_unique<Player>(openItem(m_video));
    int calls = 0;
    owned->addPeriodicTimeObserver(0.1, [&](double) {
        ++calls;
        owned.reset();
    });
    owned->play();
    m_clock.advance(100ms);
    settle();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(owned, nullptr);
}

#if defined(OSTREL_HAS_TEST_HTTP_SERVER)
// Items made from addresses, with the Caches folder in the test's own home.
class PlayerUrlTest : public PlayerTest {
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        foundation::setHomeDirectory(m_dir / "home");
        std::ifstream file(m_video, std::ios::binary);
        m_bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        m_server.serve("/clips/colors.mkv", 200, m_bytes, {}, "video/x-matroska");
        m_server.serve("/clips/gone.mkv", 404, "no such clip");
    }
    void TearDown() override
    {
        foundation::setHomeDirectory("");
        PlayerTest::TearDown();
    }
    static std::string cachedCopy(const std::string& url)
    {
        return foundation::cachesDirectory() + "/" + foundation::sha256HexLower(url.data(), url.size());
    }

    std::string m_bytes;
    ostrel::test::TestHttpServer m_server;
};

TEST_F(PlayerUrlTest, AnAddressIsFetchedIntoCachesThenPlaysToItsEnd)
{
    const std::string url = m_server.url("/clips/colors.mkv");
    auto item = PlayerItem::createWithUrl(url);
    EXPECT_EQ(item->url(), url);
    EXPECT_EQ(item->filePath(), "");
    int changes = 0;
    item->addObserver(PlayerItem::Event::StatusChanged, [&] { ++changes; });
    ASSERT_TRUE(runUntil([&] { return item->status() != PlayerItemStatus::Unknown; }));
    settle();
    ASSERT_EQ(item->status(), PlayerItemStatus::ReadyToPlay) << item->errorMessage();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(item->filePath(), cachedCopy(url));
    std::ifstream copy(item->filePath(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copy), std::istreambuf_iterator<char>()), m_bytes);
    EXPECT_NEAR(item->duration(), 0.5, 0.011);

    Player player(item);
    int ends = 0;
    item->addObserver(PlayerItem::Event::DidPlayToEndTime, [&] { ++ends; });
    ASSERT_TRUE(runUntil([&] { return frameAt(player, 0); }));
    player.play();
    m_clock.advance(500ms);
    ASSERT_TRUE(runUntil([&] { return ends == 1; }));
    EXPECT_DOUBLE_EQ(player.currentTime(), 0.5);
}

TEST_F(PlayerUrlTest, AFailedFetchFailsTheItem)
{
    const std::string addresses[] = {
        m_server.url("/clips/gone.mkv"),
        m_server.url("/clips/unrouted.mkv"),
        "ftp://127.0.0.1/clips/colors.mkv",
        "not an address",
        "",
    };
    for (const std::string& url : addresses) {
        SCOPED_TRACE(url);
        auto item = PlayerItem::createWithUrl(url);
        ASSERT_TRUE(runUntil([&] { return item->status() != PlayerItemStatus::Unknown; }));
        EXPECT_EQ(item->status(), PlayerItemStatus::Failed);
        EXPECT_NE(item->errorMessage(), "");
        EXPECT_EQ(item->filePath(), "");
        EXPECT_FALSE(std::filesystem::exists(cachedCopy(url)));
        // A player of the failed item never plays.
        Player player(item);
        player.play();
        EXPECT_EQ(player.rate(), 0);
    }
}
#endif

TEST_F(PlayerTest, ReleasingPlayersAndItemsWhileTheirWorkersRunIsSafe)
{
    // An item released while its file is being opened.
    PlayerItem::create(m_video).reset();
    // A player released while it decodes and plays.
    for (int i = 0; i < 3; ++i) {
        auto item = PlayerItem::create(m_video);
        auto player = std::make_unique<Player>(item);
        player->play();
        runUntil([&] { return player->currentFrame() != nullptr || i == 0; });
        m_clock.advance(100ms);
        foundation::RunLoop::main().runOnce(0ms);
        player.reset();
        item.reset();
    }
    settle();
}

TEST_F(PlayerTest, VolumesAreKeptWithinZeroToOne)
{
    struct Case {
        float set;
        float expected;
    };
    const Case cases[] = {
        { 0.5f, 0.5f }, { -1.0f, 0.0f }, { 3.0f, 1.0f }, { std::numeric_limits<float>::quiet_NaN(), 0.0f }, { 1.0f, 1.0f },
    };
    Player player;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        player.setVolume(c.set);
        EXPECT_EQ(player.volume(), c.expected);
        media::MediaVolume::shared().setVolume(c.set);
        EXPECT_EQ(media::MediaVolume::shared().volume(), c.expected);
    }
    media::MediaVolume::shared().setVolume(1);
    EXPECT_EQ(player.currentItem(), nullptr);
    EXPECT_EQ(player.currentTime(), 0);
}

// The samples of the first channel of a WAV file of 16-bit or float
// samples, scaled to 16-bit; empty when it cannot be read.
std::vector<double> firstChannelOfWav(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    auto le = [&](size_t at, int size) {
        uint32_t value = 0;
        for (int i = 0; i < size; ++i)
            value |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + i])) << (8 * i);
        return value;
    };
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
        return {};
    int channels = 0;
    int bits = 0;
    std::vector<double> samples;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const std::string id = bytes.substr(at, 4);
        const size_t size = std::min<size_t>(le(at + 4, 4), bytes.size() - at - 8);
        if (id == "fmt ") {
            channels = static_cast<int>(le(at + 10, 2));
            bits = static_cast<int>(le(at + 22, 2));
        } else if (id == "data" && channels > 0 && (bits == 16 || bits == 32)) {
            const size_t frameBytes = static_cast<size_t>(channels) * bits / 8;
            for (size_t f = 0; (f + 1) * frameBytes <= size; ++f) {
                const size_t offset = at + 8 + f * frameBytes;
                if (bits == 16)
                    samples.push_back(static_cast<int16_t>(le(offset, 2)));
                else {
                    float value = 0;
                    const uint32_t word = le(offset, 4);
                    std::memcpy(&value, &word, sizeof value);
                    samples.push_back(value * 32768.0);
                }
            }
        }
        at += 8 + size + (size & 1);
    }
    return samples;
}

// What a recorded tone holds, from its first to its last loud sample, less
// the silences where the device had no sound to play (a slow player leaves
// such gaps; the device's dither makes them faintly noisy, never loud).
struct ToneMeasure {
    double seconds = 0;
    int halfCycles = 0;
    double peak = 0;
};

ToneMeasure measureTone(const std::vector<double>& samples, int sampleRate)
{
    constexpr double kLoud = 300;
    // Far longer than the tone's own passes through zero, which take a
    // sample or two at this level.
    constexpr size_t kSilence = 64;
    ToneMeasure tone;
    size_t toneSamples = 0;
    size_t quiet = 0;
    int sign = 0;
    for (double sample : samples) {
        tone.peak = std::max(tone.peak, std::abs(sample));
        if (std::abs(sample) <= kLoud) {
            ++quiet;
            continue;
        }
        if (sign && quiet < kSilence)
            toneSamples += quiet;
        quiet = 0;
        ++toneSamples;
        const int now = sample < 0 ? -1 : 1;
        if (sign && now != sign)
            ++tone.halfCycles;
        sign = now;
    }
    tone.seconds = static_cast<double>(toneSamples) / sampleRate;
    return tone;
}

// Sound goes to OpenAL's wave-file driver in a second run of this test
// program: the driver is chosen when OpenAL starts, so it takes a fresh
// process. The child plays the video at a quarter of full gain (player
// volume times media volume); the file must hold the 440 Hz tone at that
// level, all of it.
//
// The device takes sound at its own pace, so the child moves the player's
// clock by what the device has written (the file's growth), never more than
// 20 ms a turn: the position then never runs ahead of the sound the device
// has taken, and no sound is dropped as late however slowly the child runs.
// A stalled child may leave the device without sound for a while; that adds
// silence, never loses any.
TEST_F(PlayerTest, SoundReachesTheOutputAtThePlayersVolume)
{
    constexpr int kBytesPerFrame = 4; // 16-bit stereo, as the configuration below asks
    constexpr int kRate = 44100;
    if (const char* childWave = std::getenv("OSTREL_PLAYER_SOUND_CHILD")) {
        media::MediaVolume::shared().setVolume(0.5f);
        auto item = openItem(m_video);
        Player player(item);
        player.setVolume(0.5f);
        player.play();
        const auto writtenBytes = [&] {
            std::error_code error;
            const auto size = std::filesystem::file_size(childWave, error);
            return error ? uintmax_t { 0 } : size;
        };
        uintmax_t counted = writtenBytes();
        std::optional<uintmax_t> endedAt;
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (std::chrono::steady_clock::now() < deadline) {
            const uintmax_t written = writtenBytes();
            if (written > counted) {
                const double seconds = static_cast<double>(written - counted) / (kBytesPerFrame * kRate);
                m_clock.advance(std::min<std::chrono::nanoseconds>(
                    std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(seconds)), 20ms));
                counted = written;
            }
            foundation::RunLoop::main().runOnce(5ms);
            if (!endedAt && player.rate() == 0)
                endedAt = written;
            // Past the end, the device must take what is queued (at most a
            // quarter of a second) before the player goes and closes it.
            if (endedAt && written >= *endedAt + kBytesPerFrame * kRate / 2)
                break;
        }
        EXPECT_TRUE(endedAt) << "the video did not play to its end";
        return;
    }
    const std::string wave = m_dir / "out.wav";
    ASSERT_TRUE(testsupport::rerunWithWaveDriver("PlayerTest.SoundReachesTheOutputAtThePlayersVolume", m_dir / "alsoft.conf",
        "[general]\nsample-type = int16\nchannels = stereo\nfrequency = 44100\n[wave]\nfile = " + wave + "\n",
        "OSTREL_PLAYER_SOUND_CHILD", wave))
        << "the child run failed";

    const std::vector<double> left = firstChannelOfWav(wave);
    ASSERT_FALSE(left.empty()) << "no sound written to " << wave;
    const ToneMeasure tone = measureTone(left, kRate);
    // Half a second of it, none lost and none twice, 440 times up and down
    // a second.
    EXPECT_NEAR(tone.seconds, 0.5, 0.01);
    EXPECT_NEAR(tone.halfCycles / 2.0, 440 * 0.5, 5);
    // A quarter of the tone's 16000.
    EXPECT_NEAR(tone.peak, 4000, 200);
}

} // namespace
