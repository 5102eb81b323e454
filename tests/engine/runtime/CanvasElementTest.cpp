/*
 * Checks how canvas elements take their sizes, hand out rendering contexts, become the screen
 * canvas and turn pictures into pixels, data URLs and files, from C++ and from scripts. CanvasTest
 * makes offscreen canvases on a started runtime; CanvasDocumentTest adds a parsed page whose nodes
 * lead to native canvas elements. The pixel tests draw on a 2D context, read the samples back and
 * compare them with expected bytes, within a tolerance where rounding or JPEG loses precision. The
 * context makers, the atlas switch and the fake's list of resizes are static, so fixtures or tests
 * put them back. Image loads finish while pumpUntil runs, so drawing waits for it.
 */
#include "engine/runtime/ImageTestSupport.h"

#include "engine/base/Base64.h"
#include "engine/base/StageMetrics.h"
#include "engine/dom/DomParser.h"
#include "engine/render/canvas/CanvasImageAtlas.h"
#include "engine/render/canvas/CanvasRenderTarget.h"
#include "engine/render/canvas/CanvasRenderingContext2D.h"
#include "engine/render/canvas/HTMLCanvasElement.h"
#include "engine/render/gl/ScreenGLContext.h"
#include "engine/render/gl/WebGLTexture.h"
#include "engine/render/image/Image.h"
#include "engine/render/image/ImageDataUrl.h"
#include "engine/render/image/ImageEncoder.h"
#include "engine/runtime/DomTestFixture.h"
#include "engine/script/ScriptBinding.h"
#include "engine/storage/FileSystem.h"
#include "os/gl/Drawable.h"
#include "os/gl/FrameSinkPng.h"

#include <JavaScriptCore/JavaScript.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace ostrel::test {
namespace {

using ostrel::testing::FakeDomHost;

// A kind-1 context that records its resizes, standing in for WebGL.
class FakeWebGLContext final : public RenderingContext {
public:
    // The kind passed to the base is what getContext and as2d see, so the element treats this
    // object as a WebGL context although it has no GL behind it.
    explicit FakeWebGLContext(HTMLCanvasElement* canvas) : RenderingContext(canvas, RenderingContextKind::kWebGL) {}
    void resize(int32_t width, int32_t height) override
    {
        // Both dimensions are written at each call, so a test sees the size the canvas had at that
        // moment, not just the side that changed.
        resizes.push_back(std::to_string(width) + "x" + std::to_string(height));
    }
    // A fixed text that no encoder would produce, which shows whether the element asked its
    // context for the picture or encoded one itself.
    std::string toDataURL() override { return "data:image/png;base64,fake"; }
    void makeCurrent() override {}
    void copyToTexture(GLuint, GLenum, GLint, GLenum) override {}
    void copyToSubTexture(GLuint, GLenum, GLint, GLint, GLint) override {}
    ObjectRef<WebGLTexture> textureObject() override { return {}; }

    // Shared by every instance, because the maker creates the context and the test never holds it
    // as this type. CanvasTest::SetUp empties it, otherwise entries of an earlier test would be
    // compared too.
    static inline std::vector<std::string> resizes;
};

// Has the shape that setContextMaker takes. The integer is the second argument of getContext,
// which the fake has no use for.
RenderingContext* makeFakeWebGL(HTMLCanvasElement& canvas, int32_t)
{
    return new FakeWebGLContext(&canvas);
}

// The kind is checked before the cast, so an empty reference or a context of another kind gives
// null. Callers assert on the result before they draw.
CanvasRenderingContext2D* as2d(const ObjectRef<RenderingContext>& context)
{
    return context && context->kind() == RenderingContextKind::k2d ? static_cast<CanvasRenderingContext2D*>(context.get())
                                                                    : nullptr;
}

class CanvasTest : public ImageRuntimeTest {
protected:
    void SetUp() override
    {
        ImageRuntimeTest::SetUp();
        FakeWebGLContext::resizes.clear();
    }

    void TearDown() override
    {
        // The maker belongs to the class, not to a canvas, so a fake installed by one test would
        // still be in place for the next one.
        HTMLCanvasElement::setContextMaker(RenderingContextKind::kWebGL, nullptr);
        ImageRuntimeTest::TearDown();
    }

    // The size is set before a context is asked for, so a context made later starts with it and
    // needs no resize.
    ObjectRef<HTMLCanvasElement> newCanvas(int32_t width, int32_t height)
    {
        ObjectRef<HTMLCanvasElement> canvas = context->createCanvas(NativeContext::CanvasRole::kOffscreen);
        canvas->setWidth(width);
        canvas->setHeight(height);
        return canvas;
    }

    // An offscreen canvas of the size with its 2D context.
    struct Canvas2d {
        ObjectRef<HTMLCanvasElement> canvas;
        ObjectRef<RenderingContext> rendering;
        // Borrowed from `rendering`, and valid while that reference is held. It is null when no 2D
        // context could be made.
        CanvasRenderingContext2D* context2d = nullptr;
    };
    Canvas2d new2dCanvas(int32_t width, int32_t height)
    {
        Canvas2d made { newCanvas(width, height), {}, nullptr };
        // The canvas does not keep its context alive, so the reference is stored in the struct; a
        // temporary here would leave context2d dangling.
        made.rendering = made.canvas->getContext(0, 7);
        made.context2d = as2d(made.rendering);
        return made;
    }

    // Returns four bytes for each pixel, in the premultiplied form in which the canvas keeps them.
    // getImageData gives straight alpha instead, so the two differ for translucent pixels: 100
    // here against 199 there for grey 200 at alpha 128.
    std::vector<uint8_t> readCanvas(CanvasRenderingContext2D& context2d, int32_t width, int32_t height)
    {
        std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
        context2d.readPixels(0, 0, width, height, pixels.data(), pixels.size());
        return pixels;
    }

