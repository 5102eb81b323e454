// Pages with more than one canvas, or one canvas replaced by another, in the
// built ostrel-player on the shipped screen, tapped at the centre of the
// view or on a corner mark, with the batch stream off and on. Each expected
// text is what headless Chromium gave for the same page, emulating the same
// screen (812 x 375 at scale 2, mobile, touch) and tapping the same point
// through its DevTools touch input, unless a comment says where the engine
// differs.

#include "PageSiteRun.h"

#include <algorithm>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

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

// The game's listener of the first tap's touchstart or click takes the
// layer's box out of the page, or puts it back after the page took it out
// at the start. The layer hears an event only when it is in the page both as
// the event starts and as its turn comes: not the one during which it is put
// back, nor the one during which it is taken out, if that is before its
// turn; the game's path hears every event once. Chromium gives
// the path alone in every row, as the layer is not under the tap (see
// above).
TEST_F(CanvasSwitchPageProgramTest, ALayerCanvasTakenOutOrPutBackDuringATapHearsOnlyTheEventsThatStartWithItInThePage)
{
    makeSite("canvases");
    const std::string path = "game, game-box, body, html, document, window(game)";
    const struct {
        const char* layer;
        const char* at;
        std::vector<std::string> layerHears[2]; // the events of each tap that the layer hears
    } rows[] = {
        { "leaves", "touchstart", { {}, {} } },
        { "leaves", "click", { { "touchstart", "touchend" }, {} } },
        { "returns", "touchstart", { { "touchend", "click" }, { "touchstart", "touchend", "click" } } },
        { "returns", "click", { {}, { "touchstart", "touchend", "click" } } },
    };
    for (const auto& mode : kStreamModes) {
        for (const auto& row : rows) {
            const std::string name = std::string(row.layer) + "-at-" + row.at + (mode.empty() ? "-direct" : "-batch");
            SCOPED_TRACE(name);
            ASSERT_EQ(runPage(std::string("/canvases/layers.html?layer=") + row.layer + "&at=" + row.at, kViewCentre, mode), 0)
                << log;
            std::vector<std::string> expected;
            for (int tap = 0; tap < 2; ++tap) {
                for (const std::string type : { "touchstart", "touchend", "click" }) {
                    const auto& hears = row.layerHears[tap];
                    const bool layer = std::find(hears.begin(), hears.end(), type) != hears.end();
                    expected.push_back("tap " + std::to_string(tap + 1) + " " + type + ": " + path + (layer ? ", layer" : ""));
                }
            }
            expected.push_back("done");
            EXPECT_EQ(lines, expected) << log;
            EXPECT_EQ(log.find("JS:ERROR"), std::string::npos) << log;
            keepSnapshot("layers-" + name);
        }
    }
}

// The colours the start page draws with, for reading snapshots as grids.
const std::vector<programtest::ColourClass> kStartPageColours = {
    { '.', 32, 32, 32 }, { 'w', 255, 255, 255 }, { 'y', 255, 255, 0 }, { 'c', 0, 255, 255 },
    { 'g', 32, 160, 64 }, { 'r', 255, 0, 0 }, { 'b', 0, 0, 255 },
};

// Where a reference browser draws the start page, read as the snapshots are
// (PageSiteRun::snapshotGrid) from its screenshots: headless Chromium with
// a window of 812 x 375 at device scale 2, mobile, touch emulated, tapped at
// the same point through its DevTools touch input until the page was done;
// its page lines were those the rows below expect. Every kind of start
// screen, game and order gave the same picture.
// The game: its red top-left mark and white band on top, its blue
// bottom-right mark below.
const std::vector<std::string> kBrowserGameGrid = {
    "rrwwwwwwwwwwwwww",
    "rrgggggggggggggg",
    "gggggggggggggggg",
    "gggggggggggggggg",
    "gggggggggggggggg",
    "gggggggggggggggg",
    "ggggggggggggggbb",
    "ggggggggggggggbb",
};
// The start screen put back: its yellow top-left mark and white band on
// top, its cyan bottom-right mark below.
const std::vector<std::string> kBrowserStartGrid = {
    "yywwwwwwwwwwwwww",
    "yy..............",
    "................",
    "................",
    "................",
    "................",
    "..............cc",
    "..............cc",
};

