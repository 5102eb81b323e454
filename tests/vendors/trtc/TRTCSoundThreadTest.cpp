// The room client's sound on the real clock and with its sound device: the
// playout buffer's answer to late and bursting frames, a voice that holds
// when a sound thread is held up, and a process that ends cleanly after its
// speaker has played. The runs that play go through OpenAL's wave driver in
// a second run of this program (see WaveDriverRun.h).

#include "TrtcTestSupport.h"
#include "VoicePathProbe.h"

#include "support/WaveDriverRun.h"
#include "vendors/trtc/TRTCPlayoutBuffer.h"
#include "vendors/trtc/TXAudioEffectManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace trtctest;
using vendors::trtc::TRTCCloud;
using vendors::trtc::TRTCPlayoutBuffer;

// A frame whose every sample is `value`, so a played frame tells which one
// it was.
std::vector<int16_t> frameOf(int16_t value)
{
    return std::vector<int16_t>(960, value);
}

// A playout buffer popped a frame apart, as the sound thread does, with the
// frames pushed between two pops coming half a frame before the next one.
class FedBuffer : public TRTCPlayoutBuffer {
public:
    void push(std::vector<int16_t> frame) { TRTCPlayoutBuffer::push(std::move(frame), m_now - kFrameDuration / 2); }
    bool pop(std::vector<int16_t>& out)
    {
        const bool played = TRTCPlayoutBuffer::pop(out, m_now);
        m_now += kFrameDuration;
        return played;
    }

private:
    TimePoint m_now { std::chrono::seconds(1) };
};

// The buffer fed one frame per pop (numbered from `next`), `count` times;
// the values played, 0 for silence.
std::vector<int> playSteady(FedBuffer& buffer, int& next, int count)
{
    std::vector<int> played;
    for (int i = 0; i < count; ++i) {
        buffer.push(frameOf(static_cast<int16_t>(next++)));
        std::vector<int16_t> out;
        played.push_back(buffer.pop(out) ? out[0] : 0);
    }
    return played;
}

// A silent buffer given frames from `first` on: silent until its start
// depth has gathered, then the first of them.
void expectGathersThenPlaysTheFirst(FedBuffer& buffer, int first)
{
    std::vector<int16_t> out;
    buffer.push(frameOf(static_cast<int16_t>(first)));
    EXPECT_FALSE(buffer.pop(out));
    buffer.push(frameOf(static_cast<int16_t>(first + 1)));
    buffer.push(frameOf(static_cast<int16_t>(first + 2)));
    ASSERT_TRUE(buffer.pop(out));
    EXPECT_EQ(out[0], first);
}

TEST(TrtcPlayoutBufferTest, AMissingFrameIsConcealedByTheLastOneFadingAndALongGapFallsSilent)
{
    FedBuffer buffer;
    int next = 1000;
    playSteady(buffer, next, 20);
    // Everything queued is played, then the last frame again, fading: each
    // concealing frame starts where the one before ended.
    std::vector<int16_t> out;
    std::vector<std::pair<int, int>> edges;
    while (buffer.size() > 0)
        ASSERT_TRUE(buffer.pop(out));
    const int last = out[0];
    for (int i = 0; i < TRTCPlayoutBuffer::kConcealFrames; ++i) {
        ASSERT_TRUE(buffer.pop(out)) << "concealing frame " << i;
        edges.emplace_back(out.front(), out.back());
    }
    EXPECT_EQ(edges.front().first, last);
    for (size_t i = 1; i < edges.size(); ++i) {
        EXPECT_LT(edges[i].first, edges[i - 1].first) << "frame " << i;
        EXPECT_NEAR(edges[i].first, edges[i - 1].second, last / 100 + 1) << "frame " << i;
    }
    EXPECT_LE(edges.back().second, last / 5);
    EXPECT_EQ(buffer.concealedFrames(), TRTCPlayoutBuffer::kConcealFrames);
    // Faded out: silence until the target depth has gathered again.
    EXPECT_FALSE(buffer.pop(out));
    EXPECT_FALSE(buffer.isPlaying());
    expectGathersThenPlaysTheFirst(buffer, 1);

    // Frames that come within the concealment are played once the depth is
    // back, the first of them first.
    FedBuffer late;
    int lateNext = 1;
    playSteady(late, lateNext, 10);
    while (late.size() > 0)
        late.pop(out);
    ASSERT_TRUE(late.pop(out));
    late.push(frameOf(500));
    ASSERT_TRUE(late.pop(out));
    EXPECT_NE(out[0], 500);
    late.push(frameOf(501));
    late.push(frameOf(502));
    ASSERT_TRUE(late.pop(out));
    EXPECT_EQ(out[0], 500);
}

