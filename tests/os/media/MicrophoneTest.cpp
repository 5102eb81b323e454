// The process's microphone: which source recordings and the capture stream
// read, and the capture stream's pacing on the manual clock.

#include "AudioTestFiles.h"

#include "os/foundation/Clock.h"
#include "os/foundation/Settings.h"
#include "os/foundation/SystemLog.h"
#include "os/media/AudioCaptureStream.h"
#include "os/media/AudioSession.h"
#include "os/media/Microphone.h"
#include "support/ScopedTempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

namespace {

using namespace std::chrono_literals;

class ConstantSource final : public media::AudioInputSource {
public:
    void read(int16_t* out, int64_t frames, int, int channels) override { std::fill(out, out + frames * channels, int16_t { 1234 }); }
};

class MicrophoneTest : public ::testing::Test {
protected:
    void SetUp() override { foundation::setClock(&clock); }
    void TearDown() override
    {
        media::Microphone::setInjectedSource(nullptr);
        media::AudioSession::shared().resetRecordPermissionForTesting();
        foundation::Settings::shared().removeAllOverrides();
        foundation::setClock(nullptr);
    }

    // The peak of each frame the capture stream gives over `frames` frames.
    std::vector<int> framePeaks(int frames)
    {
        media::AudioCaptureStream stream;
        stream.start();
        std::vector<int> peaks;
        std::vector<int16_t> frame(media::AudioCaptureStream::kFrameSamples);
        for (int i = 0; i < frames; ++i) {
            clock.advance(20ms);
            EXPECT_EQ(stream.framesDue(), 1);
            EXPECT_TRUE(stream.readFrame(frame.data()));
            EXPECT_FALSE(stream.readFrame(frame.data()));
            int peak = 0;
            for (int16_t sample : frame)
                peak = std::max(peak, std::abs(static_cast<int>(sample)));
            peaks.push_back(peak);
        }
        return peaks;
    }

    foundation::ManualClock clock;
    testsupport::ScopedTempDir folder;
};

TEST_F(MicrophoneTest, InjectedSamplesComeFirstThenTheSoundFileInALoopElseSilenceWithAReason)
{
    // A tenth of a second of tone at 8 kHz, read as 48 kHz frames: the file
    // starts over, so every frame of half a second carries the tone.
    const std::string wave = folder.path() + "/voice.wav";
    ASSERT_TRUE(ostrel::testing::writeWav(wave, 1, 8000, 800));
    foundation::Settings::shared().setOverride(media::Microphone::kFileSetting, wave);
    for (int peak : framePeaks(25))
        EXPECT_GT(peak, 12000);

    media::Microphone::setInjectedSource(std::make_shared<ConstantSource>());
    for (int peak : framePeaks(3))
        EXPECT_EQ(peak, 1234);

    // Neither, and the microphone refused: silence, and the log says why.
    media::Microphone::setInjectedSource(nullptr);
    foundation::Settings::shared().removeAllOverrides();
    foundation::Settings::shared().setOverride(media::AudioSession::kMicrophoneAllowedSetting, false);
    foundation::SystemLogCapture log;
    for (int peak : framePeaks(3))
        EXPECT_EQ(peak, 0);
    EXPECT_TRUE(log.contains("Microphone: the microphone is not allowed; recording silence"));
    EXPECT_EQ(log.lines().size(), 1u) << "the reason is logged once";

    // A file that is no sound falls through to the next choice.
    const std::string notSound = folder.path() + "/notes.txt";
    ASSERT_TRUE(ostrel::testing::writeFile(notSound, "no sound here"));
    foundation::Settings::shared().setOverride(media::Microphone::kFileSetting, notSound);
    for (int peak : framePeaks(2))
        EXPECT_EQ(peak, 0);
}

TEST_F(MicrophoneTest, TheCaptureStreamGivesAFrameEvery20MillisecondsAndSkipsWhatFellTooFarBehind)
{
    media::Microphone::setInjectedSource(std::make_shared<ConstantSource>());
    media::AudioCaptureStream stream;
    std::vector<int16_t> frame(media::AudioCaptureStream::kFrameSamples);
    EXPECT_FALSE(stream.readFrame(frame.data())) << "not started";
    stream.start();
    clock.advance(19ms);
    EXPECT_EQ(stream.framesDue(), 0);
    clock.advance(1ms + 40ms);
    EXPECT_EQ(stream.framesDue(), 3);
    // A reader a second behind gets the newest frames only.
    clock.advance(1s);
    EXPECT_EQ(stream.framesDue(), 53);
    int taken = 0;
    while (stream.readFrame(frame.data()))
        ++taken;
    EXPECT_EQ(taken, media::AudioCaptureStream::kMaxBacklog);
    stream.stop();
    clock.advance(100ms);
    EXPECT_EQ(stream.framesDue(), 0);
}

} // namespace
