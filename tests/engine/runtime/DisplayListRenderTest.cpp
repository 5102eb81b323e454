/*
 * Renders small script-built scenes and compares the resulting pixels with exact values wherever
 * the result is predictable, or with loose bounds where it is not, as for blur and text. Some
 * tests also count opcodes of the last frame, because two ways of drawing can give equal pixels
 * and the point is which one was taken. A scene persists from one render to the next within a
 * test, so nodes of an earlier step are hidden, removed or reused before the following one. Pixels
 * and opcodes are those of the latest render.
 */
#include "engine/runtime/DisplayListRenderTestSupport.h"

#include <algorithm>

namespace ostrel::test {
namespace {

// The opcodes asked for here are 1 for a bitmap draw, 5 for opening an offscreen target, 6 for a
// scissor, 10 for a stencil push and 15 for showing a target.
int countOf(const std::vector<int32_t>& opcodes, int32_t opcode)
{
    return static_cast<int>(std::count(opcodes.begin(), opcodes.end(), opcode));
}

// Supplies two opaque 4 × 4 pictures. Their colours are written with red in the highest byte and
// alpha in the lowest, so 0x0000FFFF is blue.
class DisplayListPixelTest : public DisplayListRenderTest {
protected:
    void SetUp() override
    {
        DisplayListRenderTest::SetUp();
        makeImage("red", 4, 4, 0xFF0000FF);
        makeImage("blue", 4, 4, 0x0000FFFF);
        eval("var redData = dataOf(red), blueData = dataOf(blue);");
    }
};

TEST_F(DisplayListPixelTest, AScaledBitmapFillsExactlyItsRectangle)
{
    eval("var b = add(bitmap(redData, 40, 40)); b.setX(10); b.setY(10);");
    render();
    // The pair holds the red pixels inside the rectangle and those outside it: 40 × 40 = 1600 and
    // none.
    EXPECT_EQ(countColor(kRed, 10, 10, 50, 50), std::make_pair(1600, 0));
    EXPECT_EQ(pixel(9, 9), kClear);
}

TEST_F(DisplayListPixelTest, RepeatFillTilesTheTextureAtItsOwnSize)
{
    // Left half red, right half blue.
    std::vector<uint8_t> halves;
    // The index runs row by row, so i % 4 is the column and columns 0 and 1 are red.
    for (int i = 0; i < 16; ++i)
        halves.insert(halves.end(), { static_cast<uint8_t>(i % 4 < 2 ? 255 : 0), 0, static_cast<uint8_t>(i % 4 < 2 ? 0 : 255), 255 });
    makeImage("halves", 4, 4, halves);
    eval("var b = add(bitmap(dataOf(halves), 8, 4)); b.setBitmapFillMode('repeat');");
    render();
    std::string row;
    // Nine pixels are read from a node 8 wide, so the final dot also proves that the tiling stops
    // at the node's edge.
    for (int x = 0; x < 9; ++x)
        row += pixel(x, 1) == kRed ? 'r' : pixel(x, 1) == kBlue ? 'b' : '.';
    EXPECT_EQ(row, "rrbbrrbb.") << "two tiles per row";
}

TEST_F(DisplayListPixelTest, NineSliceKeepsItsCornersAndStretchesTheMiddle)
{
    // A green frame one texel wide around a red middle.
    std::vector<uint8_t> framed;
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            const bool edge = x == 0 || y == 0 || x == 3 || y == 3;
            framed.insert(framed.end(), { static_cast<uint8_t>(edge ? 0 : 255), static_cast<uint8_t>(edge ? 255 : 0), 0, 255 });
        }
    }
    makeImage("framed", 4, 4, framed);
    // The grid cuts the four texels into 1, 2 and 1, so at width 40 the columns are 1, 38 and 1.
    // Smoothing is off because blending would mix green and red along the cuts and break the exact
    // comparisons.
    eval("var b = add(bitmap(dataOf(framed), 40, 40)); b.setScale9Grid(1, 1, 2, 2); b.setSmoothing(false);");
    render();
    for (auto [x, y] : { std::pair { 0, 0 }, { 39, 0 }, { 0, 39 }, { 39, 39 }, { 20, 0 }, { 0, 20 } })
        EXPECT_EQ(pixel(x, y), kGreen) << x << "," << y;
    for (auto [x, y] : { std::pair { 10, 10 }, { 29, 29 }, { 20, 20 } })
        EXPECT_EQ(pixel(x, y), kRed) << x << "," << y;
    // Scaled as a whole, the frame would be ten pixels wide.
    EXPECT_NE(pixel(1, 1), kGreen);
}

