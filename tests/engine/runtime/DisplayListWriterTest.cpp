/*
 * Exercises the path from script setters to native nodes. A test creates display objects in script
 * and calls their setters, which write commands to a buffer. updateNativeRender then sends that
 * buffer, and the test reads the resulting C++ nodes and records through their script-side ids.
 * initNativeRender has to run before there is a list to look anything up in, and a setter's effect
 * is read after a flush. Script globals last from one eval to the next within a test, so later
 * steps build on earlier ones.
 */
#include "engine/runtime/DisplayListTestSupport.h"

#include "engine/render/canvas/FontCacheTextRenderer.h"
#include "engine/render/displaylist/BitmapNode.h"
#include "engine/render/displaylist/CanvasTextMeasurer.h"
#include "engine/render/displaylist/CustomFontMap.h"
#include "engine/render/displaylist/FilterRecord.h"
#include "engine/render/displaylist/GraphicsNode.h"
#include "engine/render/displaylist/MeshNode.h"
#include "engine/render/displaylist/ParticleSystemNode.h"
#include "engine/render/displaylist/TextMeasurer.h"
#include "engine/render/displaylist/TextNode.h"
#include "engine/render/displaylist/UpdateCallbackList.h"
#include "engine/render/font/FontCache.h"
#include "engine/runtime/BuiltinScripts.h"

#include <bit>
#include <cstdlib>

namespace ostrel::test {
namespace {

// The compiled built-in scripts in a started runtime with native rendering
// on: the page has the display-list writer, idle until initNativeRender.
class DisplayListWriterTest : public ostrel::testing::NativeContextTest {
protected:
    // The script source and the nativeRender option are set before startContext, because the
    // context is meant to start with both in place. The trailing void 0 gives the declaration of D
    // a fixed result, so comparing with "undefined" shows that the script ran through. The fixed
    // srand seed makes a rand() sequence repeat from run to run.
    void SetUp() override
    {
        NativeContextTest::SetUp();
        NativeContext::setBuiltinScriptSource(&m_compiled);
        MediaSystem::setAudioEngineFactory({});
        setOption("nativeRender", "YES");
        startContext(0);
        context->launchGame();
        ASSERT_EQ(eval(kCommandWriter), "undefined");
        ASSERT_EQ(eval("var D = ostrel_native.NativeDisplayObject; void 0"), "undefined");
        std::srand(11);
    }

    // DisplayList::current() is static state and the first test expects it to be null, so a list
    // made by one test must be gone before the next. The base fixture takes the context down
    // first, and the list is shut down after it.
    void TearDown() override
    {
        NativeContextTest::TearDown();
        DisplayList::shutdown();
    }