// A sender held up sends what it owed at once: the burst is kept whole
// (every frame is played, in order, none cut away) and the depth it left
// drains back to the target as soon as it has stood through a window,
// whether the buffer ran dry before the burst came (a held-up talker) or
// not (a listener's sound thread held up while the frames came on).
TEST(TrtcPlayoutBufferTest, ABurstIsPlayedWholeAndItsBacklogDrainsBackToTheTarget)
{
    struct Case {
        int burst;
        int gap; // pops with nothing coming before the burst
        const char* what;
    };
    for (const Case& row : { Case { 10, 0, "a 200 ms hold-up" }, Case { 25, 0, "a 500 ms hold-up" },
             Case { 60, 0, "1.2 s" }, Case { 25, 25, "a talker held up 500 ms" },
             Case { 75, 75, "a talker held up 1.5 s" } }) {
        SCOPED_TRACE(row.what);
        FedBuffer buffer;
        int next = 1;
        playSteady(buffer, next, 37);
        std::vector<int16_t> out;
        for (int i = 0; i < row.gap; ++i)
            buffer.pop(out);
        const size_t before = buffer.size();
        for (int i = 0; i < row.burst; ++i)
            buffer.push(frameOf(static_cast<int16_t>(next++)));
        EXPECT_EQ(buffer.size(), static_cast<size_t>(row.burst) + before);
        // Steady frames after the burst: the backlog starts draining within
        // about half a second, skipping every other frame, so even the
        // longest stall here is heard on time again within five seconds.
        std::vector<int> played;
        int drained = -1;
        for (int pop = 0; pop < 250; ++pop) {
            const std::vector<int> one = playSteady(buffer, next, 1);
            played.push_back(one.front());
            if (drained < 0 && buffer.size() <= buffer.targetFrames())
                drained = pop;
        }
        EXPECT_EQ(std::count(played.begin(), played.end(), 0), 0) << "silence after the burst";
        EXPECT_TRUE(std::is_sorted(played.begin(), played.end()));
        ASSERT_GE(drained, 0) << "the backlog stayed";
        EXPECT_LE(drained, 2 * row.burst + 30);
        EXPECT_LE(buffer.size(), buffer.targetFrames()) << "the backlog came back";
        EXPECT_EQ(buffer.concealedFrames(), row.gap > 0 ? TRTCPlayoutBuffer::kConcealFrames : 0);
        // Skipping drained the backlog and nothing else.
        EXPECT_LE(buffer.skippedFrames(), row.burst);
    }
}