    // Sets a global of the script context to the object's wrapper.
    void exposeToScript(const char* name, ScriptObject* object)
    {
        // The wrapper becomes a property of the global object, so scripts can name it in later
        // eval calls and the collector can reach it from there.
        JSGlobalContextRef global = context->scriptEngine()->globalContext();
        JSStringRef property = JSStringCreateWithUTF8CString(name);
        JSObjectSetProperty(global, JSContextGetGlobalObject(global), property, ScriptObject::toScript(global, object),
            kJSPropertyAttributeNone, nullptr);
        // JSStringCreateWithUTF8CString returns a string the caller owns, so it is released here
        // once the property has been set.
        JSStringRelease(property);
    }
};

// Every sample of `actual` within `tolerance` of `expected`.
void expectPixelsNear(const std::vector<uint8_t>& actual, const std::vector<uint8_t>& expected, int tolerance,
    const std::string& label)
{
    // The sizes must agree before the loop indexes both vectors. An ASSERT in a helper returns
    // from the helper alone: the calling test is marked as failed but runs on.
    ASSERT_EQ(actual.size(), expected.size()) << label;
    // The samples are promoted to int before the subtraction, so 3 - 5 is -2 and not a wrapped
    // byte, and std::abs gives the distance.
    for (size_t i = 0; i < actual.size(); ++i)
        ASSERT_LE(std::abs(actual[i] - expected[i]), tolerance) << label << " sample " << i;
}

// Decodes to 8-bit RGBA, whatever the file holds. When decoding fails the result is empty and
// width and height keep the caller's values, so callers check the size or the dimensions as well.
std::vector<uint8_t> decodeDataUrl(const std::string& url, int32_t& width, int32_t& height)
{
    const std::vector<uint8_t> png = base64Decode(extractDataUrlPayload(url));
    auto decoded = decodeImageFromMemory(png.data(), png.size(), GL_UNSIGNED_BYTE, 4, false, false);
    if (!decoded)
        return {};
    width = decoded->width;
    height = decoded->height;
    // Copies the samples into the vector, because the decoded picture releases its buffer when
    // this function returns. The end is width x height x 4 bytes on.
    return { decoded->pixels.get(), decoded->pixels.get() + static_cast<size_t>(width) * static_cast<size_t>(height) * 4 };
}

TEST_F(CanvasTest, NewCanvasIsTransparent300By150)
{
    ObjectRef<HTMLCanvasElement> canvas = context->createCanvas(NativeContext::CanvasRole::kOffscreen);
    EXPECT_EQ(canvas->width(), 300);
    EXPECT_EQ(canvas->height(), 150);
    EXPECT_EQ(canvas->renderingContext(), nullptr);
    int32_t width = 0, height = 0;
    // The canvas has no context yet, so the picture comes from the element itself and not from a
    // render target.
    const std::vector<uint8_t> pixels = decodeDataUrl(canvas->toDataURL(), width, height);
    EXPECT_EQ(width, 300);
    EXPECT_EQ(height, 150);
    // Checked before the count below, which would also hold for an empty vector: zero zeros in
    // zero bytes.
    ASSERT_EQ(pixels.size(), 300u * 150u * 4u);
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0), static_cast<std::ptrdiff_t>(pixels.size()));

    // A size whose pixel bytes overflow the encoder's arithmetic is refused,
    // not allocated.
    canvas->setWidth(100000);
    // 100000 x 100000 pixels of 4 bytes are 40,000,000,000 bytes, beyond 32 bits, although each
    // side alone is an ordinary int32_t. The refusal is a data URL with nothing after the comma,
    // not an empty string.
    canvas->setHeight(100000);
    EXPECT_EQ(canvas->toDataURL(), "data:image/png;base64,");

    // So is a picture over the canvas pixel limit, with a warning naming it.
    setOption("canvas.maxPixels", "40000");
    // 201 x 200 is 40200 pixels, just over the limit. The width of 200 set further down gives
    // exactly 40000, which is still encoded, so the limit itself is allowed.
    canvas->setWidth(201);
    canvas->setHeight(200);
    EXPECT_EQ(canvas->toDataURL(), "data:image/png;base64,");
    EXPECT_TRUE(log.contains("toDataURL(201, 200) refused: the pixels exceed the limit canvas.maxPixels (40000)."));
    canvas->setWidth(200);
    EXPECT_EQ(decodeDataUrl(canvas->toDataURL(), width, height).size(), 200u * 200u * 4u);
    setOption("canvas.maxPixels", "");
}

TEST_F(CanvasTest, SizeChangesReachTheContextOnlyWhenTheyChangeSomething)
{
    // The maker has to be in place before getContext asks for kind 1, or no context would be made.
    HTMLCanvasElement::setContextMaker(RenderingContextKind::kWebGL, makeFakeWebGL);
    ObjectRef<HTMLCanvasElement> canvas = context->createCanvas(NativeContext::CanvasRole::kOffscreen);
    ObjectRef<RenderingContext> webgl = canvas->getContext(1, 7);
    ASSERT_TRUE(webgl);
    // The list expected below has two entries for five calls. The current value and the negative
    // ones are dropped, 64 arrives together with the untouched height as "64x150", and zero is a
    // real size, giving "64x0".
    canvas->setWidth(300);  // the current value
    canvas->setWidth(-5);   // negative
    canvas->setHeight(-1);
    canvas->setWidth(64);
    canvas->setHeight(0);
    EXPECT_EQ(canvas->width(), 64);
    EXPECT_EQ(canvas->height(), 0);
    EXPECT_EQ(FakeWebGLContext::resizes, (std::vector<std::string> { "64x150", "64x0" }));
    // With a context present the element passes the request on, so the fake's text comes back.
    EXPECT_EQ(canvas->toDataURL(), "data:image/png;base64,fake");
}

