/*
 * Runs page script against the Audio object and checks what reaches the native sound. The fixture
 * swaps in fakes that keep each new sound in sounds and each download callback in requests, so a
 * test finishes a download or fires a native callback by hand. takeCalls() hands over the recorded
 * calls and empties the record, so an expectation covers only what happened since the last take.
 */
#include "engine/runtime/WebGameTestSupport.h"

#include <gmock/gmock.h>

namespace ostrel::testing {
namespace {

using ::testing::Contains;

// A stand-in for the engine's native sound that records its calls and lets
// the test play the callback object's part.
class WebGameAudioTest : public WebGameTest {
protected:
    std::string adjustments() const override
    {
        // setCallbackObject keeps the handler without recording it, so it does not show up in
        // takeCalls().
        return R"JS(
var sounds = [];
ostrel_native.NativeAudio = function () { sounds.push(this); this.duration = 1.5; this.volume = 1; this.currentTime = 0; };
ostrel_native.NativeAudio.prototype.setCallbackObject = function (handler) { this.handler = handler; };
['load', 'play', 'pause', 'onLoadError'].forEach(function (name) {
  ostrel_native.NativeAudio.prototype[name] = function () { record('audio.' + name, arguments); };
});
var requests = [];
ostrel_native.loadResource = function (url, callback) { record('loadResource', [url]); requests.push(callback); };
)JS";
    }
};

TEST_F(WebGameAudioTest, DownloadsTheSourceOnceAndLoadsTheCachedFile)
{
    eval("var a = new Audio('sfx/hit.ogg'); a.src = 'other.ogg';");
    EXPECT_EQ(takeCalls(), R"(loadResource("sfx/hit.ogg"))") << "only the first source counts";
    eval("requests[0].onHeader('{}', 200); requests[0].onSuccess('sfx/hit.ogg', '/cache/hit.ogg');");
    EXPECT_EQ(takeCalls(), R"(audio.load("/cache/hit.ogg"))");
    EXPECT_EQ(eval("a.src"), "sfx/hit.ogg");

    eval("var b = a.cloneNode();");
    EXPECT_EQ(takeCalls(), R"(audio.load("/cache/hit.ogg"))") << "the clone reuses the downloaded file";
    EXPECT_EQ(eval("b.src === a.src && b.$native !== a.$native"), "true");
}

TEST_F(WebGameAudioTest, AFailedDownloadTellsTheNativeSound)
{
    struct Row {
        const char* finish;
        const char* code;
    };
    // In the first row the transfer itself succeeds, yet the 404 header makes it a failure. The
    // second takes its code from the JSON text, and the timeout has none of its own, so the
    // earlier 500 is reported.
    const Row rows[] = {
        { "r.onHeader('{}', 404); r.onSuccess('u', '/cache/u');", "404" },
        { "r.onError('{\"url\":\"u\",\"code\":-2}');", "-2" },
        { "r.onHeader('{}', 500); r.onTimeout();", "500" },
    };
    for (const Row& row : rows) {
        eval("var a = new Audio(); a.src = 'u.mp3'; var r = requests[requests.length - 1];");
        // Drops the loadResource call that setting src has just recorded.
        takeCalls();
        log.clear();
        eval(row.finish);
        EXPECT_EQ(takeCalls(), "audio.onLoadError()") << row.finish;
        EXPECT_THAT(logLines(), Contains(std::string("JS:ERROR:Downloading u.mp3 FAILED. errorCode: ") + row.code)) << row.finish;
        EXPECT_EQ(eval("a.$loadState"), "0");
    }
}

TEST_F(WebGameAudioTest, NativeCallbacksBecomeEventsOnALaterTurn)
{
    // The names do not all match: onCanplay becomes canplaythrough and onEnd becomes ended.
    eval("var a = new Audio(); var seen = [];"
         "['canplaythrough', 'play', 'pause', 'stop', 'ended', 'timeupdate', 'error', 'waiting', 'seeking', 'seeked']"
         ".forEach(function (t) { a.addEventListener(t, function (e) { seen.push(e.type); }); });"
         "var h = sounds[sounds.length - 1].handler;"
         "['onCanplay', 'onPlay', 'onPause', 'onStop', 'onEnd', 'onTimeUpdate', 'onError', 'onWaiting', 'onSeeking', 'onSeeked']"
         ".forEach(function (m) { h[m](); });");
    EXPECT_EQ(eval("seen.length"), "0") << "nothing is dispatched inside the native call";
    eval("runTimers()");
    EXPECT_EQ(eval("seen.join()"), "canplaythrough,play,pause,stop,ended,timeupdate,error,waiting,seeking,seeked");
}

TEST_F(WebGameAudioTest, PropertiesAndControlsGoToTheNativeSound)
{
    eval("var a = new Audio(); var n = sounds[sounds.length - 1]; a.volume = 0.5; a.currentTime = 2; a.play(); a.pause(); a.load();");
    // No source was set, so a.load() leaves no audio.load call here.
    EXPECT_EQ(takeCalls(), "audio.play(); audio.pause()");
    EXPECT_EQ(eval("[a.duration, n.volume, n.currentTime].join()"), "1.5,0.5,2");
}

} // namespace
} // namespace ostrel::testing