// A tap on a corner mark of the start page, in view points, and where it
// lands on the game's 400 x 200 canvas and on the 812 x 375 start canvas.
struct CornerTap {
    const char* at;
    bool topLeft; // else the bottom-right mark
    int snapshotX, snapshotY; // the tap in snapshot pixels
    const char* onGame;
    const char* onStart;
};
const CornerTap kTopLeftTap { "[50, 47]", true, 100, 94, "25,25 top-left mark", "50,47 top-left mark" };
const CornerTap kBottomRightTap { "[761, 328]", false, 1522, 656, "375,175 bottom-right mark", "761,328 bottom-right mark" };

// The tap of the runs that put the new canvas up after the old one came down
// (on the top-left mark) and before (on the bottom-right mark).
const CornerTap& tapFor(const std::string& order)
{
    return order == "down-first" ? kTopLeftTap : kBottomRightTap;
}

// The game's picture standing upright, in snapshot pixels, with the mark
// tapped under the tap.
std::vector<PixelProbe> uprightGame(const CornerTap& tap)
{
    return { { "the mark tapped", tap.snapshotX, tap.snapshotY, tap.topLeft ? 255 : 0, 0, tap.topLeft ? 0 : 255 },
        { "red mark's corner", 2, 2, 255, 0, 0 }, { "blue mark's corner", 1621, 747, 0, 0, 255 },
        { "white band", 812, 40, 255, 255, 255 }, { "green below the band", 812, 140, 32, 160, 64 } };
}

// The start screen's picture standing upright.
std::vector<PixelProbe> uprightStart(const CornerTap& tap)
{
    return { { "the mark tapped", tap.snapshotX, tap.snapshotY, tap.topLeft ? 255 : 0, 255, tap.topLeft ? 0 : 255 },
        { "yellow mark's corner", 2, 2, 255, 255, 0 }, { "cyan mark's corner", 1621, 747, 0, 255, 255 },
        { "white band", 812, 40, 255, 255, 255 }, { "grey below the band", 812, 140, 32, 32, 32 } };
}

// A start screen's canvas (2D or WebGL) takes the first tap: its click
// listener takes it out of the page and puts up the game's 400 x 200 canvas
// (2D, made after it joins the page, or WebGL, made before), before or after
// the start canvas comes down. Each picture differs top to bottom. The game
// is shown upright whichever kind of canvas had the screen before it, as in
// Chromium: its top-left mark at the screen's top left, where a tap on that
// mark lands on it; the tap that started it is not the game's, and the next
// tap, on a corner mark, is the game's alone; the start canvas, gone, hears
// nothing more.
TEST_F(CanvasSwitchPageProgramTest, AGameCanvasThatTakesTheScreenFromAStartCanvasOfEitherKindStandsUpright)
{
    makeSite("canvases");
    for (const auto& mode : kStreamModes) {
        for (const char* from : { "2d", "webgl" }) {
            for (const char* to : { "2d", "webgl" }) {
                for (const char* order : { "down-first", "up-first" }) {
                    const std::string name = std::string(from) + "-to-" + to + "-" + order + (mode.empty() ? "-direct" : "-batch");
                    SCOPED_TRACE(name);
                    const CornerTap& tap = tapFor(order);
                    const std::string page = std::string("/canvases/start.html?from=") + from + "&to=" + to + "&order=" + order;
                    ASSERT_EQ(runPage(page, tap.at, mode), 0) << log;
                    keepSnapshot("start-" + name);
                    EXPECT_EQ(lines,
                        std::vector<std::string>({ "started", "tap 1 click at start", std::string("game touchstart ") + tap.onGame,
                            std::string("game click ") + tap.onGame, "tap 2 click at game", "done" }))
                        << log;
                    EXPECT_EQ(log.find("JS:ERROR"), std::string::npos) << log;
                    EXPECT_EQ(snapshotGrid(kStartPageColours), kBrowserGameGrid);
                    expectSnapshot(uprightGame(tap));
                }
            }
        }
    }
}

