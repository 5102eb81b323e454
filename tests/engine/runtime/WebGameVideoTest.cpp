/*
 * Checks that a page's video element passes its properties, controls and listeners to a native
 * video, and that a source is downloaded before the native video gets it. The fixture's script
 * supplies the native class, keeps each instance in `videos` and each pending download in
 * `requests`. A test finishes a download by calling the callbacks of a stored request, then looks
 * at the native object `n` and the recorded calls.
 */
#include "engine/runtime/WebGameTestSupport.h"

#include <gmock/gmock.h>

namespace ostrel::testing {
namespace {

using ::testing::Contains;

// The video element adapter over a stand-in native video that records its
// calls; the DOM parser makes video elements of a stand-in video class.
class WebGameVideoTest : public WebGameTest {
protected:
    std::string adjustments() const override
    {
        // Other tags still go to the earlier createElement, kept in a variable. Listener calls
        // record only the type and `typeof listener`; the function itself is kept in
        // `lastListener`.
        return R"JS(
function FakeVideo() {}
FakeVideo.prototype = Object.create(FakeElement.prototype);
ostrel_native.HTMLVideoElement = FakeVideo;
var videos = [];
ostrel_native.NativeVideo = function () {
  videos.push(this);
  this.width = 0; this.height = 0; this.volume = 1; this.currentTime = 0; this.duration = 2.5; this.src = null;
};
['load', 'play', 'pause'].forEach(function (name) {
  ostrel_native.NativeVideo.prototype[name] = function () { record('video.' + name, arguments); };
});
['addEventListener', 'removeEventListener'].forEach(function (name) {
  ostrel_native.NativeVideo.prototype[name] = function (type, listener) {
    record('video.' + name, [type, typeof listener]);
    this.lastListener = listener;
  };
});
var createElement = fakeParser.createElement;
fakeParser.createElement = function (tag) {
  return tag === 'video' ? makeElement(FakeVideo, tag) : createElement(tag);
};
var requests = [];
ostrel_native.loadResource = function (url, callback) { record('loadResource', [url]); requests.push(callback); };
)JS";
    }

    void SetUp() override
    {
        WebGameTest::SetUp();
        // `v` is the page's element and `n` the native video made for it; both are script globals
        // that the tests share.
        eval("var v = document.createElement('video'); var n = videos[videos.length - 1];");
        // Drops what creating the element recorded, so that a test's first takeCalls() shows only
        // its own calls.
        takeCalls();
    }
};

TEST_F(WebGameVideoTest, InitialisesBehindTheGameWithANativeVideo)
{
    EXPECT_EQ(eval("videos.length"), "1");
    EXPECT_EQ(eval("[v.style.position, v.style.top, v.style.left, v.style.zIndex].join()"), "absolute,0px,0px,-88888");
    EXPECT_EQ(eval("v instanceof HTMLVideoElement"), "true");
}

TEST_F(WebGameVideoTest, PropertiesAndAttributesGoToTheNativeVideo)
{
    // Width goes in as a property and height as an attribute; both must reach the native object.
    eval("v.width = 640; v.setAttribute('height', 360); v.volume = 0.25; v.currentTime = 1.5;");
    EXPECT_EQ(eval("[n.width, n.height, n.volume, n.currentTime].join()"), "640,360,0.25,1.5");
    EXPECT_EQ(eval("[v.videoWidth, v.videoHeight, v.duration].join()"), "640,360,2.5");

    eval("v.controls = true; v.setAttribute('loop', true); v.removeAttribute('width');");
    // Removing the attribute leaves undefined in the native width. String() makes that visible,
    // since join() would write it as an empty text.
    EXPECT_EQ(eval("[v.controls, v.loop, String(n.width)].join()"), "true,true,undefined");
    EXPECT_EQ(eval("v.canPlayType('video/mp4')"), "false");

    eval("var c = v.cloneNode();");
    EXPECT_EQ(eval("[videos.length, c instanceof HTMLVideoElement, c.src, c.$native === videos[1]].join()"),
        "2,true,,true")
        << "a clone is a new, empty element of its own";
}

TEST_F(WebGameVideoTest, ControlsAndListenersGoToTheNativeVideo)
{
    eval("function f() {} v.addEventListener('ended', f); v.play(); v.pause(); v.removeEventListener('ended', f);");
    EXPECT_EQ(takeCalls(), R"(video.addEventListener("ended", "function"); video.play(); video.pause(); video.removeEventListener("ended", "function"))");
    // The same function object must arrive, not a wrapper around it.
    EXPECT_EQ(eval("n.lastListener === f"), "true");
}

TEST_F(WebGameVideoTest, LoadDownloadsTheSourceAndLoadsTheCachedFile)
{
    eval("v.src = 'movies/intro.mp4'; v.load();");
    EXPECT_EQ(takeCalls(), R"(loadResource("movies/intro.mp4"))");
    EXPECT_EQ(eval("n.src"), "null") << "the native source waits for the download";
    // The callbacks come in the order of a real answer: the status first, then the requested
    // address with the path of the cached file. The native video gets the path, while `v.src`
    // keeps the address the game set.
    eval("requests[0].onHeader('{}', 200); requests[0].onSuccess('movies/intro.mp4', '/cache/intro.mp4');");
    EXPECT_EQ(takeCalls(), "video.load()");
    EXPECT_EQ(eval("n.src + ' ' + v.src"), "/cache/intro.mp4 movies/intro.mp4");
}

TEST_F(WebGameVideoTest, AFailedDownloadIsLoggedAndLoadsNothing)
{
    struct Row {
        const char* finish;
        const char* code;
    };
    // A 404 counts as a failure even though onSuccess follows it. An error brings its code inside
    // a JSON text, and a timeout reports the status that came before it, here 500.
    const Row rows[] = {
        { "r.onHeader('{}', 404); r.onSuccess('u', '/cache/u');", "404" },
        { "r.onError('{\"url\":\"u\",\"code\":-2}');", "-2" },
        { "r.onHeader('{}', 500); r.onTimeout();", "500" },
    };
    for (const Row& row : rows) {
        // All rows reuse the same element, so the newest entry in `requests` belongs to this row.
        eval("v.setAttribute('src', 'u.mp4'); v.load(); var r = requests[requests.length - 1];");
        // Removes the loadResource call, so the empty result expected below means that the native
        // load() was not called.
        takeCalls();
        log.clear();
        eval(row.finish);
        EXPECT_EQ(takeCalls(), "") << row.finish;
        EXPECT_EQ(eval("n.src"), "null") << row.finish;
        EXPECT_THAT(logLines(), Contains(std::string("JS:ERROR:Downloading u.mp4 FAILED. errorCode: ") + row.code)) << row.finish;
    }
}

} // namespace
} // namespace ostrel::testing