// A sender that stopped is not missing: what it sent is played out, in
// order and whole, and then the member is silent with nothing concealed,
// however the end comes; what it sends later starts afresh.
TEST(TrtcPlayoutBufferTest, AStreamThatEndsIsPlayedOutThenSilentWithNothingConcealed)
{
    struct Case {
        const char* what;
        int steady; // frames played one per pop before the end
        int word; // frames pushed at once just before the end
        int dryPops; // pops that found nothing before the end was known
    };
    for (const Case& row : { Case { "frames still waiting", 20, 0, 0 }, Case { "a word shorter than the start depth", 0, 2, 0 },
             Case { "a burst waiting", 20, 12, 0 }, Case { "the end known while a gap is concealed", 20, 0, 1 } }) {
        SCOPED_TRACE(row.what);
        FedBuffer buffer;
        int next = 1;
        playSteady(buffer, next, row.steady);
        for (int i = 0; i < row.word; ++i)
            buffer.push(frameOf(static_cast<int16_t>(next++)));
        std::vector<int16_t> out;
        if (row.dryPops > 0) {
            while (buffer.size() > 0)
                buffer.pop(out);
            for (int i = 0; i < row.dryPops; ++i)
                ASSERT_TRUE(buffer.pop(out));
        }
        std::vector<int> expected;
        for (int value = next - static_cast<int>(buffer.size()); value < next; ++value)
            expected.push_back(value);
        expected.resize(expected.size() + 10, 0);
        const int64_t concealed = buffer.concealedFrames();
        buffer.endAfterQueued();
        std::vector<int> played;
        while (played.size() < expected.size())
            played.push_back(buffer.pop(out) ? out[0] : 0);
        EXPECT_EQ(played, expected);
        EXPECT_EQ(buffer.concealedFrames(), concealed);
        EXPECT_EQ(buffer.skippedFrames(), 0);

        // The sender speaks again: the new stream gathers its depth and
        // keeps its first frame.
        expectGathersThenPlaysTheFirst(buffer, 500);
    }
}

// A frame lost on the way (nothing concealed: the cushion covered it) leaves
// the buffer a frame shallower while the frames after it come on time. It
// builds its cushion back with one stretched frame, at a quiet moment when
// the voice has one and after a wait when it never falls quiet, with
// nothing concealed, skipped or played twice as it was; a frame that then
// comes two frames late is absorbed.
TEST(TrtcPlayoutBufferTest, AShallowBufferBuildsItsCushionBackWithAStretchedFrame)
{
    constexpr double kLevel = 16384;
    struct Case {
        const char* what;
        std::function<std::vector<int16_t>(int)> frame;
        bool hasQuietMoments;
    };
    const Case cases[] = {
        { "a steady tone",
            [](int n) {
                std::vector<int16_t> samples(960);
                for (size_t i = 0; i < samples.size(); ++i)
                    samples[i] = static_cast<int16_t>(std::lround(kLevel * std::sin(2 * M_PI * 440.0 * (n * 960.0 + i) / 48000.0)));
                return samples;
            },
            false },
        // Words of 15 loud frames with 5 quiet ones between, each frame its
        // own level.
        { "words with quiet between", [](int n) { return frameOf(static_cast<int16_t>(n % 20 < 15 ? 10000 + n : 100 + n)); },
            true },
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        FedBuffer buffer;
        int next = 0;
        std::vector<std::vector<int16_t>> played;
        const auto step = [&](int pushes) {
            for (int i = 0; i < pushes; ++i)
                buffer.push(row.frame(next++));
            std::vector<int16_t> out;
            played.push_back(buffer.pop(out) ? out : std::vector<int16_t>(960, 0));
        };
        for (int i = 0; i < 40; ++i)
            step(1);
        // One frame lost on the way.
        ++next;
        const size_t lostAt = played.size();
        step(0);
        for (int i = 0; i < 150; ++i)
            step(1);
        EXPECT_EQ(buffer.concealedFrames(), 0);
        EXPECT_EQ(buffer.skippedFrames(), 0);
        ASSERT_EQ(buffer.stretchedFrames(), 1);

        // The stretched frame is the one played that was never sent.
        std::vector<std::vector<int16_t>> sent;
        for (int n = 0; n < next; ++n)
            sent.push_back(row.frame(n));
        size_t stretchedAt = 0;
        for (size_t i = lostAt + 1; i < played.size(); ++i) {
            const bool wasSent = std::find(sent.begin(), sent.end(), played[i]) != sent.end();
            if (!wasSent || played[i] == played[i - 1]) {
                EXPECT_EQ(stretchedAt, 0u) << "frame " << i << " is not one that was sent, played once";
                stretchedAt = i;
            }
        }
        ASSERT_GT(stretchedAt, lostAt);
        ASSERT_LT(stretchedAt + 1, played.size());
        if (row.hasQuietMoments) {
            EXPECT_LT(peakOf(played[stretchedAt]), TRTCPlayoutBuffer::kQuietPeak) << "stretched at a loud frame";
            EXPECT_LE(stretchedAt - lostAt, static_cast<size_t>(TRTCPlayoutBuffer::kWindowFrames + 20));
        } else {
            // It holds the tone at its level, and sample to sample its joins
            // move no more than the tone does.
            std::vector<int16_t> joined;
            for (size_t i = stretchedAt - 1; i <= stretchedAt + 1; ++i)
                joined.insert(joined.end(), played[i].begin(), played[i].end());
            int steepest = 0;
            for (size_t i = 1; i < joined.size(); ++i)
                steepest = std::max(steepest, std::abs(joined[i] - joined[i - 1]));
            EXPECT_LE(steepest, 2 * M_PI * 440 / 48000 * kLevel * 1.1);
            EXPECT_NEAR(peakOf(played[stretchedAt]), kLevel, 50);
            EXPECT_NEAR(dominantFrequency(played[stretchedAt]), 440, 25);
        }

        // The cushion is back: a frame two frames late is absorbed.
        step(0);
        step(0);
        step(3);
        for (int i = 0; i < 10; ++i)
            step(1);
        EXPECT_EQ(buffer.concealedFrames(), 0);
        EXPECT_EQ(buffer.skippedFrames(), 0);
    }
}