// Hand-overs back and forth: the game of the other kind takes the screen
// from the start canvas; a tap on the game's corner mark takes the game down
// and puts the start canvas back (in the same order), as a game that
// returns to its title; with a second round, a tap on the start screen's
// mark puts the game back again. The screen shown last stands upright, as
// in Chromium: the start screen put back after one round, the game put back
// after two (whose first hand-over the test above pictures). Each tap on a
// corner mark lands on the shown screen's mark.
TEST_F(CanvasSwitchPageProgramTest, ScreensHandedBackAndForthBetweenKindsStandUpright)
{
    makeSite("canvases");
    for (const auto& mode : kStreamModes) {
        for (const auto& [from, to] : { std::pair { "2d", "webgl" }, std::pair { "webgl", "2d" } }) {
            for (const char* order : { "down-first", "up-first" }) {
                for (const int rounds : { 1, 2 }) {
                    const std::string name = std::string(from) + "-to-" + to + "-back-" + std::to_string(rounds) + "-" + order
                        + (mode.empty() ? "-direct" : "-batch");
                    SCOPED_TRACE(name);
                    const CornerTap& tap = tapFor(order);
                    const std::string page = std::string("/canvases/start.html?from=") + from + "&to=" + to + "&order=" + order
                        + "&back=" + std::to_string(rounds);
                    ASSERT_EQ(runPage(page, tap.at, mode), 0) << log;
                    keepSnapshot("start-" + name);
                    const std::string onGame = tap.onGame, onStart = tap.onStart;
                    std::vector<std::string> expected = { "started", "tap 1 click at start", "game touchstart " + onGame,
                        "game click " + onGame, "back", "tap 2 click at game", "start touchstart " + onStart,
                        "start click " + onStart };
                    if (rounds == 2) {
                        expected.insert(expected.end(),
                            { "game again", "tap 3 click at start", "game touchstart " + onGame, "game click " + onGame,
                                "tap 4 click at game" });
                    } else {
                        expected.push_back("tap 3 click at start");
                    }
                    expected.push_back("done");
                    EXPECT_EQ(lines, expected) << log;
                    EXPECT_EQ(log.find("JS:ERROR"), std::string::npos) << log;
                    // The game again, or the start screen put back.
                    EXPECT_EQ(snapshotGrid(kStartPageColours), rounds == 2 ? kBrowserGameGrid : kBrowserStartGrid);
                    expectSnapshot(rounds == 2 ? uprightGame(tap) : uprightStart(tap));
                }
            }
        }
    }
}

// Hand-overs inside the listener of the tap's click or touchstart: a screen
// put back into the page during an event does not hear that event, as in
// Chromium, where an event's path is fixed when it starts; it hears the
// tap's later events and the next taps. Put back during a click, the start
// screen hears the next tap; put back during a touchstart, it hears that
// tap's click (the one screen left in the page when the click comes), and the
// game it then puts back during the next touchstart hears that tap's click
// alone.
TEST_F(CanvasSwitchPageProgramTest, AScreenPutBackInsideATapsListenerDoesNotHearTheEventThatPutItBack)
{
    makeSite("canvases");
    for (const auto& mode : kStreamModes) {
        for (const auto& [from, to, order] :
            { std::tuple { "2d", "webgl", "down-first" }, std::tuple { "webgl", "2d", "up-first" } }) {
            for (const char* within : { "click", "touchstart" }) {
                const std::string name = std::string(from) + "-to-" + to + "-" + order + "-within-" + within
                    + (mode.empty() ? "-direct" : "-batch");
                SCOPED_TRACE(name);
                const CornerTap& tap = tapFor(order);
                const std::string page = std::string("/canvases/start.html?from=") + from + "&to=" + to + "&order=" + order
                    + "&back=2&within=" + within;
                ASSERT_EQ(runPage(page, tap.at, mode), 0) << log;
                keepSnapshot("start-" + name);
                const std::string onGame = tap.onGame, onStart = tap.onStart;
                const std::vector<std::string> expected = std::string(within) == "click"
                    ? std::vector<std::string> { "started", "tap 1 click at start", "game touchstart " + onGame,
                          "game click " + onGame, "back", "tap 2 click at game", "start touchstart " + onStart,
                          "start click " + onStart, "game again", "tap 3 click at start", "game touchstart " + onGame,
                          "game click " + onGame, "tap 4 click at game", "done" }
                    : std::vector<std::string> { "started", "tap 1 click at start", "game touchstart " + onGame, "back",
                          "start click " + onStart, "tap 2 click at start", "start touchstart " + onStart, "game again",
                          "game click " + onGame, "tap 3 click at game", "game touchstart " + onGame, "game click " + onGame,
                          "tap 4 click at game", "done" };
                EXPECT_EQ(lines, expected) << log;
                EXPECT_EQ(log.find("JS:ERROR"), std::string::npos) << log;
                EXPECT_EQ(snapshotGrid(kStartPageColours), kBrowserGameGrid);
                expectSnapshot(uprightGame(tap));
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