TEST_F(CanvasTest, ScreenCanvasSizeIsTheStageDesignSize)
{
    // The offscreen canvas is made first and resized last, which shows that neither its creation
    // nor its width of 10 touches the stage.
    ObjectRef<HTMLCanvasElement> offscreen = context->createCanvas(NativeContext::CanvasRole::kOffscreen);
    // Making the screen canvas is enough to publish its size; no setter has run when the 300 x 150
    // stage is checked.
    ObjectRef<HTMLCanvasElement> screen = context->createCanvas(NativeContext::CanvasRole::kMakeScreen);
    EXPECT_EQ(stageDesignWidth(), 300) << "a screen canvas kept at the default size still fills the view";
    EXPECT_EQ(stageDesignHeight(), 150);
    screen->setWidth(640);
    screen->setHeight(960);
    offscreen->setWidth(10);
    EXPECT_EQ(stageDesignWidth(), 640);
    EXPECT_EQ(stageDesignHeight(), 960);
}

TEST_F(CanvasTest, GetContextKeepsTheFirstKindForTheContextsLife)
{
    HTMLCanvasElement::setContextMaker(RenderingContextKind::kWebGL, makeFakeWebGL);
    ObjectRef<HTMLCanvasElement> canvas = newCanvas(8, 8);
    // The second argument is 7 here and 0 in the repeated call below. The same object comes back,
    // so a later call's value does not make a new context.
    ObjectRef<RenderingContext> first = canvas->getContext(0, 7);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->kind(), RenderingContextKind::k2d);
    EXPECT_EQ(first->canvas(), canvas.get());
    EXPECT_EQ(canvas->getContext(0, 0).get(), first.get());
    // While the 2D context lives, a request for a different kind gives an empty reference, whether
    // the kind is WebGL, another number or negative.
    EXPECT_FALSE(canvas->getContext(1, 7));
    EXPECT_FALSE(canvas->getContext(2, 7));
    EXPECT_FALSE(canvas->getContext(-1, 7));
    // The context protects its canvas while it lives.
    EXPECT_GT(canvas->protectCount(), 0);

    // Once the context is gone the canvas may get one of another kind.
    first.reset();
    // The test held the last reference, so the context is destroyed by the reset. The canvas
    // merely points at its context, and that pointer has to be cleared along with the protection
    // the context held, or the next getContext would use a dead object.
    EXPECT_EQ(canvas->renderingContext(), nullptr);
    EXPECT_EQ(canvas->protectCount(), 0);
    ObjectRef<RenderingContext> webgl = canvas->getContext(1, 7);
    ASSERT_TRUE(webgl);
    EXPECT_EQ(webgl->kind(), RenderingContextKind::kWebGL);
}

TEST_F(CanvasTest, UnknownAndUninstalledKindsGiveNoContext)
{
    ObjectRef<HTMLCanvasElement> canvas = newCanvas(8, 8);
    // The runtime installs the WebGL maker at start; without one, kind 1
    // gives nothing.
    HTMLCanvasElement::setContextMaker(RenderingContextKind::kWebGL, nullptr);
    // Two ways to get nothing: a known kind without a maker, and the number 7, which stands for no
    // kind. Neither may leave a half-made context on the element.
    EXPECT_FALSE(canvas->getContext(1, 7));
    EXPECT_FALSE(canvas->getContext(7, 0));
    EXPECT_EQ(canvas->renderingContext(), nullptr);
}

TEST_F(CanvasTest, ContextsTakeDistinctImageIds)
{
    ObjectRef<HTMLCanvasElement> a = newCanvas(4, 4);
    ObjectRef<HTMLCanvasElement> b = newCanvas(4, 4);
    ObjectRef<RenderingContext> ca = a->getContext(0, 7);
    ObjectRef<RenderingContext> cb = b->getContext(0, 7);
    ASSERT_TRUE(ca && cb);
    // Stricter than being distinct: the ids are consecutive. This holds because nothing else takes
    // an id between the two getContext calls, so keep them next to each other.
    EXPECT_EQ(cb->imageId(), ca->imageId() + 1);
    EXPECT_EQ(ca->runtime(), context.get());
}

// The page's canvases, by id, through a document of the running context.
class CanvasDocumentTest : public CanvasTest {
protected:
    void SetUp() override
    {
        // The runtime has to be up first, because the parser's host is built on its script engine.
        CanvasTest::SetUp();
        eval("var out = [];");
        // adopt takes over the reference the new object starts with, so the parser is destroyed
        // when this member is reset.
        parser = ObjectRef<DomParser>::adopt(new DomParser(std::make_unique<FakeDomHost>(*context->scriptEngine())));
        parser->startScripts();
        parser->parseText("http://game.test/index.html",
            "<html><body><div><canvas id=first></canvas></div><canvas id=second></canvas></body></html>");
    }

    void TearDown() override
    {
        // The parser goes before the runtime does, since its host refers to the script engine that
        // the base tear-down ends.
        parser.reset();
        CanvasTest::TearDown();
    }

    // The wrapper class is compared before the cast, so a missing node or an element that is not a
    // canvas gives null. The pointer is borrowed from the parser's document, so it must not be
    // used after the parser is reset.
    HTMLCanvasElement* canvasOf(DomNode* node)
    {
        Node* wrapper = node ? parser->wrapperOf(node) : nullptr;
        if (!wrapper || &wrapper->wrapperClass() != &kHTMLCanvasElementClass)
            return nullptr;
        return static_cast<HTMLCanvasElement*>(wrapper);
    }
    HTMLCanvasElement* canvasById(const char* id) { return canvasOf(parser->elementById(id)); }

    ObjectRef<DomParser> parser;
};

