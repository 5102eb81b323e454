/*
 * Runs the audio engine on a loopback device, whose output advances as mix() renders it, and
 * checks loading, streaming, the voice limit, pausing and interruptions. A voice is made by
 * load(), which requests its clip; update() decodes and delivers the result, play() starts the
 * voice, and the levels from mix() show whether it is heard. Another update() is needed before a
 * voice that ran out is released. The fixture owns the voices, but each must be taken out of the
 * engine before it is freed.
 */
#include "engine/media/AudioClip.h"
#include "engine/media/AudioVoice.h"
#include "engine/media/OpenALAudioEngine.h"
#include "engine/media/OstrelAudioEngineSessionHandler.h"

#include "engine/media/AudioTestSupport.h"
#include "os/foundation/NotificationCenter.h"
#include "os/foundation/SystemLog.h"
#include "os/media/AudioSession.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>

namespace ostrel::testing {
namespace {

class AudioEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine = makeLoopbackEngine();
        if (!engine)
            GTEST_SKIP() << "OpenAL has no loopback device here";
    }

    // Also runs after a skip in SetUp, when engine is null. Voices leave the engine first, then
    // they are freed, and the engine goes last.
    void TearDown() override
    {
        for (auto& voice : voices)
            if (engine)
                engine->destroyVoice(voice.get());
        voices.clear();
        engine.reset();
    }

    // A voice with no listener that loads the file, as a NativeAudio would.
    AudioVoice* load(const std::string& path)
    {
        voices.push_back(engine->createVoice(nullptr));
        // The pointer stays valid when voices grows, because the vector moves the unique_ptrs and
        // not the voices they own.
        AudioVoice* voice = voices.back().get();
        voice->setPath(path);
        // The voice goes along with the request, so that the load result can reach it and start it
        // if play() came first.
        voice->setClip(engine->loadClip(path, voice));
        voice->setStopped(false);
        return voice;
    }

    std::string wav(const std::string& name, int channels, int rate, int64_t frames)
    {
        const std::string path = (folder.path() / name).string();
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a function that returns one.
        EXPECT_TRUE(writeWav(path, channels, rate, frames));
        return path;
    }

    TestFolder folder;
    foundation::SystemLogCapture log;
    std::unique_ptr<OpenALAudioEngine> engine;
    std::vector<std::unique_ptr<AudioVoice>> voices;
};

// 4410 frames at 22050 Hz last 0.2 s. With steps of 0.05 s the levels 0 to 3 cover the sound and
// level 5 lies after it; level 4 directly follows the end and is left unchecked.
TEST_F(AudioEngineTest, PlaysAClipFromMemoryToItsEnd)
{
    AudioVoice* voice = load(wav("beep.wav", 1, 22050, 4410));
    engine->play(voice, false); // before decoding: waits for the clip
    engine->update(0);          // decodes
    ASSERT_EQ(voice->clip()->state(), AudioClip::kStateReady);
    EXPECT_FALSE(voice->clip()->isStreamed());
    EXPECT_FLOAT_EQ(voice->clip()->duration(), 0.2f);
    engine->update(0); // the load result starts the waiting voice
    EXPECT_TRUE(voice->isStarted());

    const std::vector<double> levels = mix(*engine, 0.3);
    EXPECT_GT(levels[0], 2000) << "samples reach the device";
    EXPECT_GT(levels[3], 2000);
    EXPECT_LT(levels[5], 1) << "silence after the end";
    // Rendering past the end does not release the voice; this update() notices the end, frees the
    // source and resets the position.
    engine->update(0);
    EXPECT_EQ(engine->activeCount(), 0u) << "the end releases the voice";
    EXPECT_EQ(voice->source(), 0u);
    EXPECT_EQ(voice->currentTime(), 0);
}

// The second load finds the clip still undecoded and the third finds it ready; both must get the
// same object, so a path is decoded once.
TEST_F(AudioEngineTest, SharesOneDecodedClipPerPath)
{
    const std::string path = wav("shared.wav", 2, 8000, 800);
    AudioVoice* first = load(path);
    AudioVoice* second = load(path);
    EXPECT_EQ(first->clip(), second->clip());
    engine->update(0);
    engine->update(0);
    AudioVoice* third = load(path);
    EXPECT_EQ(third->clip(), first->clip());
    EXPECT_EQ(engine->clipCount(), 1u);
    EXPECT_EQ(third->clip()->state(), AudioClip::kStateReady) << "no second decode";
}