    // Goes through the decimal text of the script result. An expression that gives "undefined"
    // makes std::stoi throw, which fails the test at that point.
    int id(const std::string& expression) { return std::stoi(eval(expression)); }
    // Dereferences the current list, which is null until initNativeRender has run.
    DisplayList& list() { return *DisplayList::current(); }
    // The cast is unchecked, so T has to fit the kind of node the script created. An id without a
    // node gives null, which the cast keeps null.
    template <class T>
    T* node(const std::string& expression) { return static_cast<T*>(lookupNode(id(expression))); }

private:
    // The context gets the address of this object, so it is a member: it outlives TearDown, where
    // the context goes away.
    BuiltinScripts m_compiled;
};

TEST_F(DisplayListWriterTest, TheWriterIsIdleUntilInitNativeRender)
{
    // nativeRenderActive has no value yet, and join() writes undefined as nothing, hence the comma
    // at the end of the expected string.
    EXPECT_EQ(eval("[typeof D, typeof ostrel_native.NativeRenderSurface, typeof ostrel_native.nrCreateArmatureDisplay,"
                   " ostrel_native.forHitTest, ostrel_native.nrABIVersion, ostrel_native.nrMinOstrelVersion,"
                   " ostrel_native.nrParticleABIVersion, ostrel_native.nativeRenderActive].join()"),
        "function,function,function,false,5,5.2.14,1,");
    EXPECT_EQ(DisplayList::current(), nullptr);

    // Callbacks added before initialisation are held back, and the second argument becomes their
    // "this".
    eval("var order = []; ostrel_native.addModuleCallback(function () { order.push(this.name); }, { name: 'first' });"
         "ostrel_native.addModuleCallback(function () { order.push(this.name); }, { name: 'second' });");
    EXPECT_EQ(eval("order.length"), "0");
    // The second call must change nothing: the callbacks below still show one run each, in the
    // order they were added, and no nrInit warning is logged.
    eval("ostrel_native.initNativeRender(); ostrel_native.initNativeRender();");
    EXPECT_NE(DisplayList::current(), nullptr);
    EXPECT_TRUE(context->isNativeRenderActive());
    EXPECT_EQ(eval("[order.join(), ostrel_native.nativeRenderActive].join()"), "first,second,true");
    EXPECT_FALSE(log.contains("WARNING:nrInit")) << "initialised once";

    // An armature display is a bounds-caching container.
    EXPECT_EQ(node<DisplayNode>("ostrel_native.nrCreateArmatureDisplay().id")->kind(), kBoundsCachingNodeKind);
}

TEST_F(DisplayListWriterTest, TextFunctionsAnswerMinusOneWithoutAListOrATextNode)
{
    // Without a list the answer is -1 and a warning, so a script that measures too early gets a
    // number and no exception.
    EXPECT_EQ(eval("ostrel_native.nrGetTextWidth(1)"), "-1");
    EXPECT_TRUE(log.contains("WARNING:getTextWidth no displaylist!"));
    EXPECT_EQ(eval("ostrel_native.nrGetTextFieldHeight(1)"), "-1");
    EXPECT_TRUE(log.contains("WARNING:getTextFieldHeight no displaylist!"));

    eval("ostrel_native.initNativeRender(); var box = new D(0), t = new D(7);"
         "t.setFontSize(24); t.setText('abc'); t.setTextFieldWidth(200); ostrel_native.updateNativeRender();");
    // Two ways to have no text node: box is a node of another kind, and 99999 is an id that no
    // object here was given.
    EXPECT_EQ(eval("[box.id, 99999].map(function (id) { return ostrel_native.nrGetTextWidth(id); }).join()"), "-1,-1");
    // The renderer made by nrInit measures with the real font.
    EXPECT_EQ(eval("[ostrel_native.nrGetTextFieldWidth(t.id), ostrel_native.nrGetTextFieldHeight(t.id),"
                   " ostrel_native.nrGetTextHeight(t.id)].join()"),
        "200,24,24");
    // The exact width depends on the font's glyphs, so three letters at size 24 are only held to a
    // plausible range.
    EXPECT_EQ(eval("var w = ostrel_native.nrGetTextWidth(t.id); w > 20 && w < 100"), "true");
}

TEST_F(DisplayListWriterTest, TreeAndTransformSettersReachTheirNode)
{
    // The swap turns [a, b] into [b, a]. Adding m at 2 and removing it again brings box back to
    // two children, yet m still exists and can serve as the mask of a.
    eval("ostrel_native.initNativeRender();"
         "var stage = new D(13), box = new D(0), a = new D(0), b = new D(0), m = new D(0);"
         "stage.addChildAt(box, 0); box.addChildAt(a, 0); box.addChildAt(b, 1); box.swapChild(0, 1);"
         "box.addChildAt(m, 2); box.removeChild(m); box.setChildrenSortMode('decreaseY');"
         "a.setX(3); a.setY(4); a.setScaleX(2); a.setScaleY(3); a.setSkewX(10); a.setAlpha(0.5); a.setVisible(false);"
         "a.setAnchorOffsetX(7); a.setAnchorOffsetY(8); a.setBlendMode(2); a.setTint(0x112233); a.setZIndex(4);"
         "a.setMaskRect({ x: 1, y: 2, width: 3, height: 4 }); a.setScrollRect(5, 6, 7, 8); a.setMask(m);"
         "a.setCacheAsBitmap(true); b.setRotation(30); b.setMatrix({ a: 1, b: 0, c: 0, d: 1, tx: 9, ty: 10 });"
         "box.setSortableChildren(true); ostrel_native.updateNativeRender();");
    auto* box = node<ContainerNode>("box.id");
    auto* a = node<DisplayNode>("a.id");
    auto* b = node<DisplayNode>("b.id");
    // The script never names a root: the list takes the object created with type 13.
    EXPECT_EQ(list().root(), node<DisplayNode>("stage.id"));
    ASSERT_EQ(box->children().size(), 2u);
    EXPECT_EQ(box->children()[0], b);
    // The sort mode crosses as a number, and 'decreaseY' is 2.
    EXPECT_EQ(box->sortMode(), 2);
    EXPECT_TRUE(box->sortableChildren());
    EXPECT_EQ(a->x(), 3);
    EXPECT_EQ(a->y(), 4);
    EXPECT_EQ(a->scaleX(), 2);
    EXPECT_EQ(a->scaleY(), 3);
    EXPECT_EQ(a->skewX(), 10);
    EXPECT_EQ(a->alpha(), 0.5f);
    EXPECT_FALSE(a->isVisible());
    EXPECT_EQ(a->anchorX(), 7);
    EXPECT_EQ(a->anchorY(), 8);
    EXPECT_EQ(a->blendMode(), 2);
    // Red and blue change places on the way: 0x112233 has red 11 and blue 33, and arrives as
    // 0x332211.
    EXPECT_EQ(a->tint(), 0x332211);
    EXPECT_EQ(a->zIndex(), 4);
    EXPECT_EQ(a->maskRect(), (NodeRect { 1, 2, 3, 4 }));
    EXPECT_EQ(a->scrollRect(), (NodeRect { 5, 6, 7, 8 }));
    EXPECT_EQ(a->mask(), node<DisplayNode>("m.id"));
    EXPECT_TRUE(a->cacheAsBitmap());
    // b never had setX or setY called, so its position can only come from tx and ty of the matrix.
    EXPECT_EQ(b->x(), 9);
    EXPECT_EQ(b->y(), 10);
}

TEST_F(DisplayListWriterTest, FilterAndBitmapSettersReachTheirRecords)
{
    // No filter call follows the assignment to glow.uniforms.t. The second updateNativeRender can
    // therefore only send what the assignment itself wrote.
    eval("ostrel_native.initNativeRender();"
         "var n = new D(0), blur = { type: 'blur', blurX: 4, blurY: 2 }, flat = { type: 'blur', blurX: 0, blurY: 0 };"
         "var glow = { type: 'custom', vertexSrc: 'v', fragmentSrc: 'f', uniforms: { t: 1, pos: { x: 2, y: 3 } } };"
         "[blur, flat, glow].forEach(function (f) { D.createFilter(f); D.setDataToFilter(f); });"
         "D.setFilterPadding(glow, 1, 2, 3, 4); n.setFilters([blur, flat, glow]); ostrel_native.updateNativeRender();"
         "glow.uniforms.t = 5; ostrel_native.updateNativeRender();");
    const std::vector<int32_t> filters = node<DisplayNode>("n.id")->filterIds();
    ASSERT_EQ(filters.size(), 3u) << "a blur as its two axes, a blur of 0 left out";
    EXPECT_EQ(filters[0], id("blur.$nativeFilterId"));
    EXPECT_EQ(filters[1], id("blur.$nativeFilterIdY"));
    FilterRecord* custom = lookupFilter(filters[2]);
    ASSERT_NE(custom, nullptr);
    EXPECT_EQ(custom->type(), 4);
    EXPECT_EQ(custom->fragmentSource(), "f");
    // Each uniform is stored as a count followed by its values: t is 1, 5 and pos is 2, 2, 3, its
    // x and y flattened.
    EXPECT_EQ(custom->uniformData(), (std::vector<double> { 1, 5, 2, 2, 3 })) << "the later change wrote its own update";
    // The right padding is the last argument of setFilterPadding.
    EXPECT_EQ(custom->padding().right, 4);
    // The second half of the blur keeps two values but has its x set to 0: a count of 2, then 0
    // and the blurY of 2. The two axes thus run as separate filters.
    EXPECT_EQ(lookupFilter(filters[1])->uniformData(), (std::vector<double> { 2, 0, 2 }));

    // setValuesToNativeBitmapData is given the display object, not the bitmap data, and its
    // numbers land in that node's frame: 32, the seventh, is the texture width, and the closing 1
    // is the rotated flag. setSourceToNativeBitmapData depends on its source: an image gives the
    // record kind 0 and the image's id, while another bitmap data is recorded as an alpha mask.
    eval("var bitmap = new D(1), mesh = new D(12), data = new ostrel_native.NativeBitmapData(), mask = new ostrel_native.NativeBitmapData();"
         "var image = new Image();"
         "bitmap.setTexture(data); bitmap.setBitmapFillMode('clip'); bitmap.setScale9Grid(1, 2, 3, 4);"
         "D.setValuesToNativeBitmapData(bitmap, [0, 0, 16, 8, 0, 0, 32, 16, 64, 64, 1]);"
         "D.setSourceToNativeBitmapData(data, image); D.setSourceToNativeBitmapData(mask, data);"
         "mesh.setBitmapDataToMesh(data); mesh.setDataToMesh([0, 0, 1, 0, 0, 1], [0, 1, 2], [0, 0, 1, 0, 0, 1]);"
         "ostrel_native.updateNativeRender();");
    auto* bitmap = node<BitmapNode>("bitmap.id");
    BitmapDataRecord* data = list().lookupBitmapData(id("data.id"));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(bitmap->bitmapData(), data);
    EXPECT_EQ(bitmap->fillMode(), 2);
    EXPECT_TRUE(bitmap->isNineSlice());
    EXPECT_EQ(bitmap->frame().textureWidth, 32);
    EXPECT_EQ(bitmap->frame().rotated, 1);
    EXPECT_EQ(data->kind(), 0);
    EXPECT_EQ(data->value(), id("image.$nrImageId"));
    EXPECT_EQ(list().lookupBitmapData(id("mask.id"))->alphaMaskId(), data->id());
    auto* mesh = node<MeshNode>("mesh.id");
    // One triangle: three indices, and six UV numbers for the u and v of its three corners.
    EXPECT_EQ(mesh->list(MeshNode::List::kIndices).size(), 3u);
    EXPECT_EQ(mesh->list(MeshNode::List::kUvs).size(), 6u);

    // Disposing also resets the script object's id to -1, so the object no longer refers to a
    // record.
    eval("D.disposeNativeBitmapData(data); ostrel_native.updateNativeRender();");
    EXPECT_EQ(eval("data.id"), "-1");
}

TEST_F(DisplayListWriterTest, TextAndGraphicsSettersReachTheirNode)
{
    eval("ostrel_native.initNativeRender(); var t = new D(7), g = new D(8), s = new D(9);"
         "t.setFontSize(22); t.setLineSpacing(3); t.setTextColor(0xFF0000); t.setTextFieldWidth(NaN); t.setTextFieldHeight(50);"
         "t.setFontFamily('Serif 字'); t.setTextAlign('center'); t.setVerticalAlign('bottom'); t.setBold(true); t.setItalic(true);"
         "t.setWordWrap(true); t.setMaxChars(9); t.setType('input'); t.setStrokeColor(0x00FF00); t.setStroke(2);"
         "t.setScrollV(2); t.setMultiline(true); t.setBorder(true); t.setBorderColor(0x0000FF); t.setBackground(true);"
         "t.setBackgroundColor(0x123456); t.setInputType('password'); t.setText('hello');"
         "t.setTextFlow([{ text: '中', style: { textColor: 0x00FF00, size: 12, bold: false, underline: true, fontFamily: 'Mono' } },"
         "  { text: 'b' }]);"
         "ostrel_native.updateNativeRender();");
    auto* text = node<TextNode>("t.id");
    // Text and stroke colours gain an opaque alpha byte at the low end, so 0xFF0000 becomes
    // 0xFF0000FF, while border and background colours arrive as they were given. Words become
    // numbers: 'center' is 2, 'bottom' is 1, 'input' is 1 and 'password' is 2.
    const struct {
        int index;
        int32_t value;
    } ints[] = {
        { TextNode::kLineSpacing, 3 }, { TextNode::kTextColor, static_cast<int32_t>(0xFF0000FF) }, { TextNode::kTextAlign, 2 },
        { TextNode::kVerticalAlign, 1 }, { TextNode::kBold, 1 }, { TextNode::kItalic, 1 }, { TextNode::kWordWrap, 1 },
        { TextNode::kMaxChars, 9 }, { TextNode::kType, 1 }, { TextNode::kStrokeColor, 0x00FF00FF }, { TextNode::kScrollV, 2 },
        { TextNode::kMultiline, 1 }, { TextNode::kBorder, 1 }, { TextNode::kBorderColor, 0x0000FF }, { TextNode::kBackground, 1 },
        { TextNode::kBackgroundColor, 0x123456 }, { TextNode::kInputType, 2 },
    };
    for (const auto& row : ints)
        EXPECT_EQ(text->intProperty(row.index), row.value) << "property " << row.index;
    EXPECT_EQ(text->floatProperty(TextNode::kFontSize), 22);
    EXPECT_EQ(text->floatProperty(TextNode::kFieldWidth), -1) << "NaN becomes unlimited";
    EXPECT_EQ(text->floatProperty(TextNode::kFieldHeight), 50);
    EXPECT_EQ(text->floatProperty(TextNode::kStroke), 2);
    // The non-ASCII character checks that strings cross the command buffer as UTF-8.
    EXPECT_EQ(text->fontFamily(), "Serif 字");
    ASSERT_EQ(text->runs().size(), 2u);
    EXPECT_EQ(text->runs()[0].text, "中");
    ASSERT_TRUE(text->runs()[0].format.has_value());
    EXPECT_EQ(text->runs()[0].format->size, 12);
    // The run says bold: false while the field is bold. The explicit 0 must win over the field's
    // 1, whereas italic, which the run leaves out, takes the field's value.
    EXPECT_EQ(text->runs()[0].format->bold, 0);
    EXPECT_EQ(text->runs()[0].format->italic, 1) << "italic left to the field";
    EXPECT_EQ(text->runs()[0].format->underline, 1);
    EXPECT_EQ(text->runs()[0].format->family, "Mono");
    // A run without a style carries no format at all, as opposed to a copy of the field's
    // settings.
    EXPECT_FALSE(text->runs()[1].format.has_value());

    // The node pointer is read again afterwards, so disposeTextData must leave the node itself
    // alive.
    eval("t.setIsTyping(true); D.disposeTextData(t); ostrel_native.updateNativeRender();");
    EXPECT_TRUE(text->isTyping());

    eval("[g, s].forEach(function (n) {"
         "  n.setLineStyle(2, 0x00FF00); n.setBeginFill(0xFF0000, 0.5); n.setMoveTo(0, 0); n.setLineTo(10, 0);"
         "  n.setCurveTo(1, 2, 3, 4); n.setCubicCurveTo(1, 2, 3, 4, 5, 6); n.setDrawRect(0, 0, 5, 5);"
         "  n.setDrawRoundRect(0, 0, 10, 10, 4); n.setDrawCircle(5, 5, 5); n.setDrawEllipse(0, 0, 4, 2);"
         "  n.setDrawArc(0, 0, 5, 0, 1, true); n.setEndFill();"
         "  n.setBeginGradientFill('radial', [0xFF0000, 0x0000FF], [1, 0.5], [0, 255], { a: 1, b: 0, c: 0, d: 1, tx: 2, ty: 3 });"
         "}); ostrel_native.updateNativeRender();");
    for (const char* name : { "g.id", "s.id" }) {
        GraphicsNode* graphics = list().findGraphics(id(name));
        ASSERT_NE(graphics, nullptr) << name;
        // The line style, the solid fill and the gradient fill each make one path. The gradient
        // counts although nothing is drawn after it begins.
        ASSERT_EQ(graphics->paths().size(), 3u) << name;
        EXPECT_EQ(graphics->paths()[0]->kind, GraphicsPath::kSolidFill) << "the fill goes before the stroke";
        // An alpha of 0.5 is 127.5 of 255 and is cut to 127, or 0x7F, in the low byte.
        EXPECT_EQ(static_cast<uint32_t>(graphics->paths()[0]->color), 0xFF00007Fu);
        EXPECT_EQ(graphics->paths()[1]->thickness, 2);
        EXPECT_EQ(static_cast<uint32_t>(graphics->paths()[1]->color), 0x00FF00FFu) << "alpha 1 by default";
        const GraphicsPath& gradient = *graphics->paths()[2];
        EXPECT_EQ(gradient.gradientType, 1);
        // Six matrix values plus a ratio and a colour for each of the two stops make ten words,
        // the alphas being merged into the colours. The matrix values are floats kept as their
        // bits in integer words, hence the bit_cast. The a of 1 arrives scaled to 819.2.
        ASSERT_EQ(gradient.gradientData.size(), 10u);
        EXPECT_EQ(std::bit_cast<float>(gradient.gradientData[0]), 819.2f);
        EXPECT_EQ(gradient.gradientData[9], 0x0000FF7Fu);
        // A radius of 5 around x = 0 reaches -5, and half the thickness of 2 takes off 1 more. No
        // other shape here reaches that far left.
        EXPECT_EQ(graphics->bounds().x, -6) << "the arc's left edge less the line's half width: " << name;
    }
    // Clearing drops the paths but keeps the graphics node, which is still found by its id.
    eval("g.setGraphicsClear(); ostrel_native.updateNativeRender();");
    EXPECT_TRUE(list().findGraphics(id("g.id"))->paths().empty());
}

TEST_F(DisplayListWriterTest, ParticleSystemsCompleteOnceAndMaySurviveTheirHandler)
{
    eval("ostrel_native.initNativeRender(); var done = 0, p = new D(10);"
         "p.oncomplete = function () { done += 1; };"
         "p.setBitmapDataToParticle(new ostrel_native.NativeBitmapData());"
         "p.setParticleConfig([10, 100, 3, 10]); p.setStartToParticle({ 2: 500 }); ostrel_native.updateNativeRender();"
         "for (var i = 0; i < 10; ++i) ostrel_native.nrUpdateCallbackList(100);");
    // The particle settings are flat index and value pairs, or an object keyed by index; index 10
    // is the life time. The system runs out within the ten updates of 100 ms, and the updates left
    // over must not call the handler again.
    EXPECT_EQ(eval("done"), "1");
    EXPECT_FALSE(node<ParticleSystemNode>("p.id")->isRunning());

    // A handler that deletes its own node and another running system.
    eval("var a = new D(10), b = new D(10), order = [];"
         "a.oncomplete = function () { order.push('a'); update(function (w) { w.int(140, a.id).int(140, b.id); }); };"
         "b.oncomplete = function () { order.push('b'); };"
         "a.setStartToParticle([10, 10, 3, 10, 2, 16]); b.setStartToParticle([10, 1000, 3, 10]);"
         "ostrel_native.updateNativeRender(); var aId = a.id, bId = b.id;"
         "for (var i = 0; i < 4; ++i) ostrel_native.nrUpdateCallbackList(16);");
    // b has a life time of 1000 and would still be running after four updates of 16 ms. It is
    // deleted from inside a's handler, so its own handler must never be called.
    EXPECT_EQ(eval("order.join()"), "a");
    EXPECT_EQ(lookupNode(id("aId")), nullptr);
    EXPECT_EQ(lookupNode(id("bId")), nullptr);
    // Both systems leave the callback list while that list is being run, one of them from within
    // its own update, and neither may remain in it.
    EXPECT_EQ(UpdateCallbackList::shared().size(), 0u);

    // A running system reconfigured to a life time of 0 leaves its update.
    eval("var c = new D(10); c.setStartToParticle([10, 1000, 3, 10]); ostrel_native.updateNativeRender();"
         "ostrel_native.nrUpdateCallbackList(50); c.setParticleConfig([10, 0]); c.setStopToParticle(false);"
         "c.setStartToParticle([10, 1000]); c.setParticleConfig([10, 0]); ostrel_native.updateNativeRender();"
         "ostrel_native.nrUpdateCallbackList(16);");
    // The 16 ms passed after the life time became 0 must not be added up, so the accumulator is
    // still 0.
    EXPECT_EQ(node<ParticleSystemNode>("c.id")->accumulator(), 0);
    eval("c.setStopToParticle(true); ostrel_native.updateNativeRender();");
    EXPECT_EQ(node<ParticleSystemNode>("c.id")->liveCount(), 0);
}

TEST_F(DisplayListWriterTest, TheFrameworkTickerOrTheFrameHookRunsTheUpdaters)
{
    // A framework with a clock and a ticker: its ticks carry the time.
    eval("var now = 1000, ticks = []; ostrel.getTimer = function () { return now; };"
         "ostrel.ticker = { $startTick: function (callback) { ticks.push(callback); } };"
         "ostrel_native.initNativeRender(); var p = new D(10);"
         "p.setStartToParticle([10, 1000, 3, 100]); ostrel_native.updateNativeRender(); ticks[0](1016);");
    // Initialising registers a single callback. The clock stood at 1000 and the tick passes 1016,
    // so the updaters get the difference of 16 ms.
    EXPECT_EQ(eval("ticks.length"), "1");
    // A life time of 1000 shared by the 100 at index 3 gives the 10 ms per particle.
    EXPECT_EQ(node<ParticleSystemNode>("p.id")->liveCount(), 2) << "16 ms at 10 ms per particle";
    // If the hook ran the updaters as well, the jump to 5000 would add thousands of milliseconds
    // and far more than two particles.
    eval("ostrel_native.onTick(5000);");
    EXPECT_EQ(node<ParticleSystemNode>("p.id")->liveCount(), 2) << "the frame hook leaves the updaters to the ticker";
}

TEST_F(DisplayListWriterTest, WithoutAFrameworkTheFrameHookRunsTheUpdaters)
{
    // With no ticker the first onTick only sets the starting time. The second is 16 ms later and
    // gives the same two particles as in the ticker test; counting from 0 would have given many
    // more. The animation frame callback runs once over two ticks, because a request covers a
    // single frame.
    eval("ostrel_native.initNativeRender(); var p = new D(10); var frames = 0;"
         "requestAnimationFrame(function () { frames += 1; });"
         "p.setStartToParticle([10, 1000, 3, 100]); ostrel_native.updateNativeRender();"
         "ostrel_native.onTick(2000); ostrel_native.onTick(2016);");
    EXPECT_EQ(node<ParticleSystemNode>("p.id")->liveCount(), 2);
    EXPECT_EQ(eval("frames"), "1") << "the animation frames still run";
}

TEST_F(DisplayListWriterTest, ACommandThatWouldNotFitFlushesTheBufferFirst)
{
    // The wrapper counts the sends and passes the buffer on. It works because the writer looks up
    // nrUpdate on ostrel_native when it flushes.
    eval("ostrel_native.initNativeRender(); var n = new D(0), sent = 0, send = ostrel_native.nrUpdate;"
         "ostrel_native.nrUpdate = function (buffer) { sent += 1; return send.call(ostrel_native, buffer); };"
         "for (var i = 1; i <= 300000; ++i) n.setX(i);");
    EXPECT_EQ(eval("sent"), "1") << "800,000 words hold 266,666 three-word commands";
    // The first send carries setX(1) to setX(266666), which is 799,998 words. The two words left
    // cannot hold the next command, so that one starts the refilled buffer. Creating n takes no
    // room in this count.
    EXPECT_EQ(node<DisplayNode>("n.id")->x(), 266666);
    // The first call sends the remaining 33,334 commands and the second finds nothing to send.
    eval("ostrel_native.updateNativeRender(); ostrel_native.updateNativeRender();");
    EXPECT_EQ(eval("sent"), "2") << "an empty buffer is not sent";
    EXPECT_EQ(node<DisplayNode>("n.id")->x(), 300000);
}

TEST_F(DisplayListWriterTest, CustomFontsMapFamiliesUntilShutdown)
{
    eval("ostrel_native.initNativeRender(); ostrel.registerFontMapping('Brush', '/fonts/brush.ttf');"
         "var t = new D(7); t.setFontFamily('Brush'); ostrel_native.updateNativeRender();");
    // The node receives the mapped path in place of the family name, so the mapping is applied on
    // the way from the setter.
    EXPECT_EQ(node<TextNode>("t.id")->fontFamily(), "/fonts/brush.ttf");
    EXPECT_TRUE(CustomFontMap::contains("Brush"));
    // The font map is static, so stopping the context has to empty it, or the mapping would still
    // be there for the next context. The node is read before this point, while the runtime is up.
    context->stop(NativeContext::OptionsOnStop::kKeep);
    EXPECT_FALSE(CustomFontMap::contains("Brush"));
}

// The measurer over a 2D context of its own, measuring with the canvas
// fonts.
TEST_F(DisplayListWriterTest, TheCanvasMeasurerMeasuresAndWrapsText)
{
    {
        CanvasTextMeasurer measurer;
        TextMeasurer::install(&measurer);
        eval("ostrel_native.initNativeRender(); var short = new D(7), long = new D(7), han = new D(7);"
             "[short, long, han].forEach(function (t) { t.setFontFamily('DejaVu Sans'); t.setFontSize(20); });"
             "short.setText('ab'); long.setText('abcdef');"
             "han.setWordWrap(true); han.setTextFieldWidth(100); han.setText('汉字的宽度由画布的字体测量得出');"
             "ostrel_native.updateNativeRender();");
        // Four more letters at size 20 must add more than 20 to the width.
        EXPECT_EQ(eval("ostrel_native.nrGetTextWidth(long.id) > ostrel_native.nrGetTextWidth(short.id) + 20"), "true");
        auto* han = node<TextNode>("han.id");
        const auto& lines = han->lines();
        // Fifteen characters of roughly 20 each need about 300, which at a width of 100 takes at
        // least three lines.
        EXPECT_GT(lines.size(), 2u);
        for (const TextLine& line : lines) {
            EXPECT_GT(line.width, 0);
            EXPECT_LE(line.width, 100);
            // characterCount counts UTF-8 bytes. Each of these characters takes three, so a
            // remainder would mean a line break inside a character.
            EXPECT_EQ(line.characterCount % 3, 0) << "lines end on character boundaries";
        }
        // install() was given the address of a local object, so the pointer has to be withdrawn
        // before the measurer leaves its scope.
        TextMeasurer::install(nullptr);
    }
    // The text texture goes with the runtime's GL contexts.
    clearFontCache();
}

} // namespace
} // namespace ostrel::test