// The order of the getContext calls decides, not the order in the markup: "second" comes later in
// the page but asks first, and "first" asks in vain for the screen although it does get a context.
TEST_F(CanvasDocumentTest, FirstCanvasInTheDocumentToAskForAContextBecomesTheScreenCanvas)
{
    HTMLCanvasElement* detached = canvasOf(parser->createElement("canvas"));
    HTMLCanvasElement* second = canvasById("second");
    HTMLCanvasElement* first = canvasById("first");
    ASSERT_TRUE(detached && first && second);

    // A canvas outside the document never becomes the screen canvas.
    ObjectRef<RenderingContext> detachedContext = detached->getContext(0, 7);
    // The detached canvas got its context before the others, so a rule that looked at the calls
    // alone would have picked it.
    EXPECT_EQ(context->screenCanvas(), nullptr);

    ObjectRef<RenderingContext> secondContext = second->getContext(0, 7);
    ObjectRef<RenderingContext> firstContext = first->getContext(0, 7);
    EXPECT_EQ(context->screenCanvas(), second);
    EXPECT_TRUE(second->isScreenCanvas());
    EXPECT_FALSE(second->isAddedToDocument()); // the render pass marks it
    EXPECT_FALSE(first->isScreenCanvas());
    EXPECT_FALSE(detached->isScreenCanvas());

    // A canvas made as the screen canvas replaces it.
    ObjectRef<HTMLCanvasElement> made = context->createCanvas(NativeContext::CanvasRole::kMakeScreen);
    // The explicit role wins over the canvas chosen from the page. The new one counts as added to
    // the document at once, and the old one has to lose its flag so that two canvases never claim
    // the screen.
    EXPECT_EQ(context->screenCanvas(), made.get());
    EXPECT_TRUE(made->isScreenCanvas());
    EXPECT_TRUE(made->isAddedToDocument());
    EXPECT_FALSE(second->isScreenCanvas());
}

// Scripts often make a canvas, ask it for a context and only then add it
// to the page, or add the element around it later: the canvas becomes the
// screen canvas when a script puts it into the document, its size the
// stage's. A canvas without a context waits for getContext, and one put
// into a detached element for that element's turn.
TEST_F(CanvasDocumentTest, ACanvasWithAContextAddedByAScriptBecomesTheScreenCanvas)
{
    // The div around the first canvas serves as a parent that is certainly in the document.
    DomNode* div = parser->elementById("first")->parent();
    ASSERT_NE(div, nullptr);
    exposeToScript("host", parser->wrapperOf(div));
    // Three detached elements: `bare` is added without a context, `late` has one, and `box`
    // carries `late` into the document.
    HTMLCanvasElement* bare = canvasOf(parser->createElement("canvas"));
    HTMLCanvasElement* late = canvasOf(parser->createElement("canvas"));
    Node* box = parser->wrapperOf(parser->createElement("div"));
    ASSERT_TRUE(bare && late && box);
    exposeToScript("bare", bare);
    exposeToScript("late", late);
    exposeToScript("box", box);

    eval("host.appendChild(bare);");
    EXPECT_EQ(context->screenCanvas(), nullptr) << "no context yet";

    late->setWidth(320);
    late->setHeight(200);
    // The context is made while the canvas is detached, so getContext cannot claim the screen here
    // and the later insertion has to.
    ObjectRef<RenderingContext> lateContext = late->getContext(0, 7);
    ASSERT_TRUE(lateContext);
    eval("box.appendChild(late);");
    EXPECT_EQ(context->screenCanvas(), nullptr) << "the box is not in the document";
    // With null as the reference node insertBefore appends, so this covers the second insertion
    // method. What enters the document is the box, so the canvas has to be found among its
    // descendants.
    eval("host.insertBefore(box, null);");
    EXPECT_EQ(context->screenCanvas(), late);
    EXPECT_TRUE(late->isScreenCanvas());
    EXPECT_EQ(stageDesignWidth(), 320);
    EXPECT_EQ(stageDesignHeight(), 200);

    // The screen stays taken: a second canvas with a context changes nothing.
    ObjectRef<RenderingContext> bareContext = bare->getContext(0, 7);
    // By now `bare` is in the document and has asked for a context, and `other` takes the opposite
    // way, context first and insertion second. Neither route may displace `late`.
    HTMLCanvasElement* other = canvasOf(parser->createElement("canvas"));
    ASSERT_NE(other, nullptr);
    exposeToScript("other", other);
    ObjectRef<RenderingContext> otherContext = other->getContext(0, 7);
    eval("host.appendChild(other);");
    EXPECT_EQ(context->screenCanvas(), late);
    EXPECT_FALSE(other->isScreenCanvas());
}