// A frame that comes early leaves the buffer a frame or two over its target
// for good (as when a member is seated and its first frames come close
// together). That is no backlog to cut out of a sound: through seconds of
// loud voice nothing is skipped, and once the voice falls quiet each frame
// over is skipped where it and the frames beside it are quiet. A backlog
// of more than that (a stall's burst) is played away at once, loud or not.
TEST(TrtcPlayoutBufferTest, AFrameOrTwoEarlyWaitsForAQuietMomentWhileABacklogDrainsAtOnce)
{
    struct Case {
        const char* what;
        int early;
    };
    for (const Case& row : { Case { "a frame early", 1 }, Case { "two frames early", 2 }, Case { "a backlog of five", 5 } }) {
        SCOPED_TRACE(row.what);
        const bool backlog = row.early > static_cast<int>(TRTCPlayoutBuffer::kSmallExcessFrames);
        FedBuffer buffer;
        // Every frame its own value: loud from 2000 on, quiet below 1000.
        int next = 2000;
        playSteady(buffer, next, 40);
        for (int i = 0; i < row.early; ++i)
            buffer.push(frameOf(static_cast<int16_t>(next++)));
        const std::vector<int> loud = playSteady(buffer, next, 250);
        if (backlog) {
            // Back at the target: after a pop, a frame less than it waits.
            EXPECT_EQ(buffer.skippedFrames(), row.early) << "the backlog stayed";
            EXPECT_LT(buffer.size(), buffer.targetFrames());
            continue;
        }
        EXPECT_EQ(buffer.skippedFrames(), 0);
        for (size_t i = 1; i < loud.size(); ++i)
            ASSERT_EQ(loud[i], loud[i - 1] + 1) << "pop " << i << " of the loud voice";
        EXPECT_GE(buffer.size(), buffer.targetFrames()) << "the frames over the target went while loud";

        next = 100;
        const std::vector<int> quiet = playSteady(buffer, next, 100);
        EXPECT_EQ(buffer.skippedFrames(), row.early);
        EXPECT_LT(buffer.size(), buffer.targetFrames());
        int skips = 0;
        for (size_t i = 1; i < quiet.size(); ++i) {
            if (quiet[i] == quiet[i - 1] + 2) {
                ++skips;
                EXPECT_LT(quiet[i], TRTCPlayoutBuffer::kQuietPeak) << "skipped next to a loud frame";
            } else {
                EXPECT_TRUE(quiet[i] == quiet[i - 1] + 1 || quiet[i - 1] >= TRTCPlayoutBuffer::kQuietPeak) << "pop " << i;
            }
        }
        EXPECT_EQ(skips, row.early);
    }
}

