/*
 * Loads pictures through the script-side image object in a started runtime and checks both what
 * its callbacks report and what the native object holds afterwards. A script starts a load, the
 * result comes back through the task system's completions, and the handlers set by makeImage()
 * append a line to the script array `events`. Completions run when the test pumps them, so a test
 * has to wait, usually with eventsAfter(), before it reads an outcome. nativeImage() reaches the
 * engine's object behind a script value, for state that scripts are not asked about here. The last
 * test saves data URLs to the photo album without a script.
 */
#include "engine/runtime/ImageTestSupport.h"

#include "engine/base/Base64.h"
#include "engine/render/image/Image.h"
#include "engine/render/image/ImageDataUrl.h"
#include "engine/render/image/ImageSystem.h"
#include "engine/script/ScriptBinding.h"

#include <JavaScriptCore/JavaScript.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace ostrel::test {
namespace {

// The handlers read the size from `this` when the event fires, so a line tells which picture the
// image held at that moment: "load 3x2" after a success, "error 0x0" when a load failed and there
// was no earlier picture. The text holds just a variable and functions, so evaluating it gives
// "undefined"; SetUp() compares with that to stop a test whose helpers did not evaluate.
constexpr const char* kHelpers = R"JS(
var events = [];
function record(image, kind) {
    events.push(kind + ' ' + image.width + 'x' + image.height);
}
function makeImage() {
    var image = new ostrel_native.Image();
    image.onload = function () { record(this, 'load'); };
    image.onerror = function () { record(this, 'error'); };
    return image;
}
)JS";

// The header says image/png whatever the bytes are, so a test can wrap plain text in a well-formed
// URL and have the load fail on its contents.
std::string dataUrl(const std::string& bytes)
{
    return "data:image/png;base64," + base64Encode(bytes.data(), bytes.size());
}

class ImageTest : public ImageRuntimeTest {
protected:
    void SetUp() override
    {
        ImageRuntimeTest::SetUp();
        ASSERT_EQ(eval(kHelpers), "undefined");
    }

    // Waits for `count` events in all and gives them joined with "|".
    std::string eventsAfter(size_t count)
    {
        // The result of the wait is dropped on purpose of the comparison that follows: after a
        // timeout the caller still gets the events that did arrive and fails with them in its
        // message. The count runs from the last reset of `events`, and an event too many also ends
        // in the timeout because the test is for equality.
        pumpUntil([&] { return eval("events.length") == std::to_string(count); });
        return eval("events.join('|')");
    }

    Image* nativeImage(const std::string& expression)
    {
        ScriptValue value = context->scriptEngine()->evaluate(expression, "test.js");
        // This is a plain pointer with no share in the image's lifetime, so a script variable must
        // go on referring to the image while a test uses it.
        return kImageClass.nativeAs<Image>(context->scriptEngine()->globalContext(), value.raw());
    }
};

struct LoadCase {
    const char* name;
    const char* function;
    std::string argument;
    const char* expected;
};

TEST_F(ImageTest, LoadsFireOnloadWithTheSizeOrOnerror)
{
    const std::string png = makeRgbaPng(3, 2, std::vector<uint8_t>(3 * 2 * 4, 50));
    const std::string file = writeFile("three.png", png);
    const std::string gif = makeTwoFrameGif();
    const LoadCase cases[] = {
        { "png data url", "loadByBase64", dataUrl(png), "load 3x2" },
        { "gif data url", "loadByBase64", "data:image/gif;base64," + base64Encode(gif.data(), gif.size()), "load 2x2" },
        { "plain base64 text", "loadByBase64", base64Encode(png.data(), png.size()), "error 0x0" },
        { "bytes that are no image", "loadByBase64", dataUrl("no picture here"), "error 0x0" },
        { "png file", "loadByPath", file, "load 3x2" },
        { "missing file", "loadByPath", home.path().string() + "/missing.png", "error 0x0" },
        { "file that is no image", "loadByPath", writeFile("text.png", "plain text"), "error 0x0" },
    };
    for (const LoadCase& row : cases) {
        SCOPED_TRACE(row.name);
        // A new image per row makes failures report 0x0 instead of the size left by the row
        // before. The argument is pasted between single quotes, so it must not contain a quote or
        // a backslash.
        eval("events = []; var image = makeImage(); image." + std::string(row.function) + "('" + row.argument + "')");
        EXPECT_EQ(eventsAfter(1), row.expected);
    }
    EXPECT_TRUE(log.contains("Could not load image "));
}