// A canvas of the page's markup has the size its width and height
// attributes give, read by HTML's rules for non-negative integers, and a
// script that sets or removes them resizes it.
TEST_F(CanvasDocumentTest, MarkupAttributesSizeACanvasAndScriptsResizeItThroughThem)
{
    // A second document on the same script engine, separate from the fixture's page.
    ObjectRef<DomParser> page = ObjectRef<DomParser>::adopt(new DomParser(std::make_unique<FakeDomHost>(*context->scriptEngine())));
    page->startScripts();
    page->parseText("http://game.test/sized.html",
        "<html><body><canvas id=plain width=800 height=600></canvas><canvas id=loose width=' +64px' height='\t12.9'></canvas>"
        "<canvas id=wrong width=-5 height=abc></canvas><canvas id=zero width=-0 height=''></canvas>"
        "<canvas id=huge width=99999999999 height=2147483647></canvas></body></html>");
    // Expected sizes: " +64px" skips the space and the plus sign and stops at the p, giving 64; a
    // tab before 12.9 is skipped and the fraction cut, giving 12. -5, abc and the empty text are
    // no numbers by these rules and fall back to 300 or 150, while -0 counts as 0. 99999999999
    // does not fit an int32_t and falls back too, whereas 2147483647, the largest that fits, is
    // kept. No context or picture is requested for that canvas, so its size is just a number here.
    struct Row {
        const char* id;
        int32_t width, height;
    };
    for (const Row& row : { Row { "plain", 800, 600 }, Row { "loose", 64, 12 }, Row { "wrong", 300, 150 }, Row { "zero", 0, 150 },
             Row { "huge", 300, 2147483647 } }) {
        SCOPED_TRACE(row.id);
        Node* wrapper = page->wrapperOf(page->elementById(row.id));
        ASSERT_TRUE(wrapper && &wrapper->wrapperClass() == &kHTMLCanvasElementClass);
        const auto* canvas = static_cast<HTMLCanvasElement*>(wrapper);
        EXPECT_EQ(canvas->width(), row.width);
        EXPECT_EQ(canvas->height(), row.height);
    }

    HTMLCanvasElement* plain = static_cast<HTMLCanvasElement*>(page->wrapperOf(page->elementById("plain")));
    // The context exists before the attributes change, so the checks below also show that its
    // render target follows the element.
    ObjectRef<RenderingContext> rendering = plain->getContext(0, 7);
    CanvasRenderingContext2D* context2d = as2d(rendering);
    ASSERT_NE(context2d, nullptr);
    exposeToScript("plain", plain);
    // The name is given in capitals once, because attribute names of HTML elements ignore case.
    EXPECT_EQ(eval("plain.setAttribute('WIDTH', '64'); plain.setAttribute('height', '32'); plain.width + 'x' + plain.height"), "64x32");
    EXPECT_EQ(context2d->renderTarget().width(), 64);
    EXPECT_EQ(context2d->renderTarget().height(), 32);
    // Removing an attribute and setting one that does not parse lead to the same result, the
    // default for that side, and not the last valid size.
    EXPECT_EQ(eval("plain.removeAttribute('width'); plain.setAttribute('height', 'none'); plain.width + 'x' + plain.height"), "300x150");
    EXPECT_EQ(eval("plain.setAttribute('title', '7'); plain.width"), "300") << "other attributes leave the size";
    // The context protects its canvas, so it is released first and the page that holds the element
    // after it, both while the runtime is still up.
    rendering.reset();
    page.reset();
}

TEST_F(CanvasDocumentTest, NoCanvasTakesTheScreenOnceTheNativeDisplayListRuns)
{
    // Set before the context is requested, because that request is the moment at which a canvas of
    // the page would take the screen. The context itself is still made.
    context->setNativeRenderActive(true);
    HTMLCanvasElement* first = canvasById("first");
    ASSERT_NE(first, nullptr);
    ObjectRef<RenderingContext> firstContext = first->getContext(0, 7);
    EXPECT_TRUE(firstContext);
    EXPECT_EQ(context->screenCanvas(), nullptr);
    EXPECT_FALSE(first->isScreenCanvas());
}

TEST_F(CanvasDocumentTest, RenderPassAddsTheScreenCanvasOnceAndShowsIts2dPicture)
{
    // A 64 x 32 view whose frames go to a sink, showing a 2:1 stage.
    setViewSize(64, 32, 1);
    ::gl::FrameSinkPng sink;
    // setDrawable belongs to the concrete screen context, hence the cast. With the drawable in
    // place, presented frames end up in the sink, where the test can read them.
    auto* screen = static_cast<ScreenGLContext*>(context->screenContext());
    const ::gl::Drawable drawable { 64, 32, &sink };
    ASSERT_TRUE(screen->setDrawable(drawable));

    HTMLCanvasElement* first = canvasById("first");
    ASSERT_NE(first, nullptr);
    exposeToScript("firstCanvas", first);
    // The handler is set on the canvas's wrapper before the first tick, so it counts each time the
    // render pass adds the canvas.
    eval("var added = 0; firstCanvas.onAddToDocument = function () { added++; };");
    ObjectRef<RenderingContext> rendering = first->getContext(0, 7);
    CanvasRenderingContext2D* context2d = as2d(rendering);
    ASSERT_NE(context2d, nullptr);
    // The resize comes after getContext and before the drawing. As this is the screen canvas, its
    // 4 x 2 size also becomes the stage size, with the same 2:1 shape as the view.
    first->setWidth(4);
    first->setHeight(2);
    // Left half green, right half blue.
    context2d->setFillColor(0x00FF00FF);
    // Colours are packed as 0xRRGGBBAA, so 0x00FF00FF is opaque green and the blue below is opaque
    // as well.
    context2d->fillRect(0, 0, 2, 2);
    context2d->setFillColor(0x0000FFFF);
    context2d->fillRect(2, 0, 2, 2);

    (void)context->tick(0.016f);
    (void)context->tick(0.016f);
    // Two ticks ran, so a pass that added the canvas every time would give 2.
    EXPECT_EQ(eval("added"), "1");
    EXPECT_TRUE(first->isAddedToDocument());
    EXPECT_EQ(screen->owner(), rendering.get());
    EXPECT_TRUE(screen->newFrame());

    // The tick left a new frame waiting, and the swap hands it to the sink, so lastFrame is read
    // after it.
    screen->swapBuffers();
    const ::gl::RgbaImage& frame = sink.lastFrame();
    ASSERT_EQ(frame.width, 64);
    ASSERT_EQ(frame.height, 32);
    auto pixelAt = [&frame](int x, int y) {
        // Row-major RGBA: pixel (8, 16) starts at byte (16 x 64 + 8) x 4 = 4128.
        const size_t at = (static_cast<size_t>(y) * 64 + static_cast<size_t>(x)) * 4;
        return std::vector<uint8_t>(frame.pixels.begin() + static_cast<std::ptrdiff_t>(at),
            frame.pixels.begin() + static_cast<std::ptrdiff_t>(at + 4));
    };
    // Each canvas pixel covers 16 x 16 view pixels, so the seam at canvas x = 2 lies at view x =
    // 32. The probes at 8 and 56 fall in the middle of the outer canvas pixels, well away from
    // colours blended at the seam.
    EXPECT_EQ(pixelAt(8, 16), (std::vector<uint8_t> { 0, 255, 0, 255 }));
    EXPECT_EQ(pixelAt(56, 16), (std::vector<uint8_t> { 0, 0, 255, 255 }));
}