// A buffer a frame short stretches a frame at once where a loud voice never
// falls quiet: whatever the pitch and wherever the frame lands in the
// voice's cycle, neither its joins with the frames beside it nor anything
// inside it step more than the voice itself does from one sample to the
// next. Tones from a low voice's pitch up, vowels whose period is longer
// than half a frame (below 100 Hz), and vowels whose pitch glides, each
// with the frame lost at several places.
TEST(TrtcPlayoutBufferTest, AStretchedFrameJoinsTheFramesBesideItWithoutAStep)
{
    struct Case {
        const char* what;
        std::function<double(int64_t)> sample;
    };
    const Case cases[] = {
        { "126 Hz", [](int64_t n) { return toneSample(126, 26000, n); } },
        { "256 Hz", [](int64_t n) { return toneSample(256, 26000, n); } },
        { "520 Hz", [](int64_t n) { return toneSample(520, 26000, n); } },
        { "555 Hz", [](int64_t n) { return toneSample(555, 26000, n); } },
        { "850 Hz", [](int64_t n) { return toneSample(850, 26000, n); } },
        { "a gliding vowel", [](int64_t n) { return vowelSample(120, 220, 9000, n); } },
        // Voices whose pitch period is longer than half a frame.
        { "a vowel at 95 Hz", [](int64_t n) { return vowelSample(95, 95, 9000, n); } },
        { "a vowel at 85 Hz", [](int64_t n) { return vowelSample(85, 85, 9000, n); } },
        { "five harmonics at 95 Hz", [](int64_t n) { return harmonicsSample(95, 5, 12000, n); } },
        // A man's phrase end: the glide reaches 85 Hz as the frame is lost.
        { "a glide 120 -> 85 Hz", [](int64_t n) { return vowelSample(120, 85, 9000, n + 100000); } },
    };
    for (const Case& row : cases) {
        const auto frame = [&](int number) {
            std::vector<int16_t> samples(960);
            for (size_t i = 0; i < samples.size(); ++i)
                samples[i] = static_cast<int16_t>(std::lround(row.sample(number * 960 + static_cast<int64_t>(i))));
            return samples;
        };
        int ownStep = 0;
        for (int64_t n = 1; n < 48000 * 6; ++n)
            ownStep = std::max(ownStep, static_cast<int>(std::abs(std::lround(row.sample(n)) - std::lround(row.sample(n - 1)))));
        for (int lostAt = 40; lostAt < 48; ++lostAt) {
            SCOPED_TRACE(std::string(row.what) + ", frame " + std::to_string(lostAt) + " lost");
            FedBuffer buffer;
            std::vector<std::vector<int16_t>> played;
            int next = 0;
            const auto step = [&](bool push) {
                if (push)
                    buffer.push(frame(next));
                ++next;
                std::vector<int16_t> out;
                played.push_back(buffer.pop(out) ? out : std::vector<int16_t>(960, 0));
            };
            while (next < lostAt)
                step(true);
            step(false);
            while (buffer.stretchedFrames() == 0 && next < lostAt + 200)
                step(true);
            step(true);
            ASSERT_EQ(buffer.stretchedFrames(), 1);
            const size_t at = played.size() - 2;
            const int into = std::abs(played[at].front() - played[at - 1].back());
            const int outOf = std::abs(played[at + 1].front() - played[at].back());
            EXPECT_LE(std::max(into, outOf), ownStep);
            int inside = 0;
            for (size_t i = 1; i < played[at].size(); ++i)
                inside = std::max(inside, std::abs(played[at][i] - played[at][i - 1]));
            // Give or take a sample's rounding.
            EXPECT_LE(inside, ownStep + 1) << "a step inside the stretched frame";
        }
    }
}

