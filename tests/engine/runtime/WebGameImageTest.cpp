/*
 * Checks the script side of Image and ImageData without decoding or downloading anything. The
 * fixture replaces the native image and the resource loader with script functions that record
 * their calls; takeCalls hands over the record, and the tests then play the loader's part by
 * calling the stored callbacks themselves. That lets them choose when a download ends, and with
 * what result.
 */
#include "engine/runtime/WebGameTestSupport.h"

#include <gmock/gmock.h>

namespace ostrel::testing {
namespace {

using ::testing::Contains;

// A stand-in for the engine's native image: ids from 7, a size the test
// sets, and recorded loads.
class WebGameImageTest : public WebGameTest {
protected:
    // Each loadResource call puts its callback object into `requests`, in order of the calls, so
    // requests[0] answers the first download. Nothing is answered until a test does it.
    std::string adjustments() const override
    {
        return R"JS(
var nextNativeId = 7;
ostrel_native.Image = function () { this.imageId = nextNativeId++; this.width = 0; this.height = 0; };
ostrel_native.Image.prototype.loadByPath = function () { record('loadByPath', arguments); };
ostrel_native.Image.prototype.loadByBase64 = function () { record('loadByBase64', arguments); };
var requests = [];
ostrel_native.loadResource = function (url, callback) { record('loadResource', [url]); requests.push(callback); };
)JS";
    }
};

TEST_F(WebGameImageTest, ImageWrapsANativeImageAndReadsItsSize)
{
    EXPECT_EQ(eval("var image = new Image();"
                   "[image.complete, image.$nrImageId, image.nativeImage.nativeId, JSON.stringify(image.style),"
                   " HTMLImageElement === Image, image instanceof Image, typeof image.addEventListener].join()"),
        "false,7,7,{},true,true,function");
    // The size is read from the native image each time, so setting a "width" attribute of 5 does
    // not change the 64.
    EXPECT_EQ(eval("image.nativeImage.width = 64; image.nativeImage.height = 32;"
                   "image.setAttribute('width', 5); [image.width, image.height].join()"),
        "64,32");
    // The next number is 8, so the first Image made exactly one native image.
    EXPECT_EQ(eval("new Image().$nrImageId"), "8");
}

TEST_F(WebGameImageTest, SourcesGoToTheNativeLoaderByTheirKind)
{
    struct Row {
        const char* source;
        const char* calls;
    };
    const Row rows[] = {
        { "'data:image/png;base64,AAAA'", R"(loadByBase64("data:image/png;base64,AAAA"))" },
        { "''", "" },
        { "null", "" },
        { "'img/a.png'", R"(loadResource("img/a.png"))" },
        // A Blob is encoded by the game framework.
        { "{ type: 'image/jpeg', data: 'raw' }", R"x(loadByBase64("data:image/jpeg;base64,b64(raw)"))x" },
        { "{ data: 'raw' }", R"x(loadByBase64("data:image/png;base64,b64(raw)"))x" },
    };
    eval("var ostrel = { Base64Util: { encode: function (data) { return 'b64(' + data + ')'; } } };");
    for (const Row& row : rows) {
        // Drops what was recorded before, so that the comparison sees this row's calls only. The
        // empty and null sources must make none at all.
        takeCalls();
        eval(std::string("new Image().src = ") + row.source);
        EXPECT_EQ(takeCalls(), row.calls) << row.source;
    }
    // A source is remembered; a falsy one leaves the last one.
    EXPECT_EQ(eval("var image = new Image(); image.src = 'a.png'; image.src = ''; image.src"), "a.png");
}

TEST_F(WebGameImageTest, BlobWithoutTheGameFrameworkOnlyLogs)
{
    takeCalls();
    // No `ostrel` global is defined in this test, so there is nothing to encode the Blob with, and
    // no load is started.
    eval("new Image().src = { type: 'image/png', data: 'raw' };");
    EXPECT_EQ(takeCalls(), "");
    EXPECT_THAT(logLines(), Contains("JS:INFO:!!!load base64 unimplemented!!!"));
}

TEST_F(WebGameImageTest, ImagesOfOneUrlShareOneDownloadAndEachLoads)
{
    // The two images take their events in different ways, one through onload and one through a
    // listener, while both wait for the same URL.
    eval("var events = []; var first = new Image(); var second = new Image();"
         "first.onload = function () { events.push('first load ' + this.complete); };"
         "second.addEventListener('load', function (e) { events.push('second load ' + (e.target === second)); });"
         "first.src = 'img/hero.png'; second.src = 'img/hero.png';");
    EXPECT_EQ(takeCalls(), R"(loadResource("img/hero.png"))");
    // The end of the download only hands the cached file to both native images. No "load" event
    // has fired yet, because that waits for each native image's own onload.
    EXPECT_EQ(eval("requests[0].onHeader('{}', 200); requests[0].onSuccess('img/hero.png', '/cache/hero.png');"
                   "events.length"),
        "0");
    EXPECT_EQ(takeCalls(), R"(loadByPath("/cache/hero.png"); loadByPath("/cache/hero.png"))");
    // The native images report their loads.
    EXPECT_EQ(eval("first.nativeImage.onload(); second.nativeImage.onload(); events.join('|')"),
        "first load true|second load true");
    // A later image of the same URL downloads again.
    eval("new Image().src = 'img/hero.png';");
    // Sharing lasts while the download is under way; once it has ended, the same URL makes a new
    // request.
    EXPECT_EQ(takeCalls(), R"(loadResource("img/hero.png"))");
}

TEST_F(WebGameImageTest, ADownloadThatEndsAfterANewSourceIsLeftAlone)
{
    eval("var image = new Image(); var errors = 0; image.onerror = function () { ++errors; };"
         "image.src = 'img/old.png'; image.src = 'data:image/png;base64,AAAA';");
    EXPECT_EQ(takeCalls(), R"(loadResource("img/old.png"); loadByBase64("data:image/png;base64,AAAA"))");
    // The old download neither loads its file into the image nor fails it.
    eval("requests[0].onHeader('{}', 200); requests[0].onSuccess('img/old.png', '/cache/old.png');");
    EXPECT_EQ(takeCalls(), "");
    // requests[1] belongs to img/other.png, since the data URL made no request. The image has
    // moved on to img/next.png by then, so the timeout does not count as its error.
    eval("image.src = 'img/other.png'; image.src = 'img/next.png'; requests[1].onTimeout();");
    EXPECT_EQ(eval("errors"), "0");
}

TEST_F(WebGameImageTest, FailedDownloadsGiveErrorEventsToEveryWaitingImage)
{
    struct Row {
        const char* answer; // run against the request's callbacks `r`
        const char* logLine;
    };
    // The code in the log line comes from the header's status, from the JSON given to onError, or
    // is 0 for a timeout. In the first row onSuccess is called as well, and the 404 still makes it
    // a failure.
    const Row rows[] = {
        { "r.onHeader('{}', 404); r.onSuccess('u', '/cache/x');", "JS:ERROR:Downloading img/x.png FAILED. errorCode: 404" },
        { "r.onError('{\"url\":\"img/x.png\",\"code\":-1001}');", "JS:ERROR:Downloading img/x.png FAILED. errorCode: -1001" },
        { "r.onTimeout();", "JS:ERROR:Downloading img/x.png FAILED. errorCode: 0" },
    };
    for (const Row& row : rows) {
        // Log and requests start afresh for each row, so that the line found comes from this row
        // and requests[0] is its download.
        log.clear();
        eval("requests = []; var errors = []; var a = new Image(); var b = new Image();"
             "a.onerror = function () { errors.push('a'); }; b.onerror = function () { errors.push('b'); };"
             "a.src = 'img/x.png'; b.src = 'img/x.png';");
        takeCalls();
        EXPECT_EQ(eval(std::string("var r = requests[0];") + row.answer + "errors.join() + ' ' + a.complete"), "a,b false")
            << row.answer;
        // Nothing may be loaded from the cache after a failure, not even in the row that was given
        // a path.
        EXPECT_EQ(takeCalls(), "") << row.answer;
        EXPECT_THAT(logLines(), Contains(row.logLine)) << row.answer;
    }
}

TEST_F(WebGameImageTest, ImageDataHoldsFourClampedBytesPerPixel)
{
    // 3 x 2 pixels of 4 bytes make 24, so index 23 is the last byte and starts at 0. Values out of
    // range are clamped, not wrapped: 300 becomes 255 and -4 becomes 0.
    EXPECT_EQ(eval("var data = new ImageData(3, 2);"
                   "data.data[0] = 300; data.data[1] = -4;"
                   "[data.width, data.height, data.data.length, data.data instanceof Uint8ClampedArray,"
                   " data.data[0], data.data[1], data.data[23]].join()"),
        "3,2,24,true,255,0,0");
}

} // namespace
} // namespace ostrel::testing