TEST_F(CanvasTest, ScreenCanvasWithoutAContextPresentsNothing)
{
    // This canvas has the screen role but no picture to show, so the tick must neither mark a new
    // frame nor give the screen an owner.
    ObjectRef<HTMLCanvasElement> screen = context->createCanvas(NativeContext::CanvasRole::kMakeScreen);
    (void)context->tick(0.016f);
    EXPECT_FALSE(context->screenContext()->newFrame());
    EXPECT_EQ(context->screenContext()->owner(), nullptr);
}

TEST_F(CanvasTest, ScriptsReachCanvasesThroughTheNativeObject)
{
    // The size setters convert script values to integers: 12.9 is cut to 12, and 'x', which is not
    // a number, becomes 0.
    EXPECT_EQ(eval("var canvas = ostrel_native.createCanvas(false);"
                   "var before = [canvas instanceof ostrel_native.HTMLCanvasElement,"
                   "  canvas instanceof ostrel_native.HTMLElement, canvas.width, canvas.height].join();"
                   "canvas.width = 12.9; canvas.height = 'x';"
                   "before + ' ' + [canvas.width, canvas.height].join()"),
        "true,true,300,150 12,0");
    // join writes null and undefined as empty text, so the three commas at the end stand for three
    // requests without a context: another kind on the same canvas, an object that is no canvas,
    // and a call with no arguments.
    EXPECT_EQ(eval("var ctx = ostrel_native.getContext(canvas, 0, 7);"
                   "[ctx !== null, ctx === ostrel_native.getContext(canvas, 0, 7),"
                   " ostrel_native.getContext(canvas, 1, 7), ostrel_native.getContext({}, 0, 7),"
                   " ostrel_native.getContext()].join()"),
        "true,true,,,");
    EXPECT_EQ(eval("canvas.toDataURL().indexOf('data:image/png;base64,')"), "0");
    // The argument false gives an offscreen canvas, so the screen is still free at this point;
    // true claims it and marks the canvas as added.
    EXPECT_EQ(context->screenCanvas(), nullptr);
    eval("var screenCanvas = ostrel_native.createCanvas(true);");
    ASSERT_NE(context->screenCanvas(), nullptr);
    EXPECT_TRUE(context->screenCanvas()->isAddedToDocument());
}

// The image adapter of the built-in scripts keeps its handlers and id on the
// native image's wrapper; the native image calls them from there.
TEST_F(CanvasTest, NativeImageWrapperCarriesTheAdaptersHandlers)
{
    const std::string png = makeRgbaPng(1, 1, { 1, 2, 3, 255 });
    const std::string url = "data:image/png;base64," + base64Encode(png.data(), png.size());
    EXPECT_EQ(eval("var image = new ostrel_native.Image(); var loads = [];"
                   "image.nativeId = image.imageId; image.onload = function () { loads.push(this.width); };"
                   "image.loadByBase64('" + url + "'); image.nativeId === image.imageId"),
        "true");
    // The load completes while the test pumps, after the script has returned. The handler pushes
    // `this.width`, so "1" shows both that it ran and that `this` is an object with the picture's
    // width.
    ASSERT_TRUE(pumpUntil([this] { return eval("loads.join()") == "1"; }));
}

// A 2 x 2 picture: red, green / blue, white.
const std::vector<uint8_t> kQuad = { 255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255 };
// The same four pixels without alpha, as JPEG cannot store it.
const std::vector<uint8_t> kQuadRgb = { 255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255 };

TEST_F(CanvasTest, LoadedImagesDrawOntoACanvasAndReadBack)
{
    struct Row {
        const char* name;
        std::string encoded;
        bool asDataUrl;
        // Zero for PNG, which is lossless. JPEG shifts colours even at quality 100, and four
        // unlike colours in one small block shift a good deal.
        int tolerance;
    };
    const std::string png = makeRgbaPng(2, 2, kQuad);
    const Row rows[] = {
        { "png file", png, false, 0 },
        { "jpeg file", makeJpeg(2, 2, 3, kQuadRgb, 100), false, 40 },
        { "png data url", png, true, 0 },
    };
    for (const Row& row : rows) {
        auto image = ObjectRef<Image>::adopt(new Image());
        if (row.asDataUrl)
            image->loadByBase64("data:image/png;base64," + base64Encode(row.encoded.data(), row.encoded.size()));
        else
            image->loadByPath(writeFile(std::string("quad-") + row.name, row.encoded));
        // Loads finish asynchronously, so the condition is polled until it holds. The assert stops
        // the test when it does not, before an unloaded image is drawn.
        ASSERT_TRUE(pumpUntil([&] { return image->isLoaded(); })) << row.name;
        ASSERT_EQ(image->width(), 2) << row.name;

        ObjectRef<HTMLCanvasElement> canvas = newCanvas(2, 2);
        ObjectRef<RenderingContext> rendering = canvas->getContext(0, 7);
        CanvasRenderingContext2D* context2d = as2d(rendering);
        ASSERT_NE(context2d, nullptr) << row.name;
        context2d->drawImage(image.get(), 0, 0);
        // The picture is opaque, so premultiplied and straight samples are equal and the readback
        // can be compared with the source bytes.
        expectPixelsNear(readCanvas(*context2d, 2, 2), kQuad, row.tolerance, row.name);
    }
}