// A sample takes 2 bytes, so 262144 stereo frames are 262144 * 2 * 2 = 1048576 bytes, and 524288
// mono frames give the same. The limit is therefore inclusive and counts bytes, not frames.
TEST_F(AudioEngineTest, ChoosesMemoryOrStreamingByThePcmSize)
{
    struct Case {
        int channels;
        int64_t frames;
        bool streamed;
    };
    // 1 MiB of PCM is still held in memory; one frame more streams.
    const Case cases[] = {
        { 2, 262144, false },
        { 2, 262145, true },
        { 1, 524288, false },
        { 1, 524289, true },
    };
    int index = 0;
    for (const Case& c : cases) {
        // Each case needs a new file name: clips are shared by path, so a repeated name would
        // return the clip of an earlier case.
        AudioVoice* voice = load(wav("size" + std::to_string(index++) + ".wav", c.channels, 192000, c.frames));
        engine->update(0);
        ASSERT_EQ(voice->clip()->state(), AudioClip::kStateReady);
        EXPECT_EQ(voice->clip()->pcmSize(), c.frames * 2 * c.channels);
        EXPECT_EQ(voice->clip()->isStreamed(), c.streamed) << c.channels << " channels, " << c.frames << " frames";
    }
}

TEST_F(AudioEngineTest, RefusesFilesItCannotPlay)
{
    AudioVoice* threeChannels = load(wav("three.wav", 3, 8000, 800));
    AudioVoice* missing = load((folder.path() / "missing.wav").string());
    engine->update(0);
    EXPECT_EQ(threeChannels->clip()->state(), AudioClip::kStateFailed);
    EXPECT_EQ(missing->clip()->state(), AudioClip::kStateFailed);
    EXPECT_TRUE(log.contains("Audio:Unsupported Format, channel count is greater than stereo"));
    EXPECT_TRUE(log.contains("Audio:AC Open FAILED, Error = "));
    // Playing a voice whose clip failed must be harmless: it neither starts nor adds to the mix.
    engine->play(threeChannels, false);
    engine->update(0);
    EXPECT_FALSE(threeChannels->isStarted());
    EXPECT_LT(peakOf(mix(*engine, 0.05)), 1);
}

TEST_F(AudioEngineTest, StreamsALongClipToItsEnd)
{
    // 1.4 s at 192 kHz: just over 1 MiB of PCM, so it streams.
    AudioVoice* voice = load(wav("long.wav", 2, 192000, 268800));
    engine->update(0);
    ASSERT_TRUE(voice->clip()->isStreamed());
    engine->play(voice, false);
    // The clip is ready by now, so play() starts the voice itself and no further update() is
    // needed.
    ASSERT_TRUE(voice->isStarted());
    EXPECT_TRUE(voice->isStreaming());

    // 1.6 s in steps of 0.1 s give 16 levels. The first 13 end at 1.3 s, short of the 1.4 s clip,
    // and the last begins at 1.5 s, after it.
    const std::vector<double> levels = mix(*engine, 1.6, 0.1);
    for (size_t i = 0; i < 13; ++i)
        EXPECT_GT(levels[i], 2000) << "step " << i << ": the stream thread kept the queue filled";
    EXPECT_GT(voice->currentTime(), 1.0f);
    EXPECT_TRUE(voice->takeTimeUpdateDue());
    EXPECT_LT(levels.back(), 1);
    engine->update(0);
    EXPECT_EQ(engine->activeCount(), 0u);
}

// Seeking to 1.2 s in a clip of 1.4 s leaves 0.2 s. If the position were lost, sound would still
// be heard in the last step of the 0.4 s mix.
TEST_F(AudioEngineTest, ResumesAStreamedVoiceFromItsPosition)
{
    AudioVoice* voice = load(wav("resume.wav", 2, 192000, 268800));
    engine->update(0);
    voice->seek(1.2f); // before starting: stored for the start
    engine->play(voice, false);
    // The stream thread seeks and queues the first buffers itself.
    ALint state = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The source starts on another thread, so the test polls for it. Mixing earlier could render
    // silence and fail the first level; the deadline turns a start that never comes into a failure
    // instead of a hang.
    while (state != AL_PLAYING && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        alGetSourcei(voice->source(), AL_SOURCE_STATE, &state);
    }
    ASSERT_EQ(state, AL_PLAYING);
    const std::vector<double> levels = mix(*engine, 0.4, 0.05);
    EXPECT_GT(levels[0], 2000);
    EXPECT_LT(levels.back(), 1) << "only the last 0.2 s were played";
    engine->update(0);
    EXPECT_EQ(engine->activeCount(), 0u);
    EXPECT_EQ(voice->currentTime(), 0.0f) << "the end returns the position to the start";
}

