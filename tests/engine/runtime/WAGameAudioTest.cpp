// The mini-game sound of wx.createInnerAudioContext() in a running mini-game
// runtime whose audio engine mixes into a loopback device: the test steps the
// frames and the mixer by hand and reads the events the game heard.

#include "engine/media/AudioTestSupport.h"
#include "engine/runtime/BuiltinScripts.h"
#include "engine/runtime/MediaSystem.h"
#include "engine/runtime/NativeContextTestFixture.h"

#include <gtest/gtest.h>

namespace ostrel::testing {
namespace {

class WAGameAudioTest : public NativeContextTest {
protected:
    void SetUp() override
    {
        NativeContextTest::SetUp();
        // This device is opened only to see whether one can be had; the engine gets its own from
        // the factory below. A skip in SetUp() keeps the test body from running.
        if (!AudioDevice::openLoopback(kMixRate, 2))
            GTEST_SKIP() << "OpenAL has no loopback device here";
        // The factory has to be in place before startContext(), so that the context's media system
        // gets the loopback engine.
        MediaSystem::setAudioEngineFactory([](NativeContext& context) -> std::unique_ptr<AudioEngine> {
            return std::make_unique<OpenALAudioEngine>(context.getRuntimeMode(), AudioDevice::openLoopback(kMixRate, 2));
        });
        startContext(1);
        // Only borrowed from the media system. The cast gives null if some other engine was made,
        // which the next line turns into a failure.
        engine = dynamic_cast<OpenALAudioEngine*>(context->mediaSystem()->getAudioEngine());
        ASSERT_NE(engine, nullptr);
        BuiltinScripts scripts;
        ASSERT_TRUE(scripts.inflate());
        context->scriptEngine()->runScript(scripts.script("ostrel://native/WAGame.js"), "ostrel://native/WAGame.js", 0);
        // `listen(name)`: a context whose every event but the time updates is
        // noted as "name.Event"; `timed(sound)` notes its time updates too.
        ASSERT_NE(eval(R"(
            var heard = [];
            function listen(name) {
              var sound = wx.createInnerAudioContext();
              ['Canplay', 'Play', 'Pause', 'Stop', 'Ended', 'Error', 'Waiting', 'Seeking', 'Seeked']
                .forEach(function (e) { sound['on' + e](function () { heard.push(name + '.' + e); }); });
              sound.noteTime = function () { heard.push(name + '.TimeUpdate'); };
              return sound;
            }
            function take() { var h = heard.join(' '); heard = []; return h; }
        )"),
            "<failed>");
    }

    std::string wav(const std::string& name, double seconds)
    {
        const std::string path = (home.path() / name).string();
        // The length is given in sample frames: 0.5 s at 22050 a second makes 11025.
        EXPECT_TRUE(writeWav(path, 1, 22050, static_cast<int64_t>(seconds * 22050)));
        return path;
    }

    // Runs frames: the engine's update, the timers and animation frames.
    void frames(int count = 3)
    {
        // Ticks deliver events but do not move the sound on; only mix() does that, so the tests
        // control playback position exactly.
        for (int i = 0; i < count; ++i)
            (void)context->tick(0.016f);
    }

    // take() also empties the list, so each look shows only what was heard since the one before.
    std::string heard() { return eval("take()"); }

