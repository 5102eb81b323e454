/*
 * Checks recording, the microphone permission and playback of a recording, with time driven by a
 * ManualClock. Advancing the clock and then updating the meters makes a recorder take in sound
 * without waiting for real time; the finished file is read back through AudioDecoder or
 * AudioPlayer. Answers and playback progress arrive through the main run loop, so those tests have
 * to run it as well as move the clock. The input source, settings override, permission and clock
 * are shared by the process, and TearDown puts them back.
 */
#include "os/media/AudioDecoder.h"
#include "os/media/AudioPlayer.h"
#include "os/media/AudioRecorder.h"
#include "os/media/AudioSession.h"

#include "os/foundation/Clock.h"
#include "os/foundation/RunLoop.h"
#include "os/foundation/Settings.h"
#include "support/ScopedTempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace media {
namespace {

using namespace std::chrono_literals;

// A microphone that hears a 440 Hz sine at half of full scale.
class SineMicrophone final : public AudioInputSource {
public:
    // Fills `frames` interleaved frames, giving every channel the same value. The peak is about
    // half of 32767, or 16384.
    void read(int16_t* out, int64_t frames, int sampleRate, int channels) override
    {
        for (int64_t i = 0; i < frames; ++i, ++m_frame) {
            const double value = 0.5 * std::sin(2 * M_PI * 440 * static_cast<double>(m_frame) / sampleRate);
            for (int c = 0; c < channels; ++c)
                out[i * channels + c] = static_cast<int16_t>(std::lround(value * 32767));
        }
    }

private:
    // Counts frames across reads, so the sine continues where the last block stopped instead of
    // jumping back to its start.
    int64_t m_frame = 0;
};

class AudioRecorderTest : public ::testing::Test {
protected:
    void SetUp() override { foundation::setClock(&m_clock); }
    // These are process-wide, so a value left behind would leak into the next test. The clock has
    // to go too, because m_clock dies with the fixture.
    void TearDown() override
    {
        AudioRecorder::setInputSource(nullptr);
        foundation::Settings::shared().setOverride(AudioSession::kMicrophoneAllowedSetting, nullptr);
        AudioSession::shared().resetRecordPermissionForTesting();
        foundation::setClock(nullptr);
    }

    // Records `seconds` of the clock, reading the time and meters every half
    // second as a recording screen does.
    std::unique_ptr<AudioRecorder> recordFor(const std::string& path, int halfSeconds)
    {
        std::string error;
        auto recorder = AudioRecorder::create(path, AudioRecorderSettings {}, &error);
        EXPECT_TRUE(recorder) << error;
        // EXPECT_TRUE does not stop the function, so a failed creation must return here before the
        // pointer is used.
        if (!recorder)
            return nullptr;
        recorder->setMeteringEnabled(true);
        EXPECT_TRUE(recorder->record());
        // `halfSeconds` counts steps of 500 ms: 6 steps record 3 seconds. The clock moves first,
        // so each meter update covers the step just passed.
        for (int i = 0; i < halfSeconds; ++i) {
            m_clock.advance(500ms);
            recorder->updateMeters();
        }
        return recorder;
    }