// The voices share one clip, so a single update() readies them. Nothing is mixed between the
// plays, so no voice ends and gives its source to the one over the limit.
TEST_F(AudioEngineTest, SoundsAtMostTwentyFourVoicesAtOnce)
{
    const std::string path = wav("many.wav", 1, 8000, 800);
    for (int i = 0; i < OpenALAudioEngine::kSourceCount + 1; ++i)
        load(path);
    engine->update(0);
    for (auto& voice : voices)
        engine->play(voice.get(), false);
    EXPECT_EQ(engine->activeCount(), static_cast<size_t>(OpenALAudioEngine::kSourceCount));
    EXPECT_EQ(voices.back()->source(), 0u) << "the 25th voice gets no source";
    EXPECT_FALSE(voices.back()->isStarted());
}

// The clip lasts 0.5 s and 0.1 s is played before the pause. Pausing takes the source away but
// keeps the position and the place among the active voices, which is what the resume works from.
TEST_F(AudioEngineTest, PauseAllHoldsVoicesAndResumeAllRestartsThem)
{
    const std::string path = wav("held.wav", 1, 22050, 11025);
    AudioVoice* playing = load(path);
    AudioVoice* later = load(path);
    engine->update(0);
    engine->play(playing, false);
    mix(*engine, 0.1);

    engine->pauseAll();
    EXPECT_TRUE(engine->isPaused());
    EXPECT_TRUE(playing->isPausedByEngine());
    EXPECT_EQ(playing->source(), 0u);
    EXPECT_NEAR(playing->currentTime(), 0.1f, 0.02f) << "the position is kept";
    engine->play(later, false); // a play in the background waits for the resume
    EXPECT_EQ(later->source(), 0u);
    EXPECT_EQ(engine->activeCount(), 2u);
    // A held voice has no source, and update() must not take that for a voice that has ended.
    engine->update(0);
    EXPECT_EQ(engine->activeCount(), 2u) << "held voices do not end";

    engine->resumeAll();
    EXPECT_TRUE(playing->isStarted());
    EXPECT_TRUE(later->isStarted());
    EXPECT_GT(mix(*engine, 0.05)[0], 2000);
    EXPECT_GT(playing->currentTime(), 0.1f);
}

// The engine is driven by posted notifications until the last part. The interruption pauses it,
// its end arrives while the application is inactive and is put off, and becoming active completes
// the resume.
TEST_F(AudioEngineTest, InterruptionEndingInTheBackgroundResumesWhenActive)
{
    auto& center = foundation::NotificationCenter::defaultCenter();
    const nlohmann::json began = { { media::AudioSession::kInterruptionTypeKey, media::AudioSession::kInterruptionBegan } };
    const nlohmann::json ended = { { media::AudioSession::kInterruptionTypeKey, media::AudioSession::kInterruptionEnded } };
    center.post(media::AudioSession::kInterruptionNotification, began);
    EXPECT_TRUE(engine->isPaused());
    EXPECT_TRUE(engine->isInterrupted());

    center.post(OstrelAudioEngineSessionHandler::kWillResignActiveNotification);
    center.post(media::AudioSession::kInterruptionNotification, ended);
    EXPECT_TRUE(engine->isPaused()) << "inactive: the end waits";
    center.post(OstrelAudioEngineSessionHandler::kDidBecomeActiveNotification);
    EXPECT_FALSE(engine->isPaused());
    EXPECT_FALSE(engine->isInterrupted());

    // While the runtime itself is paused an interruption changes nothing.
    engine->pauseAll();
    center.post(media::AudioSession::kInterruptionNotification, began);
    EXPECT_FALSE(engine->isInterrupted());
}

// No update() runs, so the clip is not decoded yet and the growth is exactly one voice.
TEST_F(AudioEngineTest, MemoryUsageCountsTheVoices)
{
    const size_t empty = engine->memoryUsage();
    load(wav("m.wav", 1, 8000, 80));
    EXPECT_EQ(engine->memoryUsage(), empty + sizeof(AudioVoice));
}

} // namespace
} // namespace ostrel::testing