// Half of 255 is 127.5, which is stored as 128. Red is multiplied by the alpha as well, so both
// channels carry the same value.
TEST_F(DisplayListPixelTest, HalfAlphaPremultipliesToOneHundredTwentyEight)
{
    eval("var b = add(bitmap(redData, 8, 8)); b.setAlpha(0.5);");
    render();
    EXPECT_EQ(pixel(4, 4), "128,0,0,128");
}

TEST_F(DisplayListPixelTest, AddBlendDrawsABitmapDirectlyAndAContainerThroughATarget)
{
    // Red covers x from 0 to 20 and blue from 10 to 30. At x = 15 the two add up to magenta, while
    // 5 and 25 show each colour alone.
    eval("add(bitmap(redData, 20, 20)); var b = add(bitmap(blueData, 20, 20)); b.setX(10); b.setBlendMode(1);");
    render();
    EXPECT_EQ(pixel(15, 5), "255,0,255,255");
    EXPECT_EQ(pixel(5, 5), kRed);
    EXPECT_EQ(pixel(25, 5), kBlue);
    EXPECT_EQ(countOf(lastRenderOpcodes(), 5), 0) << "a bitmap needs no offscreen target";

    // The stage's children are now the first bitmap, b, box and under, at 0 to 3. The swap puts
    // the red bitmap below the box, since the box can add its blue only to what is already drawn.
    eval("b.setBlendMode(0); var box = add(new D(0)); box.setY(30); box.setBlendMode(1);"
         "add(bitmap(blueData, 20, 20), box); var under = add(bitmap(redData, 20, 20)); under.setY(30); stage.swapChild(2, 3);");
    render();
    EXPECT_EQ(pixel(5, 35), "255,0,255,255");
    EXPECT_EQ(countOf(lastRenderOpcodes(), 5), 1) << "the container is drawn into one target first";
    EXPECT_EQ(countOf(lastRenderOpcodes(), 15), 1);
}

