// Taps on a page's canvas in the built ostrel-player on the shipped screen:
// a 400 x 200 canvas fills the view whatever its CSS size, and the page
// reads its box where the picture shows, so a tap on the cross drawn at the
// canvas's centre maps to (200, 100) the usual way; the touch event starts
// at the canvas and bubbles to the document and the window.

#include "PageSiteRun.h"

#include <algorithm>
#include <cstdio>

namespace {

using programtest::PixelProbe;

class TouchPageProgramTest : public programtest::PageSiteRun {};

// The colours the touch pages draw with, for reading snapshots as grids.
const std::vector<programtest::ColourClass> kPageColours = {
    { '.', 0, 0, 0 }, { 'g', 128, 128, 128 }, { 'r', 255, 0, 0 }, { 'G', 0, 255, 0 }, { 'b', 0, 0, 255 },
};

// Where a reference browser draws the pages, read as the snapshots are
// (PageSiteRun::snapshotGrid) from its screenshots: headless Chromium with
// a window of 812 x 375 at device scale 2, taken with --screenshot. Its
// boxes and tap results in the rows below came from the same pages run to
// --dump-dom, with the page's lines kept in the document and a touch
// event made at the tap's point sent to the element found there.
// The cross page with the canvas fitted to 750 x 375 between bars.
const std::vector<std::string> kBrowserFitGrid(8, ".gggggggggggggg.");
// The cross page with a 450 x 225 canvas centred.
const std::vector<std::string> kBrowserCentredGrid = {
    "................",
    "................",
    "....gggggggg....",
    "....gggggggg....",
    "....gggggggg....",
    "....gggggggg....",
    "................",
    "................",
};
// The cross page's 400 x 200 canvas in a <div> with a left and a top: from
// the top left where the <div> is not positioned, moved by them where it is.
const std::vector<std::string> kBrowserPlainGrid = {
    "gggggggg........",
    "gggggggg........",
    "gggggggg........",
    "gggggggg........",
    "................",
    "................",
    "................",
    "................",
};
const std::vector<std::string> kBrowserPositionedGrid = {
    "................",
    "..gggggggg......",
    "..gggggggg......",
    "..gggggggg......",
    "..gggggggg......",
    "................",
    "................",
    "................",
};
// The portrait game turned over the whole screen: its green bottom bar at
// the screen's left, its red top left corner at the screen's top right.
const std::vector<std::string> kBrowserTurnedGrid = {
    "Gggggggggggggggr",
    "Gggggggggggggggg",
    "Gggggggggggggggg",
    "Gggggggggggggggg",
    "Gggggggggggggggg",
    "Gggggggggggggggg",
    "Gggggggggggggggg",
    "Gggggggggggggggg",
};

TEST_F(TouchPageProgramTest, ATapOnTheCentreCrossMapsToTheCanvasCentreForEveryCssSize)
{
    makeSite("touch");
    // Fitted to 750 x 375 points between black bars 31 points wide.
    const std::vector<PixelProbe> fitted = { { "left bar", 30, 375, 0, 0, 0 }, { "inside the left edge", 70, 375, 128, 128, 128 },
        { "right bar", 1594, 375, 0, 0, 0 }, { "inside the right edge", 1554, 375, 128, 128, 128 } };
    // 450 x 225 points from (181, 75), black around.
    const std::vector<PixelProbe> centred = { { "inside the left edge", 370, 375, 128, 128, 128 },
        { "left of the canvas", 350, 375, 0, 0, 0 }, { "inside the top edge", 812, 156, 128, 128, 128 },
        { "above the canvas", 812, 144, 0, 0, 0 }, { "inside the bottom right", 1254, 594, 128, 128, 128 },
        { "below the canvas", 812, 606, 0, 0, 0 }, { "right of the canvas", 1270, 375, 0, 0, 0 } };
    const struct {
        const char* css;
        const char* tapAt; // the cross, in view points
        const char* rect; // the canvas's bounding rectangle
        const char* client; // clientWidth x clientHeight and the style's size read back
        std::vector<PixelProbe> probes; // besides the cross itself
        const std::vector<std::string>* browserGrid; // where the browser draws as this does
    } rows[] = {
        { "none", kViewCentre, "rect 0,0,812,375", "client 812x375 style 812pxx375px", { { "left edge", 30, 375, 128, 128, 128 } },
            nullptr },
        { "percent", kViewCentre, "rect 0,0,812,375", "client 812x375 style 812pxx375px",
            { { "left edge", 30, 375, 128, 128, 128 } }, nullptr },
        { "vw", kViewCentre, "rect 0,0,812,375", "client 812x375 style 812pxx375px", { { "left edge", 30, 375, 128, 128, 128 } },
            nullptr },
        // As a browser shows it: 600 x 300 points from the top left.
        { "other", "[300, 150]", "rect 0,0,600,300", "client 600x300 style 600pxx300px",
            { { "inside the canvas", 1150, 550, 128, 128, 128 }, { "right of the canvas", 1300, 300, 0, 0, 0 },
                { "below the canvas", 600, 650, 0, 0, 0 } },
            nullptr },
        // Fitted and centred by its margin.
        { "fit", kViewCentre, "rect 31,0,750,375", "client 750x375 style 750pxx375px", fitted, &kBrowserFitGrid },
        // Centred by left and top 50% and a translation back by half its box,
        // in 2D and with a depth.
        { "centred", kViewCentre, "rect 181,75,450,225", "client 450x225 style 450pxx225px", centred, &kBrowserCentredGrid },
        { "centred3d", kViewCentre, "rect 181,75,450,225", "client 450x225 style 450pxx225px", centred, &kBrowserCentredGrid },
        // Fitted by scaling transforms: the box is where it shows, its client
        // size its own (a browser reads back an empty style size where the
        // page set none).
        { "scaled", kViewCentre, "rect 31,0,750,375", "client 400x200 style 400pxx200px", fitted, &kBrowserFitGrid },
        { "scaled-centre", kViewCentre, "rect 31,0,750,375", "client 400x200 style 400pxx200px", fitted, &kBrowserFitGrid },
        { "scalexy", kViewCentre, "rect 31,0,750,375", "client 400x200 style 400pxx200px", fitted, &kBrowserFitGrid },
        { "matrix", kViewCentre, "rect 31,0,750,375", "client 400x200 style 400pxx200px", fitted, &kBrowserFitGrid },
        { "wrapped", kViewCentre, "rect 31,0,750,375", "client 400x200 style 400pxx200px", fitted, &kBrowserFitGrid },
        // A left and a top move only a positioned element and what it holds.
        { "plain", "[200, 100]", "rect 0,0,400,200", "client 400x200 style 400pxx200px",
            { { "inside the bottom right", 790, 390, 128, 128, 128 }, { "right of the canvas", 810, 200, 0, 0, 0 },
                { "below the canvas", 400, 410, 0, 0, 0 } },
            &kBrowserPlainGrid },
        { "positioned", "[300, 150]", "rect 100,50,400,200", "client 400x200 style 400pxx200px",
            { { "inside the top left", 210, 110, 128, 128, 128 }, { "above the canvas", 600, 90, 0, 0, 0 },
                { "left of the canvas", 190, 300, 0, 0, 0 }, { "inside the bottom right", 990, 490, 128, 128, 128 },
                { "right of the canvas", 1010, 300, 0, 0, 0 } },
            &kBrowserPositionedGrid },
    };
    for (const auto& mode : kStreamModes) {
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(row.css) + (mode.empty() ? " direct" : " batch stream"));
            ASSERT_EQ(runPage(std::string("/touch/cross.html?css=") + row.css, row.tapAt, mode), 0) << log;
            keepSnapshot(std::string("cross-") + row.css + (mode.empty() ? "-direct" : "-batch"));
            EXPECT_EQ(lines,
                std::vector<std::string>({ "tap 200,100", row.rect, row.client,
                    "target true current true touch target true time number bubbles true",
                    "heard canvas ontouchstart, canvas listener, document true true, window true", "done" }))
                << log;
            EXPECT_EQ(log.find("JS:ERROR"), std::string::npos) << log;
            // The cross where the tap went, grey around it.
            int x = 0, y = 0;
            ASSERT_EQ(std::sscanf(row.tapAt, "[%d, %d]", &x, &y), 2);
            x *= 2;
            y *= 2;
            std::vector<PixelProbe> probes = { { "cross centre", x, y, 255, 0, 0 }, { "cross arm", x + 16, y, 255, 0, 0 },
                { "beside the cross", x + 60, y + 40, 128, 128, 128 } };
            probes.insert(probes.end(), row.probes.begin(), row.probes.end());
            expectSnapshot(probes);
            if (row.browserGrid) {
                EXPECT_EQ(snapshotGrid(kPageColours), *row.browserGrid);
            }
        }
    }
}

