// Published browser game engines (pinned in third_party/js as test fixtures
// and served beside the pages) started the way their getting-started pages
// show, in the built ostrel-player on the shipped screen, with the batch
// stream off and on: taps reach Phaser's scene-wide input and EaselJS's
// bitmap clicks at the right place, matter-js's renderer adds its canvas to
// the element it was given and shows its bodies, and KAPLAY and LittleJS
// get past adding their canvas, reporting where they stop.

#include "PageSiteRun.h"

namespace {

using programtest::PixelProbe;

class BrowserEnginePageProgramTest : public programtest::PageSiteRun {};

TEST_F(BrowserEnginePageProgramTest, PhaserSceneInputHearsATapAtItsWorldPosition)
{
    makeSite("phaser", { { OSTREL_PHASER_SCRIPT, "phaser.min.js" } });
    for (const char* renderer : { "", "?webgl" }) {
        for (const auto& mode : kStreamModes) {
            SCOPED_TRACE(std::string(*renderer ? "webgl" : "canvas") + (mode.empty() ? " direct" : " batch stream"));
            ASSERT_EQ(runPage(std::string("/phaser/input.html") + renderer, kViewCentre, mode), 0) << log;
            // The tap on the centre of the view is the centre of the fitted
            // 400 x 200 world, and never counts as outside the game.
            EXPECT_EQ(lines, std::vector<std::string>({ "ready", "pointerdown 200,100 outside 0", "done" })) << log;
            EXPECT_EQ(log.find("JS:ERROR"), std::string::npos) << log;
            expectSnapshot({ { "cross", 812, 375, 255, 0, 0 }, { "background", 812 + 200, 375 + 100, 32, 32, 64 },
                { "left bar", 30, 375, 0, 0, 0 } });
        }
    }
}

TEST_F(BrowserEnginePageProgramTest, EaselBitmapLoadedFromAUrlHearsAClick)
{
    makeSite("easel", { { OSTREL_EASELJS_SCRIPT, "easeljs.min.js" } });
    for (const auto& mode : kStreamModes) {
        SCOPED_TRACE(mode.empty() ? "direct" : "batch stream");
        ASSERT_EQ(runPage("/easel/index.html", kViewCentre, mode), 0) << log;
        EXPECT_EQ(lines, std::vector<std::string>({ "loaded 32x32", "bitmap click 200,100", "done" })) << log;
        EXPECT_EQ(log.find("JS:ERROR"), std::string::npos) << log;
        // The bitmap fills the middle of the stretched canvas: its top half
        // orange-red, its bottom half blue.
        expectSnapshot({ { "bitmap top half", 812, 375 - 60, 224, 64, 32 }, { "bitmap bottom half", 812, 375 + 60, 32, 96, 224 } });
    }
}

TEST_F(BrowserEnginePageProgramTest, MatterRendererShowsItsBodiesInTheElementItWasGiven)
{
    makeSite("matter", { { OSTREL_MATTER_SCRIPT, "matter.min.js" } });
    for (const auto& mode : kStreamModes) {
        SCOPED_TRACE(mode.empty() ? "direct" : "batch stream");
        ASSERT_EQ(runPage("/matter/index.html", nullptr, mode), 0) << log;
        EXPECT_EQ(lines, std::vector<std::string>({ "canvas in body true, element kept true, size 800x600", "done" })) << log;
        EXPECT_EQ(log.find("JS:ERROR"), std::string::npos) << log;
        // Its 800 x 600 canvas is stretched over the view, drawn in
        // wireframes (its background is a CSS background, which the engine
        // does not draw): the static ground's light outline across the
        // bottom (canvas row 580), and the two boxes' outlines above it,
        // wherever they have fallen to.
        const std::optional<gl::RgbaImage> image = gl::readPngFile(snapshotPath.string());
        ASSERT_TRUE(image.has_value()) << log;
        const auto light = [&](int x, int y) {
            const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(image->width) + static_cast<size_t>(x)) * 4;
            return image->pixels[at] > 100 && image->pixels[at + 1] > 100 && image->pixels[at + 2] > 100;
        };
        const int groundTop = 580 * kSnapshotHeight / 600;
        int groundRows = 0;
        for (int y = groundTop - 4; y <= groundTop + 4; ++y)
            groundRows += light(812, y) ? 1 : 0;
        EXPECT_GT(groundRows, 0) << "no ground outline near row " << groundTop;
        int boxPixels = 0;
        for (int y = 0; y < groundTop - 8; ++y) {
            for (int x = 0; x < kSnapshotWidth; ++x)
                boxPixels += light(x, y) ? 1 : 0;
        }
        // Two 80 x 80 outlines, stretched: a few hundred pixels at least.
        EXPECT_GT(boxPixels, 400) << log;
    }
}

TEST_F(BrowserEnginePageProgramTest, KaplayAndLittleJsGetPastAddingTheirCanvas)
{
    makeSite("kaplay", { { OSTREL_KAPLAY_SCRIPT, "kaplay.js" } });
    makeSite("littlejs", { { OSTREL_LITTLEJS_SCRIPT, "littlejs.js" } });
    // Each adds its canvas and uses the node appendChild gives; where each
    // stops next is a browser piece the engine does not have, which the
    // page reports.
    const struct {
        const char* page;
        std::vector<std::string> expected;
    } rows[] = {
        { "/kaplay/index.html", { "stopped ReferenceError: Can't find variable: ResizeObserver", "appended 1", "done" } },
        { "/littlejs/index.html", { "stopped ReferenceError: Can't find variable: OffscreenCanvas", "appended 1", "done" } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.page);
        ASSERT_EQ(runPage(row.page), 0) << log;
        EXPECT_EQ(lines, row.expected) << log;
    }
}

} // namespace
