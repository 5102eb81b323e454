/*
 * Drives the script class NativeAudio and checks both the callbacks it fires and the sound it
 * produces. Scripts make objects whose callbacks append to an event list, and start() gives the
 * runtime an engine that mixes into a loopback device. Sound time advances through mix(), while
 * frame() runs the media system's update, which delivers decode results and ends. Tests therefore
 * alternate the two: mix to play, then frame to hear about it. Reading the events also empties the
 * list, so an expectation covers what happened since the previous reading.
 */
#include "engine/media/NativeAudio.h"

#include "engine/media/AudioClip.h"
#include "engine/media/AudioTestSupport.h"
#include "engine/runtime/MediaSystem.h"
#include "engine/runtime/NativeContextTestFixture.h"
#include "os/foundation/NotificationCenter.h"
#include "os/media/AudioSession.h"

#include <gtest/gtest.h>

namespace ostrel::testing {
namespace {

// Scripts drive "NativeAudio" in a running runtime whose audio engine mixes
// into a loopback device; every event the callback object hears is logged.
class NativeAudioTest : public NativeContextTest {
protected:
    void SetUp() override
    {
        NativeContextTest::SetUp();
        // A trial opening whose result is just tested; the engine opens its own device in start().
        // Skipping during set-up keeps the test body from running.
        if (!AudioDevice::openLoopback(kMixRate, 2))
            GTEST_SKIP() << "OpenAL has no loopback device here";
    }

    void start(int mode = 0)
    {
        // Installed before the context starts, so that the engine it creates is the loopback one.
        MediaSystem::setAudioEngineFactory([](NativeContext& context) -> std::unique_ptr<AudioEngine> {
            return std::make_unique<OpenALAudioEngine>(context.getRuntimeMode(), AudioDevice::openLoopback(kMixRate, 2));
        });
        startContext(mode);
        // Null if the context made another kind of engine. The ASSERT leaves just this helper, so
        // the script functions below would then be missing.
        engine = dynamic_cast<OpenALAudioEngine*>(context->mediaSystem()->getAudioEngine());
        ASSERT_NE(engine, nullptr);
        // recorder() builds an object with one function per callback, which logs its own name,
        // prefixed when the sound has a name: make('x') logs x.onCanplay. take() joins the list
        // with spaces and empties it.
        eval(R"(
            var events = [];
            function recorder(name) {
                var o = {};
                ['onCanplay', 'onEnd', 'onError', 'onTimeUpdate', 'onPlay', 'onPause', 'onStop',
                 'onWaiting', 'onSeeking', 'onSeeked'].forEach(function (m) {
                    o[m] = function () { events.push(name ? name + '.' + m : m); };
                });
                return o;
            }
            function make(name) {
                var a = new ostrel_native.NativeAudio();
                a.setCallbackObject(recorder(name));
                return a;
            }
            function take() { var e = events.join(' '); events = []; return e; }
        )");
    }

    // The sound lasts frames / rate seconds: 4410 frames at 22050 Hz are 0.2 s. EXPECT is used
    // because ASSERT cannot leave a function that returns a value.
    std::string file(const std::string& name, int channels, int rate, int64_t frames)
    {
        const std::string path = (home.path() / name).string();
        EXPECT_TRUE(name.ends_with(".ogg") ? writeOgg(path, channels, rate, frames) : writeWav(path, channels, rate, frames));
        return path;
    }

    void frame() { context->mediaSystem()->update(0.016f); }
    std::string events() { return eval("take()"); }

