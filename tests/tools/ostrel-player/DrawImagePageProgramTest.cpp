// drawImage in the built ostrel-player on the shipped screen, with the
// batch stream off and on. Sprites drawn in world units: a page scales its
// transform up and draws images and canvases a fraction of a unit wide with
// every drawImage form, a fillRect of the same size beside each. Numbers
// that are not finite: every form with a NaN or infinite position, size or
// source rectangle. What is expected is what headless Chromium draws for the
// same page (a window of 812 x 375 at device scale 2).

#include "PageSiteRun.h"

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

class DrawImagePageProgramTest : public programtest::PageSiteRun {};

// A rectangle in snapshot pixels; a side of 0 where nothing is drawn.
struct Box {
    int x, y, w, h;
    bool operator==(const Box&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Box& box)
{
    return out << box.x << "," << box.y << " " << box.w << "x" << box.h;
}

// What a sprite shows: the red 1 x 1 source, the 8 x 8 source (left half
// red, right half green), the red of a source rectangle inside its left
// half, or nothing.
enum class Picture { kDot, kWhole, kRed, kNone };

struct Cell {
    const char* what;
    Box sprite;
    Box fill;
    Picture picture;
};

// Chromium's boxes of each sprite and of the blue fill beside it.
const Cell kCells[] = {
    { "scale 1, image, 3 arguments", { 20, 20, 1, 1 }, { 70, 20, 1, 1 }, Picture::kDot },
    { "scale 1, canvas, 3 arguments", { 120, 20, 1, 1 }, { 170, 20, 1, 1 }, Picture::kDot },
    { "scale 1, image, 5 arguments", { 220, 20, 40, 40 }, { 270, 20, 40, 40 }, Picture::kWhole },
    { "scale 1, canvas, 5 arguments", { 320, 20, 40, 40 }, { 370, 20, 40, 40 }, Picture::kWhole },
    { "scale 1, image, 9 arguments", { 420, 20, 40, 40 }, { 470, 20, 40, 40 }, Picture::kWhole },
    { "scale 1, canvas, 9 arguments", { 520, 20, 40, 40 }, { 570, 20, 40, 40 }, Picture::kWhole },
    { "scale 1, image, half-pixel source", { 620, 20, 40, 40 }, { 670, 20, 40, 40 }, Picture::kRed },
    { "scale 1, canvas, half-pixel source", { 720, 20, 40, 40 }, { 770, 20, 40, 40 }, Picture::kRed },
    { "scale 1, width 0", { 820, 20, 0, 40 }, { 870, 20, 0, 40 }, Picture::kNone },
    { "scale 100, image, 3 arguments", { 20, 90, 100, 100 }, { 130, 90, 100, 100 }, Picture::kDot },
    { "scale 100, canvas, 3 arguments", { 240, 90, 100, 100 }, { 350, 90, 100, 100 }, Picture::kDot },
    { "scale 100, image, 5 arguments", { 460, 90, 40, 40 }, { 510, 90, 40, 40 }, Picture::kWhole },
    { "scale 100, canvas, 5 arguments", { 560, 90, 40, 40 }, { 610, 90, 40, 40 }, Picture::kWhole },
    { "scale 100, image, 9 arguments", { 660, 90, 40, 40 }, { 710, 90, 40, 40 }, Picture::kWhole },
    { "scale 100, canvas, 9 arguments", { 760, 90, 40, 40 }, { 810, 90, 40, 40 }, Picture::kWhole },
    { "scale 100, image, half-pixel source", { 860, 90, 40, 40 }, { 910, 90, 40, 40 }, Picture::kRed },
    { "scale 100, canvas, half-pixel source", { 960, 90, 40, 40 }, { 1010, 90, 40, 40 }, Picture::kRed },
    { "scale 100, width 0", { 1060, 90, 0, 40 }, { 1110, 90, 0, 40 }, Picture::kNone },
    { "scale 200, image, 3 arguments", { 20, 220, 200, 200 }, { 230, 220, 200, 200 }, Picture::kDot },
    { "scale 200, canvas, 3 arguments", { 440, 220, 200, 200 }, { 650, 220, 200, 200 }, Picture::kDot },
    { "scale 200, image, 5 arguments", { 860, 220, 40, 40 }, { 910, 220, 40, 40 }, Picture::kWhole },
    { "scale 200, canvas, 5 arguments", { 960, 220, 40, 40 }, { 1010, 220, 40, 40 }, Picture::kWhole },
    { "scale 200, image, 9 arguments", { 1060, 220, 40, 40 }, { 1110, 220, 40, 40 }, Picture::kWhole },
    { "scale 200, canvas, 9 arguments", { 1160, 220, 40, 40 }, { 1210, 220, 40, 40 }, Picture::kWhole },
    { "scale 200, image, half-pixel source", { 1260, 220, 40, 40 }, { 1310, 220, 40, 40 }, Picture::kRed },
    { "scale 200, canvas, half-pixel source", { 1360, 220, 40, 40 }, { 1410, 220, 40, 40 }, Picture::kRed },
    { "scale 200, width 0", { 1460, 220, 0, 40 }, { 1510, 220, 0, 40 }, Picture::kNone },
};

// Chromium's picture read as PageSiteRun::snapshotGrid reads the snapshot.
const std::vector<std::string> kBrowserGrid = {
    "..GGGGr.........",
    "rbrb............",
    "rrbbrrbbrrrrrr..",
    "rrbbrrbb........",
    "................",
    "................",
    "................",
    "................",
};

const std::vector<programtest::ColourClass> kPageColours = {
    { '.', 0, 0, 0 }, { 'r', 255, 0, 0 }, { 'G', 0, 255, 0 }, { 'b', 0, 0, 255 },
};

bool isSprite(const uint8_t* pixel)
{
    return (pixel[0] > 128 || pixel[1] > 128) && pixel[2] < 128;
}

bool isFill(const uint8_t* pixel)
{
    return pixel[0] < 128 && pixel[1] < 128 && pixel[2] > 128;
}

// The bounding box of the pixels `matches` takes near `expected` (8 pixels
// around it, and at least 40 wide and high), a box of 0 x 0 where none.
template <typename Match>
Box foundNear(const gl::RgbaImage& image, const Box& expected, Match matches)
{
    int left = image.width, top = image.height, right = -1, bottom = -1;
    const int x0 = std::max(expected.x - 8, 0), y0 = std::max(expected.y - 8, 0);
    const int x1 = std::min(expected.x + std::max(expected.w, 40) + 8, image.width);
    const int y1 = std::min(expected.y + std::max(expected.h, 40) + 8, image.height);
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            if (!matches(&image.pixels[(static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)) * 4]))
                continue;
            left = std::min(left, x);
            top = std::min(top, y);
            right = std::max(right, x);
            bottom = std::max(bottom, y);
        }
    }
    return right < 0 ? Box { 0, 0, 0, 0 } : Box { left, top, right - left + 1, bottom - top + 1 };
}

