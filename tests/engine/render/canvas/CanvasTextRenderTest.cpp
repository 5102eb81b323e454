#include "engine/files/FileUtils.h"
#include "engine/render/canvas/CanvasRenderingContext2D.h"
#include "engine/render/canvas/CanvasTextDrawCommand.h"
#include "engine/render/font/CanvasTextDrawer.h"
#include "engine/render/font/FontCache.h"
#include "engine/render/font/FontFace.h"
#include "engine/render/font/FontFileCache.h"
#include "engine/render/font/FontKey.h"
#include "os/ui/FontRegistry.h"

#include "engine/render/vector/VectorGLTestTarget.h"
#include "os/ui/FontTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

namespace ostrel::test {
namespace {

namespace fs = std::filesystem;

// The box of the pixels that text covered, in canvas pixels.
struct Ink {
    int minX = 1 << 20;
    int minY = 1 << 20;
    int maxX = -1;
    int maxY = -1;
    int count = 0;
    bool empty() const { return count == 0; }
};

class CanvasTextRenderTest : public VectorGLTestTarget {
protected:
    // The text texture belongs to this test's GL context, which goes with
    // the test: the runtime's stop clears the cache the same way.
    void TearDown() override
    {
        clearFontCache();
        VectorGLTestTarget::TearDown();
    }

    void drawText(const std::string& text, float x, float y, void (*adjust)(CanvasTextRequest&) = nullptr)
    {
        CanvasTextRequest request;
        request.font = "DejaVu Sans";
        request.fontSize = 20;
        request.strokeWidth = 1;
        request.color = 0xFF0000FF;
        request.x = x;
        request.y = y;
        request.text = text;
        if (adjust)
            adjust(request);
        m_canvas->drawText(CanvasTextDrawCommand::create(request));
    }

    // Clears the target and opens the next frame.
    void nextFrame()
    {
        cachedBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
        cachedClearColor(0, 0, 0, 0);
        cachedClear(GL_COLOR_BUFFER_BIT);
        m_canvas->beginFrame(kWidth, kHeight);
    }

    // The x of the middle of the ink, weighted by its alpha, in pixels.
    double inkCentreX() const
    {
        double sum = 0;
        double weight = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                sum += (x + 0.5) * pixel(x, y)[3];
                weight += pixel(x, y)[3];
            }
        }
        return weight > 0 ? sum / weight : -1;
    }

    Ink ink() const
    {
        Ink found;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                if (pixel(x, y)[3] < 64)
                    continue;
                found.minX = std::min(found.minX, x);
                found.maxX = std::max(found.maxX, x);
                found.minY = std::min(found.minY, y);
                found.maxY = std::max(found.maxY, y);
                ++found.count;
            }
        }
        return found;
    }
};

TEST_F(CanvasTextRenderTest, TextIsDrawnWhereItIsPlacedInItsColour)
{
    drawText("Hi", 20, 60);
    render();
    const Ink found = ink();
    ASSERT_FALSE(found.empty());
    // "H" stands on the baseline at y = 60 from x = 20.
    EXPECT_GE(found.minX, 20);
    EXPECT_LE(found.minX, 24);
    EXPECT_LE(found.maxX, 20 + 25);
    EXPECT_GE(found.minY, 60 - 18);
    EXPECT_LE(found.maxY, 60);
    EXPECT_GE(found.maxY, 58);
    // Solid stems are pure red.
    int solid = 0;
    for (int y = found.minY; y <= found.maxY; ++y) {
        for (int x = found.minX; x <= found.maxX; ++x) {
            if (pixel(x, y)[3] == 255) {
                ++solid;
                EXPECT_TRUE(pixelNear(x, y, kRed));
            }
        }
    }
    EXPECT_GT(solid, 20);
}