TEST(TrtcPlayoutBufferTest, RecurringGapsDeepenTheBufferAndCalmMakesItShallowAgain)
{
    FedBuffer buffer;
    int next = 1;
    std::vector<int16_t> out;
    playSteady(buffer, next, 20);
    // A one-off gap leaves the depth as it was.
    buffer.pop(out);
    buffer.pop(out);
    buffer.pop(out);
    playSteady(buffer, next, 120);
    EXPECT_EQ(buffer.targetFrames(), TRTCPlayoutBuffer::kStartFrames);
    // Gaps every half second deepen it, up to its limit.
    for (int gap = 0; gap < 10; ++gap) {
        while (buffer.size() > 0)
            buffer.pop(out);
        buffer.pop(out);
        for (size_t i = 0; i < buffer.targetFrames(); ++i)
            buffer.push(frameOf(static_cast<int16_t>(next++)));
        playSteady(buffer, next, 25);
    }
    EXPECT_EQ(buffer.targetFrames(), TRTCPlayoutBuffer::kMostTargetFrames);
    // Calm brings it back.
    playSteady(buffer, next, static_cast<int>(TRTCPlayoutBuffer::kCalmFrames * TRTCPlayoutBuffer::kMostTargetFrames));
    EXPECT_EQ(buffer.targetFrames(), TRTCPlayoutBuffer::kStartFrames);
}

constexpr const char* kWaveChild = "OSTREL_TRTC_SOUND_WAVE";
constexpr const char* kEndChild = "OSTREL_TRTC_SOUND_END";

std::string waveConfig(const std::string& wave)
{
    return "[general]\nsample-type = int16\nchannels = mono\nfrequency = 48000\n[wave]\nfile = " + wave + "\n";
}