Box drawn(const Box& box)
{
    return box.w > 0 && box.h > 0 ? box : Box { 0, 0, 0, 0 };
}

TEST_F(DrawImagePageProgramTest, SpritesDrawnInWorldUnitsShowAsLargeAsTheFillRectBesideThem)
{
    makeSite("draw-image");
    for (const auto& mode : kStreamModes) {
        const std::string name = std::string("world-units") + (mode.empty() ? "-direct" : "-batch");
        SCOPED_TRACE(name);
        ASSERT_EQ(runPage("/draw-image/world-units.html", nullptr, mode), 0) << log;
        keepSnapshot(name);
        EXPECT_EQ(lines, std::vector<std::string>({ "done" })) << log;
        EXPECT_EQ(log.find("JS:ERROR"), std::string::npos) << log;
        const std::optional<gl::RgbaImage> image = gl::readPngFile(snapshotPath.string());
        ASSERT_TRUE(image.has_value()) << log;
        for (const Cell& cell : kCells) {
            SCOPED_TRACE(cell.what);
            EXPECT_EQ(foundNear(*image, cell.sprite, isSprite), drawn(cell.sprite));
            EXPECT_EQ(foundNear(*image, cell.fill, isFill), drawn(cell.fill));
            // The sprite's colours, a quarter of its width in from each side.
            const Box& s = cell.sprite;
            const int quarter = s.w / 4;
            if (cell.picture == Picture::kWhole) {
                expectSnapshot({ { "left half", s.x + quarter, s.y + s.h / 2, 255, 0, 0 },
                    { "right half", s.x + s.w - 1 - quarter, s.y + s.h / 2, 0, 255, 0 } });
            } else if (cell.picture != Picture::kNone) {
                expectSnapshot({ { "left", s.x + quarter, s.y + s.h / 2, 255, 0, 0 },
                    { "right", s.x + s.w - 1 - quarter, s.y + s.h / 2, 255, 0, 0 } });
            }
        }
        EXPECT_EQ(snapshotGrid(kPageColours), kBrowserGrid);
    }
}

// A game whose physics or tween makes a sprite's x NaN must not show the
// sprite at the left edge: each row draws the 8 x 8 sprite onto a canvas of
// its own and prints the pixels painted, as Chromium counts them.
TEST_F(DrawImagePageProgramTest, NumbersThatAreNotFiniteDrawNothing)
{
    const struct {
        const char* form;
        int painted;
    } rows[] = {
        { "3 finite", 64 }, { "3 x NaN", 0 }, { "3 x undefined", 0 }, { "3 y Infinity", 0 }, { "3 x -Infinity", 0 },
        { "5 finite", 1600 }, { "5 negative width", 1600 }, { "5 width 0", 0 }, { "5 x NaN", 0 }, { "5 width NaN", 0 },
        { "5 height Infinity", 0 }, { "5 width -Infinity", 0 }, { "9 finite", 1600 }, { "9 negative source width", 1600 },
        { "9 sx NaN", 0 }, { "9 sy Infinity", 0 }, { "9 sw Infinity", 0 }, { "9 sh NaN", 0 }, { "9 dx NaN", 0 },
        { "9 dy -Infinity", 0 }, { "9 dw Infinity", 0 }, { "9 dh NaN", 0 },
    };
    std::vector<std::string> expected;
    for (const char* source : { "image", "canvas" }) {
        for (const auto& row : rows)
            expected.push_back(std::string(source) + " " + row.form + ": " + std::to_string(row.painted));
    }
    expected.push_back("done");

    makeSite("draw-image");
    for (const auto& mode : kStreamModes) {
        const std::string name = std::string("not-finite") + (mode.empty() ? "-direct" : "-batch");
        SCOPED_TRACE(name);
        ASSERT_EQ(runPage("/draw-image/not-finite.html", nullptr, mode), 0) << log;
        keepSnapshot(name);
        EXPECT_EQ(lines, expected) << log;
        EXPECT_EQ(log.find("JS:ERROR"), std::string::npos) << log;
        // The screen shows each row's canvas on grey, 140 pixels apart: the
        // first row's sprite at its canvas's (10, 10), and nothing at the
        // left edge of the next row's canvas, where a NaN x would put it.
        expectSnapshot({ { "image, 3 finite", 31, 31, 255, 0, 0 }, { "image, 3 x NaN", 161, 31, 64, 64, 64 },
            { "canvas, 3 finite", 31, 211, 255, 0, 0 }, { "canvas, 3 x NaN", 161, 211, 64, 64, 64 } });
    }
}

} // namespace