TEST_F(DisplayListPixelTest, ScrollRectsClipByScissorOrByStencil)
{
    // The four coordinates are the rectangle that must stay visible, with x1 and y1 exclusive. The
    // two counts say how the clip was made, which the pixels alone would not tell.
    struct Row {
        const char* name;
        const char* scene;
        int x0, y0, x1, y1;
        int scissors, stencilPushes;
    };
    // In the second row scrolling by 30 leaves 40 − 30 = 10 pixels of content in a window of 20,
    // so the visible square ends at 20. In the third, u and v from 0 to 20 give x from 30 to 50
    // and y from 10 to 30. In the last, the parent's window ends at 10 + 15 = 25 and cuts the
    // child's 20 short.
    const Row rows[] = {
        { "axis-aligned: scissor", "var b = add(bitmap(redData, 40, 40)); b.setX(10); b.setY(10); b.setScrollRect(0, 0, 20, 20);",
            10, 10, 30, 30, 1, 0 },
        { "scrolled content moves", "var b = add(bitmap(redData, 40, 40)); b.setX(10); b.setY(10); b.setScrollRect(30, 30, 20, 20);",
            10, 10, 20, 20, 1, 0 },
        // Turning by 90° maps the child's (u, v) to (60 − 10 − v, 10 + u).
        { "rotated parent: stencil",
            "var p = add(new D(0)); p.setX(60); p.setRotation(90); var b = add(bitmap(redData, 40, 40), p);"
            "b.setX(10); b.setY(10); b.setScrollRect(0, 0, 20, 20);",
            30, 10, 50, 30, 0, 1 },
        { "nested: scissor outside, stencil inside, intersected",
            "var p = add(new D(0)); p.setX(10); p.setY(10); p.setScrollRect(0, 0, 15, 15);"
            "var b = add(bitmap(redData, 40, 40), p); b.setScrollRect(0, 0, 20, 20);",
            10, 10, 25, 25, 1, 1 },
    };
    for (const Row& row : rows) {
        // Each row builds in a container of its own, taken off afterwards.
        eval("var scene = new D(0); add(scene); var add0 = add; add = function (n, p) { return add0(n, p || scene); };");
        eval(row.scene);
        render();
        const int area = (row.x1 - row.x0) * (row.y1 - row.y0);
        EXPECT_EQ(countColor(kRed, row.x0, row.y0, row.x1, row.y1), std::make_pair(area, 0)) << row.name;
        const std::vector<int32_t> opcodes = lastRenderOpcodes();
        EXPECT_EQ(countOf(opcodes, 6), row.scissors) << row.name;
        EXPECT_EQ(countOf(opcodes, 10), row.stencilPushes) << row.name;
        // The wrapper looks add0 up each time it is called. If add were not put back, the next row
        // would store the wrapper itself in add0 and it would call itself without end.
        eval("add = add0; stage.removeChild(scene);");
    }
}

TEST_F(DisplayListPixelTest, ADisplayObjectMaskKeepsOnlyWhereTheMaskIsOpaque)
{
    // The mask lies wholly inside the bitmap, so what remains is its own 10 × 10 rectangle. It is
    // blue so that drawing it by mistake would be told apart from the masked red.
    eval("var b = add(bitmap(redData, 40, 40)); b.setX(10); b.setY(10);"
         "var m = add(bitmap(blueData, 10, 10)); m.setX(20); m.setY(25); b.setMask(m);");
    render();
    EXPECT_EQ(countColor(kRed, 20, 25, 30, 35), std::make_pair(100, 0));
    EXPECT_EQ(countColor(kBlue, 0, 0, 64, 64).first, 0) << "a mask is not drawn itself";
}

TEST_F(DisplayListPixelTest, CacheAsBitmapRedrawsOnlyWhenDirty)
{
    eval("var box = add(new D(0)); box.setX(5); box.setY(5); var b = add(bitmap(redData, 10, 10), box);"
         "box.setCacheAsBitmap(true);");
    render();
    EXPECT_EQ(countColor(kRed, 5, 5, 15, 15), std::make_pair(100, 0));
    // Looks at the latest frame's list, so it has to be called after each render and before the
    // next.
    const auto drawsOfTheChild = [] { return countOf(lastRenderOpcodes(), 1); };
    EXPECT_EQ(drawsOfTheChild(), 1) << "drawn once into the cache";
    render();
    EXPECT_EQ(countColor(kRed, 5, 5, 15, 15), std::make_pair(100, 0));
    EXPECT_EQ(drawsOfTheChild(), 0) << "a clean cache is only shown";
    EXPECT_EQ(countOf(lastRenderOpcodes(), 15), 1);
    // The box itself is not touched; the change must reach its cache from the child. The square
    // then starts at 5 + 2 = 7.
    eval("b.setX(2);");
    render();
    EXPECT_EQ(drawsOfTheChild(), 1) << "a changed child redraws the cache";
    EXPECT_EQ(countColor(kRed, 7, 5, 17, 15), std::make_pair(100, 0));
}