// A portrait game of 375 x 812 pixels on the landscape screen sizes its
// canvas to the turned window and turns it a quarter clockwise with CSS,
// about its top left or its centre. As in a browser, it shows turned over
// the whole screen, its box is the screen's and the window keeps its size;
// the turn reaches the page as one resize to that size, however often the
// page lays itself out again. A tap on the blue cross maps to (100, 600)
// through the turn the game applies itself. A 2D game and a WebGL one; the
// turn written on the canvas or on a wrapper <div> the canvas fills.
TEST_F(TouchPageProgramTest, AGameTurnedByCssShowsTurnedOverTheWholeScreenAndMapsTapsThroughTheTurn)
{
    makeSite("touch");
    // In snapshot pixels; the game's top left is at the screen's top right.
    const std::vector<PixelProbe> probes = {
        { "red square (game top left)", 1580, 40, 255, 0, 0 },
        { "screen's top right corner", 1621, 2, 255, 0, 0 },
        { "green bar (game bottom)", 40, 375, 0, 255, 0 },
        { "screen's top left corner", 2, 2, 0, 255, 0 },
        { "screen's bottom left corner", 2, 747, 0, 255, 0 },
        { "blue cross centre", 424, 200, 0, 0, 255 },
        { "blue cross arm", 424, 230, 0, 0, 255 },
        { "grey middle", 812, 600, 128, 128, 128 },
        { "screen's bottom right corner", 1621, 747, 128, 128, 128 },
        { "below the red square", 1580, 160, 128, 128, 128 },
    };
    for (const auto& mode : kStreamModes) {
        for (const char* page : { "about=corner", "about=centre", "about=corner&kind=webgl", "about=centre&kind=webgl",
                 "about=corner&on=wrapper", "about=centre&on=wrapper", "about=corner&on=wrapper&kind=webgl" }) {
            SCOPED_TRACE(std::string(page) + (mode.empty() ? " direct" : " batch stream"));
            ASSERT_EQ(runPage(std::string("/touch/turned.html?") + page, "[212, 100]", mode), 0) << log;
            std::string name = std::string("turned-") + page + (mode.empty() ? "-direct" : "-batch");
            std::replace(name.begin(), name.end(), '&', '-');
            keepSnapshot(name);
            EXPECT_EQ(lines,
                std::vector<std::string>({ "tap 100,600", "rect 0,0,812,375",
                    "client 375x812 style 375pxx812px window 812x375", "resizes 812x375", "done" }))
                << log;
            EXPECT_EQ(log.find("JS:ERROR"), std::string::npos) << log;
            expectSnapshot(probes);
            EXPECT_EQ(snapshotGrid(kPageColours), kBrowserTurnedGrid);
        }
    }
}

} // namespace