TEST_F(CanvasTextRenderTest, LinesAreDrawnAndCentredByTheirMeasuredWidth)
{
    // Nine "i" are 50.01 pixels wide, so a width rounded to whole pixels
    // would be off by almost one.
    const std::string text(9, 'i');
    const float width = FontCache::get(FontKey("DejaVu Sans", false, false, 20, 0))->textWidth(text);
    ASSERT_GT(std::ceil(width) - width, 0.5f) << width;
    auto withoutOutline = [](CanvasTextRequest& r) { r.strokeWidth = 0; };

    drawText(text, 10, 60, withoutOutline);
    render();
    const Ink line = ink();
    ASSERT_FALSE(line.empty());
    // The stems of the first and last letter stand about two pixels inside
    // the line's ends.
    EXPECT_NEAR(line.minX, 10 + 2, 1);
    EXPECT_NEAR(line.maxX + 1, 10 + width - 2, 1);
    const double leftCentre = inkCentreX();

    nextFrame();
    drawText(text, 10 + width / 2, 60, [](CanvasTextRequest& r) {
        r.strokeWidth = 0;
        r.align = 1;
    });
    render();
    EXPECT_NEAR(inkCentreX(), leftCentre, 0.1) << "centred about the middle of the measured width";
}

TEST_F(CanvasTextRenderTest, TopAndBottomBaselinesHangTheTextBelowOrAboveY)
{
    drawText("Hg", 10, 20, [](CanvasTextRequest& r) { r.baseline = 1; });
    render();
    const Ink top = ink();
    ASSERT_FALSE(top.empty());
    EXPECT_GE(top.minY, 20);
    EXPECT_LE(top.minY, 26);

    nextFrame();
    drawText("Hg", 10, 80, [](CanvasTextRequest& r) { r.baseline = 5; });
    render();
    const Ink bottom = ink();
    ASSERT_FALSE(bottom.empty());
    EXPECT_LE(bottom.maxY, 80);
    EXPECT_GE(bottom.maxY, 74);
}

TEST_F(CanvasTextRenderTest, ItalicShearsTheGlyphs)
{
    drawText("llll", 20, 60);
    render();
    const std::vector<uint8_t> upright = m_pixels;
    const Ink straight = ink();

    nextFrame();
    drawText("llll", 20, 60, [](CanvasTextRequest& r) { r.italic = true; });
    render();
    const Ink slanted = ink();
    EXPECT_NE(m_pixels, upright);
    ASSERT_FALSE(slanted.empty());
    EXPECT_EQ(slanted.maxY, straight.maxY) << "the baseline stays";
    // Tops lean right of the feet: the rightmost ink is further right.
    EXPECT_GT(slanted.maxX, straight.maxX);
}

TEST_F(CanvasTextRenderTest, ChineseTextIsDrawn)
{
    drawText("中文", 10, 60, [](CanvasTextRequest& r) { r.font = "宋体"; });
    render();
    const Ink found = ink();
    ASSERT_FALSE(found.empty());
    EXPECT_GT(found.maxX - found.minX, 30);
    EXPECT_GT(found.count, 100);
}