TEST_F(DisplayListPixelTest, ColourTransformBlurAndGlowFiltersChangeThePixels)
{
    // Taken in rows of four, the matrix gives green the input's red and keeps alpha, with zero
    // rows for red and blue. The 0.5 added to blue becomes 128.
    eval("var ct = { type: 'colorTransform', uniforms: { matrix: [0,0,0,0, 1,0,0,0, 0,0,0,0, 0,0,0,1], colorAdd: { x: 0, y: 0, z: 0.5, w: 0 } } };"
         "D.createFilter(ct); D.setDataToFilter(ct);"
         "var a = add(bitmap(redData, 10, 10)); a.setFilters([ct]);");
    render();
    EXPECT_EQ(pixel(5, 5), "0,255,128,255") << "red moved to green, blue added";

    // The first bitmap loses its filter and is hidden, and the next one stands elsewhere. The
    // padding of 6 gives a blur of 4 room outside the bitmap's own rectangle.
    eval("a.setFilters([]); a.setVisible(false);"
         "var blur = { type: 'blur', blurX: 4, blurY: 4 }; D.createFilter(blur); D.setDataToFilter(blur);"
         "D.setFilterPadding(blur, 6, 6, 6, 6);"
         "var b = add(bitmap(redData, 10, 10)); b.setX(20); b.setY(20); b.setFilters([blur]);");
    render();
    // Takes the text after the last comma of a pixel, which is its alpha.
    const auto alphaAt = [&](int x, int y) { return std::stoi(pixel(x, y).substr(pixel(x, y).rfind(',') + 1)); };
    EXPECT_GT(alphaAt(19, 25), 0) << "blur spreads past the edge";
    EXPECT_LT(alphaAt(19, 25), 255);
    EXPECT_LT(alphaAt(20, 25), 255) << "and softens the edge itself";
    EXPECT_EQ(pixel(25, 25), kRed) << "the middle stays";

    eval("b.setVisible(false);"
         "var glow = { type: 'glow', uniforms: { dist: 0, angle: 0, color: { x: 0, y: 1, z: 0, w: 1 }, alpha: 1,"
         " blurX: 6, blurY: 6, strength: 2, inner: 0, knockout: 1, hideObject: 0 } };"
         "D.createFilter(glow); D.setDataToFilter(glow); D.setFilterPadding(glow, 8, 8, 8, 8);"
         "var g = add(bitmap(redData, 10, 10)); g.setX(40); g.setY(20); g.setFilters([glow]);");
    render();
    EXPECT_EQ(pixel(45, 25), kRed) << "the object shows through an outer glow";
    const std::string outside = pixel(38, 25);
    EXPECT_NE(outside, kClear) << "the glow shows outside";
    // Red is the first number, so the text must begin with a 0 of its own; the comma keeps values
    // such as "05" or longer ones from matching.
    EXPECT_EQ(outside.substr(0, 2), "0,") << "in the glow's colour: " << outside;
}