    foundation::ManualClock m_clock;
    testsupport::ScopedTempDir m_dir { "recorder" };
};

TEST_F(AudioRecorderTest, RecordsTheClocksTimeAsAacAt8000HzMonoInM4a)
{
    AudioRecorder::setInputSource(std::make_shared<SineMicrophone>());
    const std::string path = m_dir / "voice.m4a";
    auto recorder = recordFor(path, 6);
    ASSERT_TRUE(recorder);
    EXPECT_NEAR(recorder->currentTime(), 3.0, 1e-9);
    // A sine at half scale: its mean power is -9 dB, its peak -6 dB.
    EXPECT_NEAR(recorder->averagePowerForChannel(0), -9.0, 0.5);
    EXPECT_NEAR(recorder->peakPowerForChannel(0), -6.0, 0.5);
    recorder->stop();
    EXPECT_FALSE(recorder->isRecording());
    // Stopping resets the time to zero, so the length and the meters have to be read before it.
    EXPECT_EQ(recorder->currentTime(), 0);

    AudioDecoderResult opened = AudioDecoder::openFile(path);
    ASSERT_TRUE(opened.decoder) << opened.errorMessage;
    const AudioFileInfo& info = opened.decoder->info();
    EXPECT_EQ(info.codecName, "aac");
    EXPECT_EQ(info.sampleRate, 8000);
    EXPECT_EQ(info.channels, 1);
    // AAC packs 1024 samples in a frame, which is 128 ms at 8000 Hz; the tolerance leaves room for
    // one frame of padding.
    EXPECT_NEAR(info.duration, 3.0, 0.15);
    // Read back, the sound is the sine, not silence.
    std::vector<int16_t> samples(8000);
    // One second at 8000 Hz mono, the first third of the recording.
    const int64_t read = opened.decoder->read(samples.data(), 8000);
    int16_t loudest = 0;
    for (int64_t i = 0; i < read; ++i)
        loudest = std::max<int16_t>(loudest, static_cast<int16_t>(std::abs(samples[static_cast<size_t>(i)])));
    // The source peaks near 16384; the lower limit allows for what lossy coding changes yet rules
    // out silence.
    EXPECT_GT(loudest, 10000);
}

TEST_F(AudioRecorderTest, SilenceByDefaultAndNoFileWithoutARecording)
{
    const std::string path = m_dir / "quiet.m4a";
    auto recorder = recordFor(path, 2);
    ASSERT_TRUE(recorder);
    // No input source is set here, so the recorder hears silence, and the meter shows -160 dB, its
    // value for no sound.
    EXPECT_EQ(recorder->averagePowerForChannel(0), -160);
    recorder->stop();
    AudioDecoderResult opened = AudioDecoder::openFile(path);
    ASSERT_TRUE(opened.decoder) << opened.errorMessage;
    EXPECT_NEAR(opened.decoder->info().duration, 1.0, 0.15);

    // Prepared and dropped: no file stays behind.
    const std::string unused = m_dir / "unused.m4a";
    auto prepared = AudioRecorder::create(unused, AudioRecorderSettings {}, nullptr);
    ASSERT_TRUE(prepared && prepared->prepareToRecord());
    // Destroying a recorder that was prepared but never recorded must leave no file at its path.
    prepared.reset();
    EXPECT_FALSE(std::filesystem::exists(unused));

    // Settings that cannot be recorded, and a folder that does not exist.
    struct BadCase {
        double rate;
        int channels;
    };
    // Not-a-number is its own case because comparisons with it are false, so a check such as rate
    // <= 0 would let it pass.
    for (const BadCase& bad : { BadCase { 0, 1 }, BadCase { 8000, 0 }, BadCase { 8000, 3 }, BadCase { NAN, 1 } }) {
        AudioRecorderSettings settings;
        settings.sampleRate = bad.rate;
        settings.channels = bad.channels;
        std::string error;
        EXPECT_FALSE(AudioRecorder::create(path, settings, &error)) << bad.rate << " Hz, " << bad.channels;
        EXPECT_FALSE(error.empty());
    }
    // A missing folder is not noticed on creation; the failure shows when recording starts.
    auto nowhere = AudioRecorder::create(m_dir / "missing/x.m4a", AudioRecorderSettings {}, nullptr);
    ASSERT_TRUE(nowhere);
    EXPECT_FALSE(nowhere->record());
}

TEST_F(AudioRecorderTest, MicrophonePermissionFollowsTheSetting)
{
    struct Case {
        // A null setting stands for no choice made, the same value TearDown uses to clear the
        // override.
        nlohmann::json setting;
        AudioSession::RecordPermission before;
        bool granted;
    };
    // The settings file holds a boolean; a command line's --setting gives
    // text.
    const Case cases[] = {
        { nullptr, AudioSession::RecordPermission::Undetermined, true },
        { true, AudioSession::RecordPermission::Granted, true },
        { false, AudioSession::RecordPermission::Denied, false },
        { "YES", AudioSession::RecordPermission::Granted, true },
        { "NO", AudioSession::RecordPermission::Denied, false },
        { "true", AudioSession::RecordPermission::Granted, true },
        { "False", AudioSession::RecordPermission::Denied, false },
        { "1", AudioSession::RecordPermission::Granted, true },
        { "0", AudioSession::RecordPermission::Denied, false },
        { "maybe", AudioSession::RecordPermission::Undetermined, true },
    };
    AudioSession& session = AudioSession::shared();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting.dump());
        // An answered request is remembered, so without this reset each case would start with the
        // permission of the one before.
        session.resetRecordPermissionForTesting();
        foundation::Settings::shared().setOverride(AudioSession::kMicrophoneAllowedSetting, c.setting);
        EXPECT_EQ(session.recordPermission(), c.before);
        // Left empty until the callback runs, which keeps "not answered yet" apart from "refused".
        std::optional<bool> answer;
        session.requestRecordPermission([&](bool granted) { answer = granted; });
        // The answer comes later, on the main queue.
        EXPECT_FALSE(answer);
        // The limit makes a missing answer fail the test instead of hanging it.
        foundation::RunLoop::main().runUntil([&] { return answer.has_value(); }, 30s);
        ASSERT_TRUE(answer);
        EXPECT_EQ(*answer, c.granted);
        // Asking settles the matter: an undetermined permission, as with null or "maybe", reads as
        // granted afterwards.
        EXPECT_EQ(session.recordPermission(),
            c.granted ? AudioSession::RecordPermission::Granted : AudioSession::RecordPermission::Denied);
    }
}

