// Pages with more than one canvas, or one canvas replaced by another, in the
// built ostrel-player on the shipped screen, tapped at the centre of the
// view, with the batch stream off and on. Each expected text is what
// headless Chromium gave for the same page, emulating the same screen
// (812 x 375 at scale 2, mobile, touch) and tapping the same point through
// its DevTools touch input, unless a comment says where the engine differs.

#include "PageSiteRun.h"

namespace {

using programtest::PixelProbe;

class CanvasSwitchPageProgramTest : public programtest::PageSiteRun {};

// A game canvas fills the screen; a small layer canvas sits in the top left
// corner. The window, the document, the root element, the body and the
// canvas's box hear each touch and click once. Chromium hands the tap to
// the game canvas alone, as it is not on the layer; the engine has no hit
// test among canvases and lets a layer that listens hear it too, at itself
// alone, after the game's path. A layer that took its listeners off hears
// nothing, as in Chromium.
TEST_F(CanvasSwitchPageProgramTest, EveryLevelHearsATapOnceBesideALayerCanvas)
{
    makeSite("canvases");
    const std::string path = "game, game-box, body, html, document, window(game)";
    const struct {
        const char* layer;
        std::string heard;
    } rows[] = { { "listens", path + ", layer" }, { "listened", path } };
    for (const auto& mode : kStreamModes) {
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(row.layer) + (mode.empty() ? " direct" : " batch stream"));
            ASSERT_EQ(runPage(std::string("/canvases/layers.html?layer=") + row.layer, kViewCentre, mode), 0) << log;
            std::vector<std::string> expected;
            for (const char* tap : { "tap 1 ", "tap 2 " }) {
                for (const char* type : { "touchstart: ", "touchend: ", "click: " })
                    expected.push_back(tap + std::string(type) + row.heard);
            }
            expected.push_back("done");
            EXPECT_EQ(lines, expected) << log;
            EXPECT_EQ(log.find("JS:ERROR"), std::string::npos) << log;
            keepSnapshot(std::string("layers-") + row.layer + (mode.empty() ? "-direct" : "-batch"));
            // The screen shows the game canvas (the layer is not drawn over
            // it: the engine shows one canvas).
            expectSnapshot({ { "middle", 812, 375, 32, 80, 160 }, { "bottom right", 1600, 730, 32, 80, 160 } });
        }
    }
}

// A start screen's canvas says "TAP TO START"; its click listener takes it
// out of the page and puts up the game's 400 x 200 canvas (2D, made after
// it joins the page, or WebGL, made before), before or after the start
// canvas comes down. The game is shown, the tap that started it is not
// the game's, and the next tap is the game's alone, at the centre of its
// canvas; the start canvas, gone, hears nothing more.
TEST_F(CanvasSwitchPageProgramTest, AStartScreenReplacedByTheGameShowsTheGameAndKeepsTheStartTap)
{
    makeSite("canvases");
    const std::vector<std::string> expected = { "started", "tap 1 click at start", "game touchstart 200,100",
        "game click 200,100", "tap 2 click at game", "done" };
    // The game's green over the whole screen, its red cross at the centre
    // (none of the start screen's dark grey or white letters).
    const std::vector<PixelProbe> probes = { { "cross centre", 812, 375, 255, 0, 0 }, { "cross arm", 842, 375, 255, 0, 0 },
        { "beside the cross", 872, 415, 32, 160, 64 }, { "top left", 20, 20, 32, 160, 64 },
        { "where the letters were", 812, 430, 32, 160, 64 }, { "bottom right", 1600, 730, 32, 160, 64 } };
    for (const auto& mode : kStreamModes) {
        for (const char* kind : { "2d", "webgl" }) {
            for (const char* order : { "down-first", "up-first" }) {
                const std::string name = std::string(kind) + "-" + order + (mode.empty() ? "-direct" : "-batch");
                SCOPED_TRACE(name);
                ASSERT_EQ(runPage(std::string("/canvases/start.html?kind=") + kind + "&order=" + order, kViewCentre, mode), 0)
                    << log;
                EXPECT_EQ(lines, expected) << log;
                EXPECT_EQ(log.find("JS:ERROR"), std::string::npos) << log;
                keepSnapshot("start-" + name);
                expectSnapshot(probes);
            }
        }
    }
}

// A Phaser 3 game (pinned in third_party/js as a test fixture) destroyed
// with its canvas and made again, with the canvas renderer and WebGL: the
// second game is shown, fitted and centred, and its first tap is one
// pointerdown at the centre of its world, with nothing outside the game and
// one "touchstart" at the window.
TEST_F(CanvasSwitchPageProgramTest, APhaserGameDestroyedAndMadeAgainIsShownAndHearsItsTapsInside)
{
    makeSite("phaser", { { OSTREL_PHASER_SCRIPT, "phaser.min.js" } });
    for (const char* renderer : { "canvas", "webgl" }) {
        for (const auto& mode : kStreamModes) {
            const std::string name = std::string(renderer) + (mode.empty() ? "-direct" : "-batch");
            SCOPED_TRACE(name);
            ASSERT_EQ(runPage(std::string("/phaser/again.html?renderer=") + renderer, kViewCentre, mode), 0) << log;
            EXPECT_EQ(lines,
                std::vector<std::string>({ "first ready", "second ready, 1 canvas in the page",
                    "pointerdown 1 at 200,100, pointerup 1, outside 0 0, window touchstart 1", "done" }))
                << log;
            EXPECT_EQ(log.find("JS:ERROR"), std::string::npos) << log;
            keepSnapshot("phaser-again-" + name);
            expectSnapshot({ { "cross", 812, 375, 255, 0, 0 }, { "background", 812 + 200, 375 + 100, 32, 64, 32 },
                { "left bar", 30, 375, 0, 0, 0 }, { "right bar", 1600, 375, 0, 0, 0 } });
        }
    }
}

} // namespace