TEST_F(DisplayListPixelTest, ACustomFilterRunsItsShaderAndWarnsForEachMissingUniformPerDraw)
{
    // The shader adds the uniform missing to its output, but the filter gives no value for it. GL
    // starts uniforms at 0, so the colour is still paint times the bitmap's alpha, and the gap
    // shows in the log alone.
    eval("var custom = { type: 'custom', vertexSrc: "
         "'attribute vec2 aVertexPosition; attribute vec2 aTextureCoord; attribute vec4 aColor; uniform vec2 projectionVector;"
         " varying vec2 vTextureCoord; void main() { gl_Position = vec4(aVertexPosition / projectionVector + vec2(-1.0, 1.0), 0.0, 1.0);"
         " vTextureCoord = aTextureCoord; }',"
         " fragmentSrc: 'precision mediump float; varying vec2 vTextureCoord; uniform sampler2D uSampler; uniform vec4 paint;"
         " uniform float missing; void main() { gl_FragColor = paint * texture2D(uSampler, vTextureCoord).a + vec4(missing); }',"
         " uniforms: { paint: { x: 0, y: 0, z: 1, w: 1 } } };"
         "D.createFilter(custom); D.setDataToFilter(custom);"
         "var c = add(bitmap(redData, 10, 10)); c.setFilters([custom]);");
    log.clear();
    render();
    EXPECT_EQ(pixel(5, 5), kBlue);
    // Counts lines instead of asking whether one exists, because the log is not cleared between
    // the two frames and the total must go from 1 to 2.
    const auto warnings = [&] {
        const auto lines = log.lines();
        return std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.find("WARNING:filter custom: uniform not defined: missing") != std::string::npos;
        });
    };
    EXPECT_EQ(warnings(), 1);
    render();
    EXPECT_EQ(warnings(), 2) << "once per draw";
    // Changing a uniform afterwards reaches the next draw.
    eval("custom.uniforms.paint = { x: 0, y: 1, z: 0, w: 1 };");
    render();
    EXPECT_EQ(pixel(5, 5), kGreen);
    // A slot with fewer values than the vec4 needs is not uploaded: the
    // uniform counts as missing.
    eval("var short = { type: 'custom', vertexSrc: custom.vertexSrc, fragmentSrc: custom.fragmentSrc,"
         " uniforms: { paint: 1, missing: 0 } }; D.createFilter(short); D.setDataToFilter(short); c.setFilters([short]);");
    // The earlier frames warned about missing, so the log has to be emptied before its absence can
    // be checked. This filter does supply that value.
    log.clear();
    render();
    EXPECT_TRUE(log.contains("WARNING:filter custom: uniform not defined: paint"));
    EXPECT_FALSE(log.contains("uniform not defined: missing"));
}

TEST_F(DisplayListPixelTest, ARenderBufferShowsUprightAsABitmap)
{
    // Top half red, bottom half blue.
    std::vector<uint8_t> split;
    for (int i = 0; i < 16; ++i)
        split.insert(split.end(), { static_cast<uint8_t>(i < 8 ? 255 : 0), 0, static_cast<uint8_t>(i < 8 ? 0 : 255), 255 });
    makeImage("split", 4, 4, split);
    // The source is not on the stage, so its commands are sent before it is drawn by id into the
    // buffer. The screen is made the target again before the buffer is used as a picture, so the
    // frame does not draw into what it reads.
    eval("var source = bitmap(dataOf(split), 16, 16); var rb = new N.NativeRenderBuffer();"
         "N.updateNativeRender(); N.nrActiveBuffer(rb.nativeId, 16, 16); N.nrRenderDisplayObject(source.id, 1, true, 0, 0);"
         "N.nrActiveBuffer(0, 64, 64);"
         "var rbData = new N.NativeBitmapData(); D.setSourceToNativeBitmapData(rbData, { $nrRenderTextureId: rb.nativeId });"
         "var shown = add(new D(1)); shown.setTexture(rbData); frameOf(shown, 16, 16); shown.setX(8); shown.setY(8);");
    render();
    EXPECT_EQ(pixel(10, 10), kRed);
    // The bitmap starts at y = 8, so 10 and 21 are its rows 2 and 13 of 16, on either side of the
    // colour edge. An upside-down buffer would swap the two colours.
    EXPECT_EQ(pixel(10, 21), kBlue);
    // The rows next to the colour edge blend; the six above it are red.
    EXPECT_EQ(countColor(kRed, 8, 8, 24, 14), std::make_pair(96, 0));
}