TEST_F(CanvasTest, ImagesWithGreyAndAlphaDrawPremultipliedLikeColourOnes)
{
    // Both rows must give identical results, which means the single grey sample is spread over
    // red, green and blue and multiplied by alpha just as in the RGBA file.
    struct Row {
        const char* name;
        std::string encoded;
    };
    // Grey 200 at alpha 128, next to the same pixel stored as RGBA.
    const Row rows[] = {
        { "grey and alpha", makePng(PngFixture { 1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, { 200, 128 }, {}, {} }) },
        { "rgba", makeRgbaPng(1, 1, { 200, 200, 200, 128 }) },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto image = ObjectRef<Image>::adopt(new Image());
        image->loadByBase64("data:image/png;base64," + base64Encode(row.encoded.data(), row.encoded.size()));
        ASSERT_TRUE(pumpUntil([&] { return image->isLoaded(); }));
        const Canvas2d target = new2dCanvas(1, 1);
        CanvasRenderingContext2D* context2d = target.context2d;
        ASSERT_NE(context2d, nullptr);
        context2d->drawImage(image.get(), 0, 0);
        // The canvas keeps 200 · 129 >> 8 = 100 and reads back the straight
        // grey.
        expectPixelsNear(readCanvas(*context2d, 1, 1), { 100, 100, 100, 128 }, 0, "kept");
        std::vector<uint8_t> straight(4);
        // Dividing the alpha out again gives 100 x 255 / 128 = 199.2, so 199 and not the 200 of
        // the file: the premultiplied byte no longer holds the difference.
        context2d->getImageData(0, 0, 1, 1, straight.data(), straight.size());
        expectPixelsNear(straight, { 199, 199, 199, 128 }, 0, "image data");
    }
}

// Both from a texture of its own and from the shared atlas page.
TEST_F(CanvasTest, AnImageDrawsThePictureOfItsLastSuccessfulLoad)
{
    // The pictures are 2 x 1 and opaque, so what is drawn can be compared byte for byte with what
    // went in.
    auto dataUrlOf = [](const std::vector<uint8_t>& rgba) {
        const std::string png = makeRgbaPng(2, 1, rgba);
        return "data:image/png;base64," + base64Encode(png.data(), png.size());
    };
    const Canvas2d target = new2dCanvas(2, 1);
    CanvasRenderingContext2D* context2d = target.context2d;
    ASSERT_NE(context2d, nullptr);
    for (const bool atlas : { false, true }) {
        SCOPED_TRACE(atlas ? "atlas" : "own texture");
        // Set before the image is made, because the switch decides where its loaded picture is
        // kept.
        CanvasImageAtlas::setAllowed(atlas);
        auto image = ObjectRef<Image>::adopt(new Image());
        auto loadAndDraw = [&](const std::string& url) {
            image->loadByBase64(url);
            // Waits for the protection held during a load to end, and not for isLoaded, which
            // stays false after a failed load and would let the wait run out.
            EXPECT_TRUE(pumpUntil([&] { return image->protectCount() == 0; }));
            // Clears what the previous round drew. Without it the failed load would seem to draw
            // blue even if drawImage did nothing.
            context2d->clearRect(0, 0, 2, 1);
            context2d->drawImage(image.get(), 0, 0);
            return readCanvas(*context2d, 2, 1);
        };
        const std::vector<uint8_t> red = { 255, 0, 0, 255, 255, 0, 0, 255 };
        const std::vector<uint8_t> blue = { 0, 0, 255, 255, 0, 0, 255, 255 };
        EXPECT_EQ(loadAndDraw(dataUrlOf(red)), red);
        // An image placed on the shared page has no texture of its own and reports -1, so this
        // confirms that each round really takes the route it names.
        EXPECT_EQ(image->texture() != -1, !atlas);
        EXPECT_EQ(loadAndDraw(dataUrlOf(blue)), blue);
        // A load that fails leaves the last picture to draw.
        EXPECT_EQ(loadAndDraw("data:image/png;base64,AAAA"), blue);
        // The picture still draws, yet isLoaded reports on the latest load, which failed.
        EXPECT_FALSE(image->isLoaded());

        // A file source replaces a data source the same way.
        const std::string green = makeRgbaPng(2, 1, { 0, 255, 0, 255, 0, 255, 0, 255 });
        image->loadByPath(writeFile("green.png", green));
        ASSERT_TRUE(pumpUntil([&] { return image->isLoaded(); }));
        context2d->drawImage(image.get(), 0, 0);
        EXPECT_EQ(readCanvas(*context2d, 2, 1), (std::vector<uint8_t> { 0, 255, 0, 255, 0, 255, 0, 255 }));
    }
    // The switch is static, so it is turned on again for the tests that follow.
    CanvasImageAtlas::setAllowed(true);
}