TEST_F(ImageTest, HttpUrlsAreIgnoredWithoutAnyEvent)
{
    // The two http loads should give no event, so the third load, of a missing file, serves as a
    // marker: its error must be the first event to arrive. The upper-case scheme checks that case
    // makes no difference.
    eval("var image = makeImage(); image.loadByPath('https://example.com/a.png');"
         "image.loadByBase64('HTTP://example.com/b.png');"
         "image.loadByPath('/no/such/file.png');");
    EXPECT_EQ(eventsAfter(1), "error 0x0");
    // Give a stray event from the ignored loads time to arrive.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    context->taskSystem()->runCompletions();
    EXPECT_EQ(eval("events.length"), "1");
}

TEST_F(ImageTest, EachLoadThatSucceedsReplacesThePictureAndOneThatFailsKeepsIt)
{
    // `events` is not reset in this test, so each expected text below repeats the earlier lines
    // and adds one. The size in an error line is that of the picture that was kept.
    eval("var image = makeImage(); image.loadByBase64('" + dataUrl(makeRgbaPng(2, 2, std::vector<uint8_t>(16, 1))) + "')");
    EXPECT_EQ(eventsAfter(1), "load 2x2");
    eval("image.loadByBase64('" + dataUrl(makeRgbaPng(5, 5, std::vector<uint8_t>(100, 1))) + "')");
    EXPECT_EQ(eventsAfter(2), "load 2x2|load 5x5");
    eval("image.loadByBase64('" + dataUrl("broken") + "')");
    EXPECT_EQ(eventsAfter(3), "load 2x2|load 5x5|error 5x5");

    // A file replaces a data picture whole, and the other way round.
    Image* native = nativeImage("image");
    ASSERT_NE(native, nullptr);
    const std::string file = writeFile("three.png", makeRgbaPng(3, 1, std::vector<uint8_t>(12, 1)));
    eval("image.loadByPath('" + file + "')");
    EXPECT_EQ(eventsAfter(4), "load 2x2|load 5x5|error 5x5|load 3x1");
    EXPECT_EQ(native->state(), Image::kStatePath);
    EXPECT_TRUE(native->data().isEmpty());
    eval("image.loadByPath('" + home.path().string() + "/missing.png')");
    EXPECT_EQ(eventsAfter(5), "load 2x2|load 5x5|error 5x5|load 3x1|error 3x1");
    // The failed load asked for another path, so this shows that a path does not replace the old
    // one unless its picture loads.
    EXPECT_EQ(native->path(), file);
    eval("image.loadByBase64('" + dataUrl(makeRgbaPng(1, 4, std::vector<uint8_t>(16, 1))) + "')");
    EXPECT_EQ(eventsAfter(6), "load 2x2|load 5x5|error 5x5|load 3x1|error 3x1|load 1x4");
    EXPECT_EQ(native->state(), Image::kStateBytes);
    EXPECT_TRUE(native->path().empty());
}

TEST_F(ImageTest, OfOverlappingLoadsOnlyTheLastOneStartedCounts)
{
    struct Row {
        const char* name;
        std::string first;
        std::string last;
        const char* events;
    };
    // The order of the rows matters because they share one image: the second expects 5x5, which is
    // the picture the first row left behind, and neither 0x0 nor the 3x3 of its own first load.
    const Row rows[] = {
        { "the last succeeds", dataUrl(makeRgbaPng(2, 2, std::vector<uint8_t>(16, 1))),
            dataUrl(makeRgbaPng(5, 5, std::vector<uint8_t>(100, 1))), "load 5x5" },
        // The picture stays the one from before both loads.
        { "the last fails", dataUrl(makeRgbaPng(3, 3, std::vector<uint8_t>(36, 1))), dataUrl("broken"), "error 5x5" },
    };
    eval("var image = makeImage();");
    Image* native = nativeImage("image");
    ASSERT_NE(native, nullptr);
    // Taken while no load is pending, this is the level the count must return to.
    const int32_t idleProtects = native->protectCount();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Both loads start in one evaluation, and completions run only in the wait below, so the
        // second starts before the first can report. Waiting for one event would not do, as a
        // wrong event from the other load could still follow.
        eval("events = []; image.loadByBase64('" + row.first + "'); image.loadByBase64('" + row.last + "');");
        // Both loads have ended once their protects are gone.
        ASSERT_TRUE(pumpUntil([&] { return native->protectCount() == idleProtects; }));
        EXPECT_EQ(eval("events.join('|')"), row.events);
    }
}

