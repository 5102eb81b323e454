/*
 * Exercises the script-facing render functions of N and the frame machinery behind them: upload
 * segments, early runs of a full list, meshes, render buffers, pixel read-back and start-up order.
 * Scripts build the scene, a render call turns it into a command list and pixels, and the tests
 * then look at the pixels, the raw words of the last list, the log or the buffer records. The list
 * and the pixels belong to the most recent frame, so they are read before the next one is drawn.
 * Several tests change native state directly between two frames to reach cases the script calls
 * alone do not produce.
 */
#include "engine/runtime/DisplayListRenderTestSupport.h"

#include "engine/render/displaylist/GraphicsNode.h"
#include "engine/render/displaylist/GraphicsPath.h"
#include "engine/render/displaylist/NodeTables.h"
#include "engine/render/displaylist/RenderBufferRecord.h"
#include "engine/render/displaylist/RenderCommandList.h"
#include "engine/render/gl/GLCallSpy.h"
#include "engine/render/webgl/WebGLRenderingContext.h"
#include "engine/base/Log.h"
#include "os/gl/PngCodec.h"

#include <bit>

namespace ostrel::test {
namespace {

// Adds one opaque red 4 × 4 picture, reachable from scripts as redData, so that red pixels can be
// counted to tell where something was drawn.
class DisplayListRenderFunctionsTest : public DisplayListRenderTest {
protected:
    void SetUp() override
    {
        DisplayListRenderTest::SetUp();
        makeImage("red", 4, 4, 0xFF0000FF);
        eval("var redData = dataOf(red);");
    }

    const RenderCommandList& commands() const { return OpenGLRenderer::current()->commands(); }

    // The words of the last list, from word 1 on.
    std::vector<uint32_t> lastWords() const
    {
        // The end comes from wordCount() and not from the size of the storage, so words beyond the
        // current list are left out. The list must hold at least one word, because the range
        // starts at index 1.
        const auto& words = commands().words();
        return { words.begin() + 1, words.begin() + commands().wordCount() };
    }