TEST_F(AudioRecorderTest, AVoicePlayerPlaysARecordingToItsEndOnTheClock)
{
    AudioRecorder::setInputSource(std::make_shared<SineMicrophone>());
    const std::string path = m_dir / "voice.m4a";
    // Four half-second steps give 2 seconds of sound. The recorder is a temporary, stopped and
    // destroyed before the player opens the file.
    recordFor(path, 4)->stop();

    AudioPlayer player(path);
    std::optional<bool> finished;
    player.setDidFinishPlayingHandler([&](bool successfully) { finished = successfully; });
    ASSERT_TRUE(player.play());
    EXPECT_TRUE(player.isPlaying());
    // play() has already returned true, but the duration is known only once the run loop has run,
    // so the test waits for it.
    ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return player.duration() > 0; }, 30s));
    EXPECT_NEAR(player.duration(), 2.0, 0.15);
    // The clock stands still: it plays until time moves past the end.
    for (int i = 0; i < 5; ++i)
        foundation::RunLoop::main().runOnce(10ms);
    EXPECT_FALSE(finished);
    // Up to 300 steps of 20 ms give 6 seconds of clock time, three times the recording, so a
    // player that never finishes ends the loop and fails below.
    for (int step = 0; step < 300 && !finished; ++step) {
        m_clock.advance(20ms);
        foundation::RunLoop::main().runOnce(10ms);
    }
    ASSERT_TRUE(finished);
    EXPECT_TRUE(*finished);
    EXPECT_FALSE(player.isPlaying());

    // A file that holds no sound fails, once.
    AudioPlayer broken(m_dir / "missing.m4a");
    // Counts failures instead of noting one, so a second report made in the same wait would show.
    int failures = 0;
    broken.setDidFinishPlayingHandler([&](bool successfully) { failures += successfully ? 0 : 1; });
    broken.play();
    foundation::RunLoop::main().runUntil([&] { return failures > 0; }, 30s);
    EXPECT_EQ(failures, 1);
    EXPECT_FALSE(broken.isPlaying());
    // A player that has failed refuses to start again.
    EXPECT_FALSE(broken.play());
}

} // namespace
} // namespace media