TEST_F(ImageTest, ImagesGetConsecutiveIdsAndLeaveTheImageSystemOnDispose)
{
    eval("var first = new ostrel_native.Image(); var second = new ostrel_native.Image();");
    const int firstId = std::stoi(eval("first.imageId"));
    EXPECT_EQ(eval("second.imageId"), std::to_string(firstId + 1));
    EXPECT_EQ(eval("first.isCompressed"), "false");

    Image* first = nativeImage("first");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(context->imageSystem()->find(static_cast<uint32_t>(firstId)), first);
    EXPECT_EQ(first->format(), static_cast<GLenum>(GL_INVALID_VALUE)) << "no picture yet";

    eval("first.loadByBase64('" + dataUrl(makeRgbaPng(4, 1, std::vector<uint8_t>(16, 1))) + "')");
    // These images have no handlers, so there are no events to wait for and the native state is
    // polled instead.
    ASSERT_TRUE(pumpUntil([first] { return first->isLoaded(); }));
    EXPECT_EQ(eval("first.width"), "4");
    eval("first.dispose()");
    EXPECT_EQ(eval("first.width + 'x' + first.height"), "0x0");
    EXPECT_TRUE(first->data().isEmpty());
    EXPECT_EQ(context->imageSystem()->find(static_cast<uint32_t>(firstId)), nullptr);

    // Destroying a disposed image does not try to leave the system again.
    eval("first = null; second = null;");
    JSGarbageCollect(context->scriptEngine()->globalContext());
    EXPECT_FALSE(log.contains("Deleting image FAILED"));
}

TEST_F(ImageTest, APendingLoadKeepsAnUnreferencedImageAlive)
{
    // Once the function returns, no script variable refers to the image. The collection runs
    // before any completion is pumped, so the pending load itself must hold the image for onload
    // to fire.
    eval("(function () { makeImage().loadByBase64('" + dataUrl(makeRgbaPng(1, 3, std::vector<uint8_t>(12, 1))) + "'); })()");
    JSGarbageCollect(context->scriptEngine()->globalContext());
    EXPECT_EQ(eventsAfter(1), "load 1x3");
}

TEST_F(ImageTest, ScriptsCannotCallImageFunctionsOnOtherObjects)
{
    eval("var image = makeImage(); image.loadByBase64('" + dataUrl(makeRgbaPng(2, 2, std::vector<uint8_t>(16, 1))) + "')");
    ASSERT_EQ(eventsAfter(1), "load 2x2");
    // The width is the last expression, so "2" shows that neither call stopped the script and that
    // the image the functions were taken from kept its picture.
    EXPECT_EQ(eval("image.dispose.call({}); image.loadByPath.call(events, '/x'); image.width"), "2");
}

TEST_F(ImageTest, SavedDataUrlsGoToThePhotoAlbum)
{
    const std::string png = makeRgbaPng(2, 2, std::vector<uint8_t>(16, 9));
    // The first name tries to climb out of the album and the second URL carries no bytes. Exactly
    // one file with the PNG's bytes is expected, so the first must land inside the album and the
    // second must leave no file.
    saveDataUrlToFile("../../outside.png", dataUrl(png));
    saveDataUrlToFile("nothing", "data:image/png;base64,");
    const std::filesystem::path album = std::filesystem::path(foundation::libraryDirectory()) / "PhotoAlbum";
    std::vector<std::string> saved;
    for (const auto& entry : std::filesystem::directory_iterator(album)) {
        std::ifstream in(entry.path(), std::ios::binary);
        saved.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    EXPECT_EQ(saved, std::vector<std::string> { png });
}

} // namespace
} // namespace ostrel::test