    OpenALAudioEngine* engine = nullptr;
};

TEST_F(NativeAudioTest, PlaysAWavAndAnOggToTheEnd)
{
    start();
    const bool ogg = vorbisEncoder() != nullptr;
    // Both files last 0.2 s (4410 / 22050 and 8820 / 44100), so the same checks fit both.
    std::vector<std::string> paths = { file("short.wav", 1, 22050, 4410) };
    if (ogg)
        paths.push_back(file("short.ogg", 2, 44100, 8820));
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        // play() comes before the decode has been delivered, so the request stays pending and
        // onWaiting tells the script.
        eval("var a = make(); a.load('" + path + "'); a.play();");
        EXPECT_EQ(events(), "onWaiting");
        frame();
        frame();
        EXPECT_EQ(events(), "onCanplay") << "the pending play starts without onPlay";
        EXPECT_EQ(eval("a.paused"), "false");
        EXPECT_NEAR(std::stod(eval("a.duration")), 0.2, 0.03);
        // Mixing 0.35 s of a 0.2 s sound leaves a loud beginning and a silent last step. The end
        // is reported by the next frame, not by the mixing.
        const std::vector<double> levels = mix(*engine, 0.35);
        EXPECT_GT(levels[1], 2000) << "samples reach the device";
        EXPECT_LT(levels.back(), 1);
        frame();
        EXPECT_EQ(events(), "onEnd");
        EXPECT_EQ(eval("a.paused"), "true");
        eval("a.destroy()");
    }
    // Skipped at the end and not at the start, so that the WAV checks have run even where the Ogg
    // file cannot be made.
    if (!ogg)
        GTEST_SKIP() << "the WAV played; this FFmpeg has no Vorbis encoder to make the Ogg file with";
}

TEST_F(NativeAudioTest, LoopRestartsSilentlyAtTheEnd)
{
    start();
    // 2205 frames at 22050 Hz make a sound of 0.1 s.
    const std::string path = file("loop.wav", 1, 22050, 2205);
    eval("var a = make(); a.loop = true; a.autoplay = true; a.load('" + path + "');");
    frame();
    frame();
    EXPECT_EQ(events(), "onCanplay onPlay");
    // A round plays the 0.1 s through, mixes 0.05 s more to get past the end, and lets a frame
    // report it. The restart shows as onEnd without a following onPlay, and paused stays false.
    for (int round = 0; round < 3; ++round) {
        EXPECT_GT(peakOf(mix(*engine, 0.1)), 2000) << "round " << round;
        mix(*engine, 0.05);
        frame();
        EXPECT_EQ(events(), "onEnd") << "round " << round;
        EXPECT_EQ(eval("a.paused"), "false");
    }
    // Cleared while a repeat is under way: that repeat still plays out and reports one onEnd, and
    // then silence follows.
    eval("a.loop = false");
    mix(*engine, 0.15);
    frame();
    EXPECT_EQ(events(), "onEnd");
    EXPECT_LT(peakOf(mix(*engine, 0.1)), 1);
}

TEST_F(NativeAudioTest, PauseKeepsThePositionAndStopRewinds)
{
    start();
    // Half a second of sound, so the 0.2 s mixed before the pause stays well short of the end.
    const std::string path = file("pause.wav", 1, 22050, 11025);
    eval("var a = make(); a.load('" + path + "');");
    frame();
    frame();
    eval("a.play()");
    EXPECT_EQ(events(), "onCanplay onPlay");
    mix(*engine, 0.2);
    eval("a.pause()");
    EXPECT_EQ(events(), "onPause");
    EXPECT_EQ(eval("a.paused"), "true");
    // The first step may hold the mixer's short fade-out of the stop.
    EXPECT_LT(mix(*engine, 0.1).back(), 1) << "paused: silent";
    EXPECT_NEAR(std::stod(eval("a.currentTime")), 0.2, 0.02);

    eval("a.play()");
    EXPECT_EQ(events(), "onPlay");
    EXPECT_NEAR(std::stod(eval("a.currentTime")), 0.2, 0.02) << "resumed where it paused";
    EXPECT_GT(mix(*engine, 0.05)[0], 2000);

    // Stopping a playing sound is reported as a stop and then a seek back to 0, after which it can
    // be played again.
    eval("a.stop()");
    EXPECT_EQ(events(), "onStop onSeeking onSeeked onCanplay");
    EXPECT_EQ(eval("a.currentTime"), "0");
    EXPECT_LT(mix(*engine, 0.1).back(), 1);
    eval("a.stop()");
    EXPECT_EQ(events(), "") << "stop while not playing reports nothing";
}

TEST_F(NativeAudioTest, ScriptSurfaceDefaultsAndConversions)
{
    start();
    struct Row {
        const char* script;
        const char* expected;
    };
    // The rows run in order and share b, which the first row declares. The last row calls methods
    // on wrong receivers; an exception there would keep typeof from being reached.
    const Row rows[] = {
        { "var b = new ostrel_native.NativeAudio(); b.paused", "true" },
        { "b.buffered", "0" },
        { "b.volume", "1" },
        { "b.duration", "0" },
        { "b.currentTime", "0" },
        { "b.volume = NaN; b.volume", "1" }, // without a voice the volume waits for the play
        { "b.autoplay = 1; b.autoplay", "true" },
        { "b.loop = ''; b.loop", "false" },
        { "b.play.call({}); b.load.call(null); typeof b.stop()", "undefined" },
    };
    for (const Row& row : rows)
        EXPECT_EQ(eval(row.script), row.expected) << row.script;

    const std::string path = file("conv.wav", 1, 8000, 800);
    // Volume and position are set before there is a voice to take them; the file lasts 800 / 8000
    // = 0.1 s.
    eval("var c = make(); c.volume = 0.25; c.currentTime = 0.05; c.load('" + path + "'); c.play()");
    frame();
    frame();
    EXPECT_EQ(events(), "onWaiting onCanplay");
    EXPECT_EQ(eval("c.volume"), "1") << "the voice's own volume; the stored one applies at the next play call";
    // With a voice NaN reads back as 0, unlike the row above, where b has no voice and still reads
    // 1.
    eval("c.volume = NaN");
    EXPECT_EQ(eval("c.volume"), "0");
}

TEST_F(NativeAudioTest, VolumeScalesWhatReachesTheDevice)
{
    start();
    const std::string path = file("loud.wav", 1, 22050, 11025);
    eval("var a = make(); a.volume = 0.25; a.load('" + path + "');");
    frame();
    frame();
    eval("a.play()");
    // The last step of the stretch is compared, when a change of volume has had time to settle.
    // Both stretches together take 0.2 s of the 0.5 s sound.
    const double quiet = mix(*engine, 0.1).back();
    eval("a.volume = 1");
    const double loud = mix(*engine, 0.1).back();
    EXPECT_GT(loud, 2000);
    EXPECT_NEAR(quiet / loud, 0.25, 0.03) << "the volume set before the load applied at the first play";
}

TEST_F(NativeAudioTest, SeekingWhilePlayingReportsInOrder)
{
    start();
    const std::string path = file("seek.wav", 1, 22050, 11025);
    eval("var a = make(); a.load('" + path + "');");
    frame();
    frame();
    // Seeking to 0.4 s leaves 0.1 s of the 0.5 s sound, so mixing 0.12 s runs past the end. Unlike
    // a seek while paused, this one also reports onWaiting and a second onCanplay.
    eval("a.play(); a.currentTime = 0.4;");
    EXPECT_EQ(events(), "onCanplay onPlay onSeeking onWaiting onSeeked onCanplay");
    EXPECT_NEAR(std::stod(eval("a.currentTime")), 0.4, 0.01);
    mix(*engine, 0.12);
    frame();
    EXPECT_EQ(events(), "onEnd");
}

TEST_F(NativeAudioTest, APositionSetWhilePausedIsWhereTheNextPlayStarts)
{
    start();
    const std::string path = file("resume.wav", 1, 22050, 11025);
    eval("var a = make(); a.load('" + path + "');");
    frame();
    frame();
    eval("a.play()");
    mix(*engine, 0.1);
    // From 0.3 s there are 0.2 s left, so the 0.25 s mixed below reach the end. Resuming at the
    // paused 0.1 s would leave 0.4 s and no onEnd.
    eval("a.pause(); a.currentTime = 0.3; a.play();");
    EXPECT_EQ(events(), "onCanplay onPlay onPause onSeeking onSeeked onPlay");
    EXPECT_NEAR(std::stod(eval("a.currentTime")), 0.3, 0.02) << "not the paused position";
    mix(*engine, 0.25);
    frame();
    EXPECT_EQ(events(), "onEnd") << "0.2 s of the sound were left";
}

TEST_F(NativeAudioTest, LoadFailuresAndDestroy)
{
    start();
    // play() is accepted while the load is pending; the failure arrives with the frames and
    // reaches the script as onError.
    eval("var bad = make('bad'); bad.load('/no/such/file.wav'); bad.play();");
    frame();
    frame();
    EXPECT_EQ(events(), "bad.onWaiting bad.onError");
    eval("bad.play()");
    EXPECT_EQ(events(), "bad.onWaiting") << "a failed decode leaves the sound unloaded";
    // The script calls onLoadError itself, which fires onError at once, without a frame.
    eval("bad.onLoadError(); bad.play()");
    EXPECT_EQ(events(), "bad.onError") << "after onLoadError play does nothing";

    const std::string path = file("gone.wav", 1, 8000, 800);
    // Destroyed before a frame can deliver the decode, and played afterwards: neither may reach
    // the callbacks or the device.
    eval("var gone = make('gone'); gone.load('" + path + "'); gone.destroy(); gone.play();");
    frame();
    frame();
    EXPECT_EQ(events(), "") << "destroy drops the callback object and the voice";
    EXPECT_LT(peakOf(mix(*engine, 0.05)), 1);
}

TEST_F(NativeAudioTest, TwoLoadsOfOnePathShareTheDecode)
{
    start();
    const std::string path = file("twice.wav", 1, 8000, 800);
    eval("var x = make('x'); x.load('" + path + "');");
    frame();
    frame();
    // One frame is enough for y, since the clip for this path is already decoded. The clip count
    // of 1 confirms the sharing.
    eval("var y = make('y'); y.load('" + path + "');");
    frame();
    EXPECT_EQ(events(), "x.onCanplay y.onCanplay") << "the second load hears at the next frame";
    EXPECT_EQ(engine->clipCount(), 1u);
}

TEST_F(NativeAudioTest, PlayBeforeTheFirstLoadStartsWhenDecoded)
{
    start();
    const std::string path = file("early.wav", 1, 22050, 4410);
    // There is nothing to play yet, but the request is kept and carried out once the later load is
    // decoded, without an onPlay.
    eval("var a = make(); a.play(); a.load('" + path + "');");
    EXPECT_EQ(events(), "onWaiting");
    frame();
    frame();
    EXPECT_EQ(events(), "onCanplay");
    EXPECT_GT(peakOf(mix(*engine, 0.1)), 2000);
}

TEST_F(NativeAudioTest, TimeUpdatesFollowTheRequestCount)
{
    start();
    // 1.4 s at 192 kHz streams; the stream thread reports progress.
    const std::string path = file("stream.wav", 2, 192000, 268800);
    // Requests are counted: two on and one off leave one, so updates still arrive. The withdrawal
    // further down brings the count to zero.
    eval("var a = make(); a.onSetTimeCallback(true); a.onSetTimeCallback(true); a.onSetTimeCallback(false);"
         "a.autoplay = true; a.load('" + path + "');");
    frame();
    frame();
    EXPECT_EQ(events(), "onCanplay onPlay");
    int updates = 0;
    // Eight steps of 0.1 s, and the 0.4 s mixed after them, come to 1.2 s of the 1.4 s sound, so
    // no onEnd can mix into the events.
    for (int i = 0; i < 8; ++i) {
        mix(*engine, 0.1, 0.1);
        frame();
        const std::string seen = events();
        // The comparison adds 1 or 0. A step may pass without an update, but it may not bring two.
        updates += seen == "onTimeUpdate";
        EXPECT_TRUE(seen.empty() || seen == "onTimeUpdate") << seen;
    }
    EXPECT_GE(updates, 1);
    eval("a.onSetTimeCallback(false)");
    mix(*engine, 0.4, 0.1);
    frame();
    EXPECT_EQ(events(), "") << "withdrawn: no more time updates";
    eval("a.destroy()");
}

TEST_F(NativeAudioTest, InterruptionInMiniGameModeIsAnnounced)
{
    start(1);
    const std::string path = file("mini.wav", 1, 22050, 11025);
    // Replaces the global callback with one that records its first argument, so announcements to
    // the game are kept apart from the sound's own events.
    eval("var globals = []; ostrel_native.invokeCallback = function (t) { globals.push(t); };"
         "var a = make(); a.autoplay = true; a.load('" + path + "');");
    frame();
    frame();
    // Drops the events of the start, so that the next reading shows the interruption alone.
    events();
    auto& center = foundation::NotificationCenter::defaultCenter();
    // Handled during the post: onPause is there without a frame in between.
    center.post(media::AudioSession::kInterruptionNotification,
        { { media::AudioSession::kInterruptionTypeKey, media::AudioSession::kInterruptionBegan } });
    EXPECT_EQ(events(), "onPause");
    eval("a.play()");
    EXPECT_EQ(events(), "") << "the script cannot play while interrupted";
    center.post(media::AudioSession::kInterruptionNotification,
        { { media::AudioSession::kInterruptionTypeKey, media::AudioSession::kInterruptionEnded } });
    const std::string globals = eval("globals.join('|')");
    EXPECT_NE(globals.find("AudioInterruptionBegin"), std::string::npos) << globals;
    EXPECT_NE(globals.find("AudioInterruptionEnd"), std::string::npos) << globals;

    // With nothing playing an interruption is not announced.
    eval("globals = []");
    // The sound was not played again after the first interruption, so this one finds nothing to
    // pause.
    center.post(media::AudioSession::kInterruptionNotification,
        { { media::AudioSession::kInterruptionTypeKey, media::AudioSession::kInterruptionBegan } });
    center.post(media::AudioSession::kInterruptionNotification,
        { { media::AudioSession::kInterruptionTypeKey, media::AudioSession::kInterruptionEnded } });
    EXPECT_EQ(eval("globals.length"), "0");
}

} // namespace
} // namespace ostrel::testing