    // A batch node of `count` quads of the red picture, each 1 × 1 at the
    // origin, and a last one 4 × 4 at (at, at).
    void addBatch(int count, int at)
    {
        // Each quad is ten numbers: source rectangle, target rectangle, bitmap size. The loop
        // makes count − 1 of them and the last is appended apart, so a count of 1 gives just the
        // quad at (at, at). Its separate position shows whether the end of the batch was drawn.
        eval("var quads = []; for (var i = 0; i < " + std::to_string(count - 1)
            + "; ++i) quads.push(0, 0, 4, 4, 0, 0, 1, 1, 4, 4);"
              "quads.push(0, 0, 4, 4, "
            + std::to_string(at) + ", " + std::to_string(at)
            + ", 4, 4, 4, 4); var batch = add(new D(11)); batch.setDataToBitmapNode(redData, quads);");
    }
};

TEST_F(DisplayListRenderFunctionsTest, The4097thQuadOpensASegmentAndStillDraws)
{
    addBatch(4097, 30);
    render();
    const std::vector<uint32_t> words = lastWords();
    // This counts every word equal to 14, parameters included, so the scene is kept to a single
    // batch.
    EXPECT_EQ(std::count(words.begin(), words.end(), 14u), 2) << "two upload segments";
    // Just the count inside the rectangle is checked: the 4096 stacked quads also paint red, at
    // the origin, which would spoil a demand for none outside.
    EXPECT_EQ(countColor(kRed, 30, 30, 34, 34).first, 16);
    EXPECT_EQ(pixel(0, 0), kRed);
}

TEST_F(DisplayListRenderFunctionsTest, AFrameFullerThanTheArraysRunsAndGoesOnInANewList)
{
    addBatch(16400, 40);
    render();
    EXPECT_EQ(countColor(kRed, 40, 40, 44, 44).first, 16) << "the quads after the early run";
    EXPECT_EQ(pixel(0, 0), kRed) << "the quads before it";
    // The last list holds only what came after 16,382 quads.
    const std::vector<uint32_t> words = lastWords();
    // Guards the fixed indices below. 16,400 − 16,382 leaves 18 quads, and at two triangles each
    // the batch's count word is 36.
    ASSERT_GE(words.size(), 12u);
    EXPECT_EQ(words[8], 1u) << "a batch";
    EXPECT_EQ(words[10], 36u) << "18 quads";
}

TEST_F(DisplayListRenderFunctionsTest, AMeshFrameUploadsItsIndicesAndTheNextFrameRestoresTheQuads)
{
    // The 4 × 4 frame stretched to 20 × 20 scales the vertices by 5, giving the triangle (0, 0),
    // (20, 0), (20, 20). Pixel (18, 2) lies inside it and (2, 18) on the empty side of the
    // diagonal.
    eval("var mesh = add(new D(12)); mesh.setBitmapDataToMesh(redData); frameOf(mesh, 4, 4);"
         "mesh.setDataToMesh([0, 0, 4, 0, 4, 4], [0, 1, 2], [0, 0, 1, 0, 1, 1]); mesh.setWidth(20); mesh.setHeight(20);");
    render();
    EXPECT_EQ(pixel(18, 2), kRed) << "the upper-right triangle";
    EXPECT_EQ(pixel(2, 18), "0,0,0,0");
    const std::vector<uint32_t> meshWords = lastWords();
    EXPECT_EQ(meshWords[0], 25u);
    EXPECT_EQ(meshWords[1], 1u) << "the list uploads its own indices";

    // Back to quads only: the fixed quad indices must be in place again.
    eval("mesh.setVisible(false); var b = add(bitmap(redData, 10, 10)); b.setX(30); b.setY(30);");
    render();
    // The same word that was 1 for the mesh frame is 0 here: this list brings no indices of its
    // own. The full 10 × 10 square below would come out wrong if the mesh's indices were still
    // bound.
    EXPECT_EQ(lastWords()[1], 0u);
    EXPECT_EQ(countColor(kRed, 30, 30, 40, 40), std::make_pair(100, 0));
}

TEST_F(DisplayListRenderFunctionsTest, AMeshWhoseListsDisagreeIsSkippedWithAnError)
{
    // Three vertices allow the indices 0 to 2, so 7 is out of range; in the other row two uv pairs
    // face three positions.
    const struct {
        const char* name;
        const char* lists;
    } rows[] = {
        { "index past the vertices", "[0, 0, 4, 0, 4, 4], [0, 1, 7], [0, 0, 1, 0, 1, 1]" },
        { "fewer uv pairs than positions", "[0, 0, 4, 0, 4, 4], [0, 1, 2], [0, 0, 1, 0]" },
    };
    for (const auto& row : rows) {
        // Cleared for each row, so the error of the first row cannot satisfy the check of the
        // second.
        log.clear();
        eval(std::string("var m = add(new D(12)); m.setBitmapDataToMesh(redData); frameOf(m, 4, 4); m.setDataToMesh(") + row.lists
            + "); var after = add(bitmap(redData, 4, 4)); after.setX(50);");
        render();
        EXPECT_TRUE(log.contains("ERROR:mesh skipped")) << row.name;
        EXPECT_EQ(pixel(51, 1), kRed) << row.name << ": later draws stay in place";
        // Both nodes are hidden before the next row. Otherwise the first row's bitmap at x = 50
        // would already colour pixel (51, 1) and hide a lost draw.
        eval("m.setVisible(false); after.setVisible(false);");
    }
}

// A path command code the replay does not know ends that path: what came
// before it is still filled, nothing after it is read as points.
TEST_F(DisplayListRenderFunctionsTest, AnUnknownPathCommandEndsThePathWithAnError)
{
    // The explicit update hands the drawing calls to the native node, whose path must exist before
    // the test can append to it.
    eval("var g = add(new D(8)); g.setBeginFill(0xFF0000, 1); g.setDrawRect(0, 0, 20, 20); g.setEndFill(); N.updateNativeRender();");
    auto* graphics = static_cast<GraphicsNode*>(lookupNode(std::stoi(eval("g.id"))));
    ASSERT_NE(graphics, nullptr);
    ASSERT_FALSE(graphics->paths().empty());
    // Code 9, then a line far off that must not be drawn.
    graphics->paths().front()->commands.insert(graphics->paths().front()->commands.end(), { 9, 2, 60, 60 });
    render();
    EXPECT_TRUE(log.contains("ERROR:updatePath graphic PathCommand error"));
    // 20 × 20 gives 400 red pixels, and the 0 outside shows that nothing was drawn towards (60,
    // 60).
    EXPECT_EQ(countColor(kRed, 0, 0, 20, 20), std::make_pair(400, 0));
}

TEST_F(DisplayListRenderFunctionsTest, AFrameQueriesNoStateTheRendererSet)
{
    eval("var b = add(bitmap(redData, 10, 10)); b.setScrollRect(0, 0, 5, 5); var c = add(bitmap(redData, 10, 10));"
         "c.setX(20); c.setBlendMode(1); var t = add(new D(7)); t.setText('ok'); t.setY(30);");
    render();
    // The spy starts after one complete frame, so it records what a repeated frame does and not
    // the work of the first. The scene mixes a scroll rect, a blend mode and text, which each
    // change GL state.
    GLCallSpy spy;
    render();
    EXPECT_TRUE(spy.queries().empty()) << spy.describe();
    EXPECT_EQ(spy.finishCount(), 0);
}

TEST_F(DisplayListRenderFunctionsTest, RenderWithoutAStageLogsAndStillFlushes)
{
    // The script stage lets go of its node before the native root is cleared, so neither side
    // still names something to draw.
    eval("stage.nrNode = null; N.updateNativeRender();");
    DisplayList::current()->setRoot(nullptr);
    // A render buffer queued for release goes at the end of the frame.
    eval("var rb = new N.NativeRenderBuffer(); var rbId = rb.nativeId;");
    const int id = std::stoi(eval("rbId"));
    ASSERT_NE(RenderBufferRecord::lookup(id), nullptr);
    // Marking the record and queuing its id are two separate steps. The record is still found by
    // lookup until the frame runs, and once it is gone the script object reports -1.
    RenderBufferRecord::lookup(id)->markReleased();
    DisplayList::current()->queueRenderBufferRelease(id);
    eval("N.nrRender()");
    EXPECT_TRUE(log.contains("ERROR:customRender render root is nullptr"));
    EXPECT_EQ(RenderBufferRecord::lookup(id), nullptr);
    EXPECT_EQ(eval("rb.nativeId"), "-1");
}

TEST_F(DisplayListRenderFunctionsTest, RenderDisplayObjectScalesAndOffsetsTheNode)
{
    // Drawn with {2, 0, 0, 2, −10, −10}: the 4 × 4 bitmap at (10, 10) lands
    // on [10, 18)².
    eval("var b = bitmap(redData, 4, 4); b.setX(10); b.setY(10); var box = new D(0); box.addChildAt(b, 0);"
         "N.updateNativeRender(); N.nrRenderDisplayObject(box.id, 2, true, 5, 5);");
    readScreen();
    EXPECT_EQ(countColor(kRed, 10, 10, 18, 18), std::make_pair(64, 0));
    // With an offset alone the bitmap keeps its size: x runs from 10 + 30 = 40 to 44. The 0
    // outside also shows that the earlier scaled drawing is gone from the screen.
    eval("N.nrRenderDisplayObject2(box.id, 30, 0);");
    readScreen();
    EXPECT_EQ(countColor(kRed, 40, 10, 44, 14), std::make_pair(16, 0));
}

TEST_F(DisplayListRenderFunctionsTest, ADroppedActiveBufferFallsBackToTheScreen)
{
    eval("var rb = new N.NativeRenderBuffer(); N.nrActiveBuffer(rb.nativeId, 16, 16); var b = add(bitmap(redData, 8, 8));");
    const int id = std::stoi(eval("rb.nativeId"));
    EXPECT_EQ(OpenGLRenderer::current()->rootBufferId(), id);
    render();
    EXPECT_EQ(pixel(2, 2), "0,0,0,0") << "drawn into the buffer, not the screen";

    // What finalizing the script object and the next flush do.
    RenderBufferRecord::lookup(id)->markReleased();
    DisplayList::current()->queueRenderBufferRelease(id);
    DisplayList::current()->flushPendingReleases();
    ASSERT_EQ(RenderBufferRecord::lookup(id), nullptr);
    // The scene is unchanged and no new target is chosen, so the 64 red pixels on the screen come
    // from the fallback alone.
    render();
    EXPECT_EQ(countColor(kRed, 0, 0, 8, 8), std::make_pair(64, 0));
}

// Text and graphics are rasterised by the private 2D context while the
// tree is walked; the frame still goes to the target nrActiveBuffer chose.
TEST_F(DisplayListRenderFunctionsTest, RasterisingDuringTheWalkKeepsTheActiveBuffer)
{
    eval("var rb = new N.NativeRenderBuffer(); N.nrActiveBuffer(rb.nativeId, 64, 64);"
         "var b = add(bitmap(redData, 8, 8)); var g = add(new D(8)); g.setBeginFill(0x00FF00, 1); g.setDrawRect(20, 0, 8, 8);"
         "g.setEndFill(); var t = add(new D(7)); t.setText('x'); t.setY(30);");
    // Reads the bound target: the render buffer, then the screen.
    render();
    // Counting over the whole 64 × 64 area makes the result independent of which way up the buffer
    // is read; each shape is 8 × 8, hence 64.
    EXPECT_EQ(countColor(kRed, 0, 0, 64, 64).first, 64) << "the bitmap went to the buffer";
    EXPECT_EQ(countColor("0,255,0,255", 0, 0, 64, 64).first, 64) << "the graphics too";
    eval("N.nrActiveBuffer(0, 64, 64);");
    readScreen();
    EXPECT_EQ(countColor(kRed, 0, 0, 64, 64).first, 0) << "nothing on the screen";
    EXPECT_EQ(countColor("0,255,0,255", 0, 0, 64, 64).first, 0);
}

TEST_F(DisplayListRenderFunctionsTest, AHugeActiveBufferIsClampedWithTheResizeWarning)
{
    eval("var rb = new N.NativeRenderBuffer(); N.nrActiveBuffer(rb.nativeId, 20000, 20000);");
    RenderBufferRecord* record = RenderBufferRecord::lookup(std::stoi(eval("rb.nativeId")));
    ASSERT_NE(record, nullptr);
    // The limit is asked of the context because it differs between GL drivers. The test needs it
    // to be below 20,000, or there would be nothing to clamp.
    const int limit = OpenGLRenderer::current()->webGL()->maxTextureSize();
    EXPECT_EQ(record->width(), limit);
    EXPECT_EQ(record->height(), limit);
    EXPECT_TRUE(log.contains("CanvasResize(20000, 20000) exceeds the limitted size"));

    // Sides that are not sizes become 3.
    eval("N.nrActiveBuffer(rb.nativeId, -5, 0);");
    EXPECT_EQ(record->width(), 3);
    EXPECT_EQ(record->height(), 3);
}

TEST_F(DisplayListRenderFunctionsTest, GetPixelsFillsOnlyAnArrayThatHoldsTheRectangle)
{
    // The second bitmap sits at x = 1 with half alpha, so the two pixels of the row differ and a
    // swapped order would be noticed.
    eval("var b = add(bitmap(redData, 1, 1)); var c = add(bitmap(redData, 1, 1)); c.setX(1); c.setAlpha(0.5); frame();");
    EXPECT_EQ(eval("var short = new Uint8Array(15).fill(7); N.nrGetPixels(0, 62, 2, 2, short); short.join()"),
        "7,7,7,7,7,7,7,7,7,7,7,7,7,7,7");
    // A 2 × 2 rectangle of RGBA needs 16 bytes, one more than the array above had. Rows 62 and 63
    // counted from the bottom of the 64-high screen are the top two; row 62 comes first, so bytes
    // 8 to 15 hold the row with the bitmaps.
    const std::string url = eval("var p = new Uint8Array(16); N.nrGetPixels(0, 62, 2, 2, p); N.toDataUrl(p, 2, 2)");
    const std::string prefix = "data:image/png;base64,";
    ASSERT_EQ(url.rfind(prefix, 0), 0u);
    const std::vector<uint8_t> png = base64Decode(std::string_view(url).substr(prefix.size()));
    const std::optional<gl::RgbaImage> image = gl::decodePng(png.data(), png.size());
    ASSERT_TRUE(image);
    ASSERT_EQ(image->pixels.size(), 16u);
    const std::vector<uint8_t> read = [&] {
        std::vector<uint8_t> bytes;
        for (const std::string& part : { eval("p.join()") }) {
            size_t start = 0;
            while (start <= part.size()) {
                // After the last number find returns npos, which min turns into the string's
                // length; start then passes the end and the loop stops.
                const size_t end = std::min(part.find(',', start), part.size());
                bytes.push_back(static_cast<uint8_t>(std::stoi(part.substr(start, end - start))));
                start = end + 1;
            }
        }
        return bytes;
    }();
    // The PNG must decode to the very bytes of p: toDataUrl neither flips the rows nor divides the
    // colours by alpha.
    EXPECT_EQ(image->pixels, read);
    // Row 63 of GL is the top design row: red, then the half-alpha red.
    EXPECT_EQ(eval("Array.prototype.slice.call(p, 8, 16).join()"), "255,0,0,255,128,0,0,128");
}

TEST_F(DisplayListRenderFunctionsTest, BeforeInitTheDrawingFunctionsWarnAndAnEarlyResizeWaits)
{
    // The fixture's runtime started the renderer; shut it (its render
    // buffers go with it) and start again.
    eval("var kept = new N.NativeRenderBuffer();");
    // Shows that the buffer had a real id first, so the -1 after the shutdown is a change and not
    // its starting value.
    EXPECT_NE(eval("kept.nativeId"), "-1");
    nrShutdown();
    EXPECT_EQ(eval("kept.nativeId"), "-1");
    ASSERT_EQ(OpenGLRenderer::current(), nullptr);
    log.clear();
    eval("var p = new Uint8Array(4).fill(9); N.nrRender(); N.nrRenderDisplayObject(1, 1, false, 0, 0);"
         "N.nrRenderDisplayObject2(1, 0, 0); N.nrGetPixels(0, 0, 1, 1, p); N.nrActiveBuffer(0, 4, 4);");
    for (const char* name : { "nrRender", "nrRenderDisplayObject", "nrRenderDisplayObject2", "nrGetPixels", "nrActiveBuffer" })
        EXPECT_TRUE(log.contains(std::string("WARNING:") + name + " before nrInit")) << name;
    // The 9s show that nrGetPixels left the array alone when it gave its warning.
    EXPECT_EQ(eval("p.join()"), "9,9,9,9");
    EXPECT_EQ(eval("new N.NativeRenderBuffer().nativeId"), "-1");

    // The checks below look for INFO lines, so the level is changed for them and the old one put
    // back at the end.
    const int level = logLevel();
    setLogLevel(kLogInfo);
    eval("N.nrResize(32, 16);");
    EXPECT_TRUE(log.contains("INFO:resize before GL set-up: 32.000000, 16.000000 kept"));
    eval("N.nrInit();");
    ASSERT_NE(OpenGLRenderer::current(), nullptr);
    // The size was given before nrInit and is applied by it. The earlier line reads "resize before
    // GL set-up", so it cannot match this text although the log was not cleared in between.
    EXPECT_TRUE(log.contains("INFO:resize: 32.000000, 16.000000"));
    setLogLevel(level);
}

} // namespace
} // namespace ostrel::test