// One ETC1 block per picture: a solid colour of 4-bit channels (table 0,
// modifier +2 on every pixel). The mask's red channel is its alpha.
TEST_F(DisplayListPixelTest, CompressedDataDrawsWithItsAlphaMask)
{
    // Each colour byte repeats its 4-bit value: 15 gives 255 and 8 gives 0x88 = 136. The modifier
    // adds 2 to each channel, so 255 stays at its limit and 0 becomes 2.
    eval("function etc1(r, g, b) { return new Uint8Array([r << 4 | r, g << 4 | g, b << 4 | b, 0, 0, 0, 0, 0]); }"
         "var colour = new N.NativeBitmapData(), mask = new N.NativeBitmapData();"
         "D.setSourceToNativeBitmapData(colour, { data: etc1(15, 0, 0), width: 4, height: 4, internalFormat: 0x8D64 });"
         "var plain = add(bitmap(colour, 8, 8));");
    render();
    EXPECT_EQ(pixel(4, 4), "255,2,2,255");

    // The second call on masked passes another bitmap data object instead of pixels, which
    // attaches it as the alpha mask. The small channels follow the alpha too: 2 × 138 / 255 is
    // about 1.
    eval("D.setSourceToNativeBitmapData(mask, { data: etc1(8, 0, 0), width: 4, height: 4, internalFormat: 0x8D64 });"
         "var masked = new N.NativeBitmapData();"
         "D.setSourceToNativeBitmapData(masked, { data: etc1(15, 0, 0), width: 4, height: 4, internalFormat: 0x8D64 });"
         "D.setSourceToNativeBitmapData(masked, mask); var b = add(bitmap(masked, 8, 8)); b.setX(20);");
    render();
    // Alpha 138 (0x88 + 2) and red premultiplied by it.
    EXPECT_EQ(pixel(24, 4), "138,1,1,138");
}

TEST_F(DisplayListPixelTest, TextGradientGraphicsAndParticlesDraw)
{
    eval("var t = add(new D(7)); t.setFontSize(20); t.setTextColor(0xFFFFFF); t.setText('Hi 中文'); t.setTextFieldWidth(60);");
    render();
    int lit = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 64; ++x)
            lit += pixel(x, y) != kClear;
    // The bound is loose because the number of lit pixels depends on the glyph shapes.
    EXPECT_GT(lit, 40) << "the text shows";
    EXPECT_FALSE(log.contains("draw text id error"));

    // The matrix maps 819.2 gradient units to 20 pixels about x = 20, so the ramp runs from 0 to
    // 40, exactly the width of the rectangle.
    eval("t.setVisible(false); var g = add(new D(8));"
         "g.setBeginGradientFill('linear', [0xFF0000, 0x0000FF], [1, 1], [0, 255], { a: 20 / 819.2, b: 0, c: 0, d: 20 / 819.2, tx: 20, ty: 0 });"
         "g.setDrawRect(0, 0, 40, 20); g.setEndFill();");
    render();
    // A copy is needed because the next render replaces m_pixels.
    const std::vector<uint8_t> first = m_pixels;
    EXPECT_NE(pixel(2, 10), pixel(37, 10)) << "the gradient varies along x";
    // stoi stops at the first comma, so this reads the red channel near the red end.
    EXPECT_GT(std::stoi(pixel(2, 10)), 200) << pixel(2, 10);
    eval("D.disposeGraphicData(g);");
    render();
    EXPECT_EQ(m_pixels, first) << "drawn again, the same pixels";

    eval("g.setVisible(false); var p = add(new D(10)); p.setBitmapDataToParticle(redData); frameOf(p, 4, 4);"
         "p.setStartToParticle([0, 32, 1, 32, 2, -1, 3, 10, 10, 100000, 14, 8, 16, 8, 26, 1, 28, 1, 35, 1]);");
    render();
    // The square is centred on (32, 32): 32 − 4 = 28 to 32 + 4 = 36, which is 64 pixels with no
    // red elsewhere.
    EXPECT_EQ(countColor(kRed, 28, 28, 36, 36), std::make_pair(64, 0)) << "one particle of 8 × 8 about the emitter";
}

} // namespace
} // namespace ostrel::test