// Pixels with alpha leave the canvas as scripts and image files expect them
// (straight alpha), so a picture saved and loaded again draws as it was.
TEST_F(CanvasTest, TranslucentPicturesSurviveASaveAndReload)
{
    // 12 x 4: half-transparent blue, quarter-transparent orange, nothing.
    const Canvas2d source = new2dCanvas(12, 4);
    CanvasRenderingContext2D* context2d = source.context2d;
    ASSERT_NE(context2d, nullptr);
    // Alpha is the lowest byte: 0x80 is 128 for the blue, and 0x40 is 64 for the orange below. The
    // last four columns stay untouched and transparent.
    context2d->setFillColor(0x0000FF80);
    context2d->fillRect(0, 0, 4, 4);
    context2d->setFillColor(0xFF804040);
    context2d->fillRect(4, 0, 4, 4);
    const std::vector<uint8_t> kept = readCanvas(*context2d, 12, 4);
    // Pixel (x, 1) of a 12-pixel-wide RGBA picture with `channels` samples.
    auto probes = [](const uint8_t* pixels, int channels) {
        // 12 + x skips the top row, and the columns 1, 5 and 10 lie inside the three 4-pixel
        // bands, so each band is sampled away from its edges, where JPEG would mix colours.
        std::vector<uint8_t> out;
        for (const int x : { 1, 5, 10 }) {
            const uint8_t* p = pixels + (12 + x) * channels;
            out.insert(out.end(), p, p + channels);
        }
        return out;
    };
    // Each colour times alpha / 255: the orange (255, 128, 64) at 64 becomes 64, 32.1 and 16.1.
    // The tolerance of 1 leaves room for different rounding.
    expectPixelsNear(probes(kept.data(), 4), { 0, 0, 128, 128, 64, 32, 16, 64, 0, 0, 0, 0 }, 1, "kept premultiplied");
    const std::vector<uint8_t> straight = { 0, 0, 255, 128, 255, 128, 64, 64, 0, 0, 0, 0 };

    int32_t width = 0, height = 0;
    const std::string url = source.canvas->toDataURL();
    const std::vector<uint8_t> fromUrl = decodeDataUrl(url, width, height);
    // decodeDataUrl returns an empty vector on failure, so the size is checked before the probes
    // index into it.
    ASSERT_EQ(fromUrl.size(), kept.size());
    // Undoing the multiplication turns 32 and 16 at alpha 64 into 127.5 and 63.75, so the
    // comparison has to allow for rounding.
    expectPixelsNear(probes(fromUrl.data(), 4), straight, 2, "png data url");
    // Saving needs the file roots, so they are set up first and cleared once the files have been
    // read back.
    FileSystem::initRoots();
    // The result is a path as scripts see it, which toDiskPath turns into one the decoder can
    // open. The false asks for PNG, and true below for JPEG.
    const std::string pngPath = context2d->toTempFilePathSync(0, 0, 12, 4, 12, 4, false, 100);
    auto png = decodeImageFromFile(FileSystem::toDiskPath(pngPath), GL_UNSIGNED_BYTE, 4, false, false);
    ASSERT_TRUE(png);
    expectPixelsNear(probes(png->pixels.get(), 4), straight, 2, "png file");
    // JPEG has no alpha: the picture is composited onto black.
    const std::string jpegPath = context2d->toTempFilePathSync(0, 0, 12, 4, 12, 4, true, 100);
    // Decoded with 3 channels, so the probes step 3 bytes per pixel and the expected values carry
    // no alpha.
    auto jpeg = decodeImageFromFile(FileSystem::toDiskPath(jpegPath), GL_UNSIGNED_BYTE, 3, false, false);
    ASSERT_TRUE(jpeg);
    // Over black, a colour times its alpha is the whole result, so these are the premultiplied
    // values from above without their alpha. The wide tolerance is for JPEG's loss.
    expectPixelsNear(probes(jpeg->pixels.get(), 3), { 0, 0, 128, 64, 32, 16, 0, 0, 0 }, 24, "jpeg file");
    FileSystem::clearRoots();

    // The saved picture, loaded and drawn on a clear canvas, keeps its
    // colours and alpha everywhere.
    auto image = ObjectRef<Image>::adopt(new Image());
    image->loadByBase64(url);
    ASSERT_TRUE(pumpUntil([&] { return image->isLoaded(); }));
    const Canvas2d copy = new2dCanvas(12, 4);
    ASSERT_NE(copy.context2d, nullptr);
    copy.context2d->drawImage(image.get(), 0, 0);
    // The file holds straight alpha and the image is premultiplied again on its way to the canvas,
    // so the bytes kept there should match the first canvas within one rounding step.
    expectPixelsNear(readCanvas(*copy.context2d, 12, 4), kept, 1, "reloaded");
}

TEST_F(CanvasTest, CanvasPicturesEncodeAsPngAndJpegAndDecodeBack)
{
    ObjectRef<HTMLCanvasElement> canvas = newCanvas(4, 2);
    ObjectRef<RenderingContext> rendering = canvas->getContext(0, 7);
    CanvasRenderingContext2D* context2d = as2d(rendering);
    ASSERT_NE(context2d, nullptr);
    context2d->setFillColor(0xFF0000FF);
    context2d->fillRect(0, 0, 2, 2);
    context2d->setFillColor(0x0000FFFF);
    context2d->fillRect(2, 0, 2, 2);
    // Both halves are opaque, so the kept bytes, the PNG and the expected array can share the same
    // values without any alpha conversion.
    const std::vector<uint8_t> drawn = readCanvas(*context2d, 4, 2);
    const std::vector<uint8_t> expected = {
        255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255,
        255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255,
    };
    expectPixelsNear(drawn, expected, 0, "drawn");

    int32_t width = 0, height = 0;
    const std::vector<uint8_t> fromPng = decodeDataUrl(canvas->toDataURL(), width, height);
    EXPECT_EQ(width, 4);
    EXPECT_EQ(height, 2);
    expectPixelsNear(fromPng, expected, 0, "png data url");

    // Saving the canvas as JPEG (into the runtime's temporary folder).
    FileSystem::initRoots();
    const std::string scriptPath = context2d->toTempFilePathSync(0, 0, 4, 2, 4, 2, true, 100);
    // An empty path means that nothing was saved; stopping here keeps the decoder from being given
    // a path to no file.
    ASSERT_FALSE(scriptPath.empty());
    // Four channels are requested although JPEG has three, and the decoder fills alpha with 255,
    // so the RGBA array from above serves here as well.
    auto jpeg = decodeImageFromFile(FileSystem::toDiskPath(scriptPath), GL_UNSIGNED_BYTE, 4, false, false);
    ASSERT_TRUE(jpeg);
    EXPECT_EQ(jpeg->width, 4);
    EXPECT_EQ(jpeg->height, 2);
    // 32 is 4 x 2 pixels of 4 bytes. The tolerance is large because red and blue meet in the
    // middle, where JPEG smears colour across the edge.
    expectPixelsNear({ jpeg->pixels.get(), jpeg->pixels.get() + 32 }, expected, 40, "jpeg file");
    FileSystem::clearRoots();
}

} // namespace
} // namespace ostrel::test
