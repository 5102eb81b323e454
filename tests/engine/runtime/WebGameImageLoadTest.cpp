// The browser-style image adapter of the built-in scripts over the engine's
// real native image: a game's Image loads, and its picture draws onto a
// canvas.

#include "engine/runtime/ImageTestSupport.h"

#include "engine/base/Base64.h"
#include "engine/render/canvas/CanvasRenderingContext2D.h"
#include "engine/render/canvas/HTMLCanvasElement.h"
#include "engine/render/image/Image.h"
#include "engine/runtime/BuiltinScripts.h"
#include "engine/script/ScriptEngine.h"

#include <JavaScriptCore/JavaScript.h>

#include <string>
#include <vector>

namespace ostrel::test {
namespace {

// Adds the built-in browser script to the image runtime, so that a test can use Image as a game
// would and then reach the native objects underneath it.
class WebGameImageLoadTest : public ImageRuntimeTest {
protected:
    void SetUp() override
    {
        // The base class has to come first, because the script below is run in its context. The
        // scripts must be inflated before one is looked up by name. A failed ASSERT in SetUp makes
        // GoogleTest skip the test body.
        ImageRuntimeTest::SetUp();
        ASSERT_TRUE(m_scripts.inflate());
        const std::string_view source = m_scripts.script("ostrel://native/WebGame.js");
        ASSERT_FALSE(source.empty());
        context->scriptEngine()->runScript(source, "ostrel://native/WebGame.js", 0);
    }

    // The native object behind a script value, without a reference.
    ScriptObject* nativeOf(const std::string& expression)
    {
        JSGlobalContextRef global = context->scriptEngine()->globalContext();
        ScriptValue value = context->scriptEngine()->evaluate(expression, "test.js");
        // Only a Raw value can be a wrapper, so anything else gives null, which the callers'
        // dynamic_cast passes on to their ASSERT_NE. They keep the objects in script globals,
        // which holds the wrappers alive while the pointers are in use.
        return value.tag() == ScriptValueType::Raw ? ScriptObject::fromWrapper(global, value.raw()) : nullptr;
    }

private:
    BuiltinScripts m_scripts;
};

TEST_F(WebGameImageLoadTest, ADataUrlImageLoadsAndDrawsOntoACanvas)
{
    // Red, green / blue, white.
    const std::vector<uint8_t> quad = { 255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255 };
    const std::string png = makeRgbaPng(2, 2, quad);
    eval("var events = []; var picture = new Image();"
         "picture.addEventListener('load', function () { events.push('load ' + picture.width + 'x' + picture.height); });"
         "picture.src = 'data:image/png;base64," + base64Encode(png.data(), png.size()) + "';");
    // Loading ends some time after src is set, so the test pumps until the event has come. The
    // size in the text is read inside the listener, which shows that it is known by then.
    ASSERT_TRUE(pumpUntil([this] { return eval("events.join()") == "load 2x2"; }));
    EXPECT_EQ(eval("picture.complete"), "true");

    auto* image = dynamic_cast<Image*>(nativeOf("picture.nativeImage"));
    ASSERT_NE(image, nullptr);
    eval("var canvas = ostrel_native.createCanvas(false); canvas.width = 2; canvas.height = 2;"
         "var rendering = ostrel_native.getContext(canvas, 0, 7);");
    auto* canvas = dynamic_cast<HTMLCanvasElement*>(nativeOf("canvas"));
    ASSERT_NE(canvas, nullptr);
    auto* context2d = dynamic_cast<CanvasRenderingContext2D*>(canvas->renderingContext());
    ASSERT_NE(context2d, nullptr);
    // Drawing from C++ with the native pointer checks that picture.nativeImage itself holds the
    // decoded pixels. They are all opaque, so they can be compared exactly: 2 x 2 pixels of 4
    // bytes make the 16 read back.
    context2d->drawImage(image, 0, 0);
    std::vector<uint8_t> pixels(16);
    context2d->readPixels(0, 0, 2, 2, pixels.data(), pixels.size());
    EXPECT_EQ(pixels, quad);
}

TEST_F(WebGameImageLoadTest, ANewSourceReplacesThePictureThatDraws)
{
    auto urlOf = [](const std::vector<uint8_t>& rgba) {
        const std::string png = makeRgbaPng(1, 1, rgba);
        return "data:image/png;base64," + base64Encode(png.data(), png.size());
    };
    // `drawn` clears the canvas first, so what it returns comes from the current picture and not
    // from an earlier draw.
    eval("var events = []; var picture = new Image();"
         "picture.onload = function () { events.push('load ' + picture.width); };"
         "picture.onerror = function () { events.push('error ' + picture.width); };"
         "var canvas = ostrel_native.createCanvas(false); canvas.width = 1; canvas.height = 1;"
         "var g = canvas.getContext('2d');"
         "function drawn() { g.clearRect(0, 0, 1, 1); g.drawImage(picture, 0, 0);"
         "  return Array.prototype.join.call(g.getImageData(0, 0, 1, 1).data, ','); }");
    eval("picture.src = '" + urlOf({ 255, 0, 0, 255 }) + "';");
    ASSERT_TRUE(pumpUntil([this] { return eval("events.join()") == "load 1"; }));
    EXPECT_EQ(eval("drawn()"), "255,0,0,255");
    eval("picture.src = '" + urlOf({ 0, 0, 255, 255 }) + "';");
    // The list is never emptied, so the awaited text grows by one entry with each source.
    ASSERT_TRUE(pumpUntil([this] { return eval("events.join()") == "load 1,load 1"; }));
    EXPECT_EQ(eval("drawn()"), "0,0,255,255");
    // A source that does not load reports its error and leaves the picture.
    eval("picture.src = 'data:image/png;base64,AAAA';");
    ASSERT_TRUE(pumpUntil([this] { return eval("events.join()") == "load 1,load 1,error 1"; }));
    // The failed source leaves `complete` false, while the blue pixel still draws and the width in
    // the "error" entry is still 1.
    EXPECT_EQ(eval("[picture.complete, drawn()].join()"), "false,0,0,255,255");
}

} // namespace
} // namespace ostrel::test