    OpenALAudioEngine* engine = nullptr;
};

TEST_F(WAGameAudioTest, AutoplayStartsAtTheStartTimeLoopsAndKeepsItsVolume)
{
    const std::string path = wav("loop.wav", 0.5);
    // `src` comes last, so the settings are already there when the load begins.
    eval("var a = listen('a'); a.autoplay = true; a.loop = true; a.startTime = 0.3; a.volume = 0.25; a.src = '" + path + "';");
    frames();
    EXPECT_EQ(heard(), "a.Canplay a.Play");
    EXPECT_NEAR(std::stod(eval("a.currentTime")), 0.3, 0.02);
    EXPECT_EQ(eval("[a.paused, a.volume, a.loop, a.autoplay, a.duration.toFixed(1)].join()"), "false,0.25,true,true,0.5");
    // From 0.3 s, another 0.25 s passes the end at 0.5 s once, and the loop carries on from the
    // start.
    mix(*engine, 0.25);
    frames();
    EXPECT_EQ(heard(), "a.Ended") << "the looping sound reached its end";
    EXPECT_EQ(eval("a.paused"), "false") << "and plays on";
    // Only the ratio of the two levels is checked, 0.25 to 1, so the file's own loudness does not
    // matter.
    const double quiet = mix(*engine, 0.1).back();
    eval("a.volume = 1");
    const double loud = mix(*engine, 0.1).back();
    EXPECT_NEAR(quiet / loud, 0.25, 0.03);
}

TEST_F(WAGameAudioTest, TimeUpdatesComeWhenPlaybackMovesOnAndStopWithOffTimeUpdate)
{
    const std::string path = wav("timed.wav", 1.0);
    eval("var a = listen('a'); a.onTimeUpdate(a.noteTime); a.src = '" + path + "'; a.play();");
    frames();
    EXPECT_EQ(heard(), "a.Waiting a.Canplay a.Play") << "no update before the sound moves";
    struct Step {
        double mixSeconds;
        const char* heard;
    };
    // The first update comes at 0.1 s. At 0.2 s the sound is only 0.1 s further, too little for
    // another; at 0.4 s it is 0.3 s further and reports again.
    const Step steps[] = {
        { 0.1, "a.TimeUpdate" }, // the first move
        { 0.1, "" }, // less than a step since
        { 0.2, "a.TimeUpdate" },
        { 0.0, "" },
    };
    for (const Step& step : steps) {
        mix(*engine, step.mixSeconds);
        frames();
        EXPECT_EQ(heard(), step.heard) << "after mixing " << step.mixSeconds << " s more";
    }
    eval("a.seek(0.8)");
    frames();
    EXPECT_EQ(heard(), "a.Seeking a.Seeked") << "a jump is no move";
    eval("a.offTimeUpdate(a.noteTime)");
    // From 0.8 s this reaches about 0.95 s, short of the end at 1.0 s, so no Ended can mix into
    // the empty result.
    mix(*engine, 0.15);
    frames();
    EXPECT_EQ(heard(), "");
}

TEST_F(WAGameAudioTest, EachControlReportsOnlyItsOwnEvents)
{
    const std::string path = wav("controls.wav", 1.0);
    eval("var a = listen('a'); a.src = '" + path + "'; a.play();");
    frames();
    EXPECT_EQ(heard(), "a.Waiting a.Canplay a.Play") << "a play before the load waits for it";

    struct Row {
        const char* script;
        const char* events;
        const char* state; // paused, currentTime to a tenth
    };
    // The rows share one sound, and each starts where the last one left it. Nothing is mixed in
    // between, so only seek and stop change the position. The last row shows that calls made
    // within one frame are each reported, in call order.
    const Row rows[] = {
        { "a.seek(0.5)", "a.Seeking a.Seeked", "false,0.5" },
        { "a.pause()", "a.Pause", "true,0.5" },
        { "a.seek(0.2)", "a.Seeking a.Seeked", "true,0.2" },
        { "a.play()", "a.Play", "false,0.2" },
        { "a.stop()", "a.Stop", "true,0.0" },
        { "a.play(); a.pause(); a.stop()", "a.Play a.Pause a.Stop", "true,0.0" },
    };
    for (const Row& row : rows) {
        eval(row.script);
        frames();
        EXPECT_EQ(heard(), row.events) << row.script;
        EXPECT_EQ(eval("[a.paused, a.currentTime.toFixed(1)].join()"), row.state) << row.script;
    }
}

TEST_F(WAGameAudioTest, ANewSourceReplacesTheSoundAndDestroyEndsEverything)
{
    const std::string first = wav("first.wav", 0.5);
    const std::string second = wav("second.wav", 0.2);
    eval("var a = listen('a'); a.src = '" + first + "';");
    frames();
    // The replaced sound reports no Stop. The second play() comes before the new file has loaded,
    // which is why Waiting is heard again.
    eval("a.play(); a.src = '" + second + "'; a.play();");
    frames();
    EXPECT_EQ(heard(), "a.Canplay a.Play a.Waiting a.Canplay a.Play");
    EXPECT_EQ(eval("a.duration.toFixed(1)"), "0.2");

    eval("a.destroy(); a.play(); a.src = '" + first + "';");
    frames();
    EXPECT_EQ(heard(), "") << "a destroyed context hears nothing more";
    EXPECT_LT(peakOf(mix(*engine, 0.1)), 1) << "and plays nothing";

    eval("var b = listen('b'); b.src = '" + (home.path() / "none.wav").string() + "'; b.play();");
    frames();
    EXPECT_EQ(heard(), "b.Waiting b.Error");
    // The trailing 'set' gives the evaluation a known result, as the assignments before it would
    // not. The relative path names no file either.
    EXPECT_EQ(eval("var code; b.onError(function (e) { code = e.errCode; }); b.src = 'sounds/none.wav'; 'set'"), "set");
    frames();
    EXPECT_EQ(eval("code"), "10003");
}

} // namespace
} // namespace ostrel::testing