TEST_F(CanvasTextRenderTest, ClearingTheFontCacheDropsFacesTextureAndFontFiles)
{
    std::string pattern = (fs::path(::testing::TempDir()) / "canvas-text-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    FileUtils::shared().setWorkDirectory(pattern);
    const std::string fontFile = pattern + "/Game.ttf";
    fs::copy_file(ui::test::installedFontFile("DejaVu Serif"), fontFile);

    drawText("Hi", 10, 30);
    m_canvas->drawText(CanvasTextDrawCommand::create([&] {
        CanvasTextRequest r;
        r.font = fontFile;
        r.fontSize = 20;
        r.x = 10;
        r.y = 90;
        r.text = "File";
        return r;
    }()));
    render();
    EXPECT_TRUE(CanvasTextDrawer::holdsTextures());
    EXPECT_GT(FontCache::size(), 0u);
    EXPECT_TRUE(ui::FontRegistry::shared().isRegistered(fontFile));

    clearFontCache();
    EXPECT_EQ(FontCache::size(), 0u);
    EXPECT_EQ(FontFileCache::size(), 0u);
    EXPECT_FALSE(CanvasTextDrawer::holdsTextures());
    EXPECT_EQ(CanvasTextDrawer::keptLineCount(), 0u);
    EXPECT_FALSE(ui::FontRegistry::shared().isRegistered(fontFile)) << "its last face is gone";

    // Text drawn afterwards makes what it needs again.
    nextFrame();
    drawText("Hi", 20, 60);
    render();
    EXPECT_FALSE(ink().empty());
    EXPECT_TRUE(CanvasTextDrawer::holdsTextures());

    FileUtils::shared().reset();
    std::error_code ignored;
    fs::remove_all(pattern, ignored);
}

// Lines drawn frame after frame keep their textures; a line whose text or
// colour changed is drawn anew, and the others stay as they were.
TEST_F(CanvasTextRenderTest, LinesDrawnAgainLookTheSameAndChangedOnesDrawAnew)
{
    auto drawFrame = [&](const std::string& score, uint32_t colour) {
        nextFrame();
        drawText("Title", 10, 25);
        drawText(score, 10, 55, nullptr);
        m_canvas->drawText(CanvasTextDrawCommand::create([&] {
            CanvasTextRequest r;
            r.font = "DejaVu Sans";
            r.fontSize = 20;
            r.color = colour;
            r.x = 10;
            r.y = 90;
            r.text = "Lives";
            return r;
        }()));
        render();
        return m_pixels;
    };
    const std::vector<uint8_t> first = drawFrame("Score: 10", 0xFF0000FF);
    EXPECT_EQ(CanvasTextDrawer::keptLineCount(), 3u);
    EXPECT_EQ(drawFrame("Score: 10", 0xFF0000FF), first) << "the same lines again";
    EXPECT_EQ(CanvasTextDrawer::keptLineCount(), 3u);

    const std::vector<uint8_t> changed = drawFrame("Score: 20", 0x0000FFFF);
    EXPECT_EQ(CanvasTextDrawer::keptLineCount(), 5u);
    const int rowBytes = kWidth * 4;
    EXPECT_TRUE(std::equal(first.begin(), first.begin() + 30 * rowBytes, changed.begin())) << "the title stays";
    EXPECT_FALSE(std::equal(first.begin() + 30 * rowBytes, first.begin() + 60 * rowBytes, changed.begin() + 30 * rowBytes))
        << "the score changed";
    bool blue = false;
    for (int y = 65; y < 92; ++y) {
        for (int x = 10; x < 60; ++x)
            blue = blue || (pixel(x, y)[2] == 255 && pixel(x, y)[3] == 255 && pixel(x, y)[0] == 0);
    }
    EXPECT_TRUE(blue) << "the line in its new colour";
}

// The lines drawn longest ago make room once the drawer keeps its most, also
// lines that draws of the same frame still wait for; a line drawn again after
// it went is drawn anew as it was.
TEST_F(CanvasTextRenderTest, TheLinesDrawnLongestAgoGoFirst)
{
    drawText("first", 10, 60);
    render();
    const std::vector<uint8_t> first = m_pixels;

    nextFrame();
    drawText("first", 10, 60);
    // Lines beside the canvas: drawn into textures, covering no pixel.
    for (size_t i = 0; i < CanvasTextDrawer::kMaxKeptLines + 10; ++i)
        drawText("line " + std::to_string(i), 500, 60);
    render();
    EXPECT_EQ(CanvasTextDrawer::keptLineCount(), CanvasTextDrawer::kMaxKeptLines);
    EXPECT_EQ(m_pixels, first) << "the first line went while its draw was pending";

    nextFrame();
    drawText("first", 10, 60);
    render();
    EXPECT_EQ(m_pixels, first);
}

TEST_F(CanvasTextRenderTest, ACommandRecordedBeforeAClearStillDraws)
{
    drawText("Hi", 20, 60);
    clearFontCache();
    render();
    EXPECT_FALSE(ink().empty());
}

} // namespace
} // namespace ostrel::test