// Runs this program's test again with the wave driver, `how` set in the
// environment of the second run, and removes its folder; how it ended.
testsupport::WaveDriverRunEnd rerunPlaying(const std::string& testName, const std::string& how = {})
{
    const std::filesystem::path folder
        = std::filesystem::temp_directory_path() / ("trtc-sound-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string wave = (folder / "out.wav").string();
    if (!how.empty())
        setenv(kEndChild, how.c_str(), 1);
    testsupport::WaveDriverRunEnd end = testsupport::runWithWaveDriver(
        testName, folder / "alsoft.conf", waveConfig(wave), kWaveChild, wave, folder / "stderr.txt");
    unsetenv(kEndChild);
    std::filesystem::remove_all(folder);
    return end;
}

// The talker's and then the listener's sound thread is held up half a
// second, on the real clock; three seconds after each, the voice is whole
// and its delay is back near what it was before. The bounds are far looser
// than what the voice reaches on an idle machine (within a frame of the
// delay before, about 120 ms, and nothing missing), so a busy one passes; a
// kit that cuts the burst of a held-up talker short and keeps its catch-up
// queued stays 200 ms later than before, at 320 to 350 ms.
TEST(TrtcSoundThreadTest, AHeldUpSoundThreadLeavesTheVoiceWholeAndOnTimeAfterwards)
{
    using namespace std::chrono_literals;
    if (const char* wave = std::getenv(kWaveChild)) {
        VoicePathRun run;
        run.wavePath = wave;
        run.length = 15500ms;
        run.stalls = { { 3000ms, true, 500ms }, { 9000ms, false, 500ms } };
        runVoicePath(run, [](const VoicePathAnalysis& analyse) {
            const VoicePathFigures before = analyse(500ms, 3000ms);
            ASSERT_GE(before.delaysMs.size(), 1u) << "no marker heard before the hold-ups";
            // Three markers each, some of which a busy machine's late frames
            // may drop.
            const struct {
                const char* after;
                VoicePathFigures figures;
            } spans[] = { { "the talker's hold-up", analyse(6400ms, 9000ms) },
                { "the listener's hold-up", analyse(12400ms, 15500ms) } };
            for (const auto& [after, figures] : spans) {
                SCOPED_TRACE(after);
                ASSERT_GT(figures.windows, 100) << "the listener's device played too little";
                EXPECT_LE(figures.missingShare(), 0.20) << figures.missingWindows << " of " << figures.windows;
                ASSERT_GE(figures.delaysMs.size(), 1u) << "markers heard, missing " << figures.missingWindows << " of "
                                                       << figures.windows;
                // A busy machine holds up the threads of the network, the
                // sound library and this measure, by hundreds of ms at a
                // load of four times the cores; the kit deepens its buffers
                // for that meanwhile. Within 300 ms always passes.
                EXPECT_LE(figures.medianDelayMs(), std::max(before.medianDelayMs() + 150, 300.0))
                    << "microphone to speaker, of " << figures.delaysMs.size() << " markers, before "
                    << before.medianDelayMs() << " ms";
            }
        });
        return;
    }
    const auto end = rerunPlaying("TrtcSoundThreadTest.AHeldUpSoundThreadLeavesTheVoiceWholeAndOnTimeAfterwards");
    EXPECT_TRUE(end.exitedCleanly()) << "the playing run failed:\n" << end.errors;
}

// The app's room client in a room with the ear monitor on, so its own
// speaker plays; then the process ends through its ordinary exit, the
// client either destroyed as the app terminates or out of the room it
// left. Ending raced the sound thread's frames, so each way runs several
// times; every run must exit with 0, with no abort in the sound library's
// clean-up.
TEST(TrtcSoundThreadTest, TheProcessEndsCleanlyAfterTheSpeakerPlayed)
{
    using namespace std::chrono_literals;
    if (const char* wave = std::getenv(kWaveChild)) {
        const std::string how = std::getenv(kEndChild) ? std::getenv(kEndChild) : "";
        InProcessRoomServer server;
        ASSERT_TRUE(server.ready());
        media::Microphone::setInjectedSource(std::make_shared<ToneSource>(440, 0.5));
        auto events = std::make_shared<RecordingDelegate>();
        TRTCCloud& shared = TRTCCloud::sharedInstance();
        shared.setDelegate(events);
        shared.getAudioEffectManager().enableVoiceEarMonitor(true);
        shared.startLocalAudio();
        shared.enterRoom(paramsFor("owner", 4242, vendors::trtc::TRTCRoleAnchor), vendors::trtc::TRTCAppSceneVoiceChatRoom);
        ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] {
            std::error_code error;
            return std::filesystem::file_size(wave, error) > 9600 && !error;
        }, 30s)) << "the speaker never played";
        if (how == "leave") {
            shared.exitRoom();
            ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return !events->exitReasons.empty(); }, 30s));
        } else {
            TRTCCloud::destroySharedInstance();
        }
        media::Microphone::setInjectedSource(nullptr);
        return;
    }
    // The sound library says so when it finds a device still open or a
    // thread in its way; it aborts only when the race goes badly, so its
    // complaint is looked for as well.
    for (const char* how : { "destroy", "leave" }) {
        for (int run = 0; run < 5; ++run) {
            const auto end = rerunPlaying("TrtcSoundThreadTest.TheProcessEndsCleanlyAfterTheSpeakerPlayed", how);
            EXPECT_TRUE(end.exitedCleanly()) << how << ", run " << run << ", wait status " << end.status;
            EXPECT_EQ(end.errors.find("AL lib: (EE)"), std::string::npos) << how << ", run " << run << ":\n" << end.errors;
        }
    }
}

} // namespace
