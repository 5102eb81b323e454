// A canvas whose width or height a page sets starts afresh, in the built
// ostrel-player on the shipped screen, with the batch stream off and on: its
// 2D context takes its default state (transform, fill style, save stack,
// clip, alpha, composite) and its picture is cleared, also when the value
// set is the one it had and when the drawing before it is still to be
// rendered. The counts expected are the ones headless Chromium gave for the
// same page (812 x 375 at scale 2). Chromium's default fill is black and the
// engine's white, so the page reports a painted pixel's colour only as that
// of a new context's fill ("default") or not.

#include "PageSiteRun.h"

#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

class CanvasResetPageProgramTest : public programtest::PageSiteRun {};

std::vector<std::string> browserLines()
{
    std::vector<std::string> lines;
    for (const char* state : { "scale", "translate", "fill style", "save stack", "clip", "alpha", "composite" }) {
        for (const char* size : { "width new", "width same", "height new", "height same" })
            lines.push_back(std::string(state) + ", " + size + ": 100 default");
    }
    lines.insert(lines.end(), { "drawn and read, width same: 100 default",
                                  "alpha set again, width same: 0 default, read 1 source-over",
                                  "scaled at each of 4 resizes: 400 default",
                                  "image smoothing after width same, height new: true true", "done" });
    return lines;
}

TEST_F(CanvasResetPageProgramTest, SettingTheWidthOrHeightStartsTheCanvasAfresh)
{
    makeSite("canvas-reset");
    const std::vector<std::string> expected = browserLines();
    for (const auto& mode : kStreamModes) {
        const std::string name = std::string("states") + (mode.empty() ? "-direct" : "-batch");
        SCOPED_TRACE(name);
        ASSERT_EQ(runPage("/canvas-reset/states.html", nullptr, mode), 0) << log;
        keepSnapshot(name);
        EXPECT_EQ(lines, expected) << log;
        EXPECT_EQ(log.find("JS:ERROR"), std::string::npos) << log;

        // The screen shows each row's canvas, four a column, 130 pixels
        // apart, on grey: the green square drawn before the size was set
        // never shows, and the fill after it does (but in the row whose
        // alpha was set to 0 again).
        const std::optional<gl::RgbaImage> image = gl::readPngFile(snapshotPath.string());
        ASSERT_TRUE(image.has_value()) << log;
        const auto pixel = [&image](int x, int y) {
            const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(image->width) + static_cast<size_t>(x)) * 4;
            return std::vector<int> { image->pixels[at], image->pixels[at + 1], image->pixels[at + 2] };
        };
        const std::vector<int> grey = { 64, 64, 64 };
        for (size_t i = 0; i + 1 < expected.size(); ++i) {
            if (expected[i].starts_with("image smoothing"))
                continue;
            SCOPED_TRACE(expected[i]);
            const int left = 20 + static_cast<int>(i / 4) * 130;
            const int top = 20 + static_cast<int>(i % 4) * 130;
            EXPECT_EQ(pixel(left + 75, top + 75), grey) << "where the green square was";
            if (expected[i].starts_with("alpha set again"))
                EXPECT_EQ(pixel(left + 5, top + 5), grey) << "the fill at alpha 0";
            else
                EXPECT_NE(pixel(left + 5, top + 5), grey) << "the fill";
        }
    }
}

// The colours the timer page fills its canvas with, one per size, and the
// white of its centre square; black is the screen with nothing shown.
const std::vector<programtest::ColourClass> kTimerColours = {
    { 'r', 255, 0, 0 }, { 'g', 0, 255, 0 }, { 'b', 0, 0, 255 }, { 'y', 255, 255, 0 }, { 'w', 255, 255, 255 }, { '.', 0, 0, 0 },
};

char colourAt(const gl::RgbaImage& image, int x, int y)
{
    const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)) * 4;
    for (const programtest::ColourClass& colour : kTimerColours) {
        if (std::abs(image.pixels[at] - colour.r) <= 12 && std::abs(image.pixels[at + 1] - colour.g) <= 12
            && std::abs(image.pixels[at + 2] - colour.b) <= 12)
            return colour.mark;
    }
    return '?';
}

// A page that resizes its shown canvas from a timer every 30 frames, as a
// game that debounces its resize does, and draws in its frame callbacks:
// every frame the screen shows, read one by one from the first the page
// drew, holds the page's picture (Chromium shows no black frame in 258
// frames of a screencast). A page that stops drawing after a resize shows
// the cleared canvas, as a browser does.
TEST_F(CanvasResetPageProgramTest, ACanvasResizedFromATimerNeverShowsABlackFrame)
{
    makeSite("canvas-reset");
    for (const auto& mode : kStreamModes) {
        const std::string name = std::string("timer") + (mode.empty() ? "-direct" : "-batch");
        SCOPED_TRACE(name);
        programtest::TempFolder frames;
        const std::filesystem::path drive = frames.path() / "drive.jsonl";
        {
            std::ofstream file(drive);
            for (int frame = 10; frame < 1800; ++frame) {
                char path[32];
                std::snprintf(path, sizeof path, "/%05d.png", frame);
                file << R"({"frame": )" << frame << R"(, "snapshot": ")" << (frames.path().string() + path) << "\"}\n";
            }
        }
        std::vector<std::string> options = mode;
        options.insert(options.end(), { "--drive", drive.string() });
        // A snapshot of every frame is slow on a busy machine.
        ASSERT_EQ(runPage("/canvas-reset/timer.html", nullptr, options, std::chrono::seconds(900)), 0) << log;
        EXPECT_EQ(log.find("JS:ERROR"), std::string::npos) << log;
        std::vector<std::string> expected = { "ready" };
        for (int resize = 1; resize <= 8; ++resize)
            expected.push_back("resize " + std::to_string(resize));
        expected.push_back("done");
        EXPECT_EQ(lines, expected) << log;

        // Each frame's background (read inside the top left) and centre.
        int read = 0, changes = 0;
        char last = 0;
        for (int frame = 10; frame < 1800; ++frame) {
            char path[32];
            std::snprintf(path, sizeof path, "/%05d.png", frame);
            const std::optional<gl::RgbaImage> image = gl::readPngFile(frames.path().string() + path);
            if (!image)
                break;
            ASSERT_EQ(image->width, kSnapshotWidth);
            const char background = colourAt(*image, 40, 40);
            const char centre = colourAt(*image, kSnapshotWidth / 2, kSnapshotHeight / 2);
            if (read == 0 && background == '.')
                continue; // the page has not drawn yet
            ++read;
            EXPECT_TRUE(background != '.' && background != '?' && background != 'w' && centre == 'w')
                << "frame " << frame << ": background " << background << ", centre " << centre;
            if (last && background != last)
                ++changes;
            last = background;
        }
        // Eight resizes 30 frames apart: the frames of at least six sizes.
        EXPECT_GE(read, 200) << log;
        EXPECT_GE(changes, 5) << log;
    }
    for (const auto& mode : kStreamModes) {
        SCOPED_TRACE(std::string("stop") + (mode.empty() ? "-direct" : "-batch"));
        ASSERT_EQ(runPage("/canvas-reset/timer.html?stop=3", nullptr, mode), 0) << log;
        const std::optional<gl::RgbaImage> image = gl::readPngFile(snapshotPath.string());
        ASSERT_TRUE(image.has_value()) << log;
        EXPECT_EQ(colourAt(*image, 40, 40), '.');
        EXPECT_EQ(colourAt(*image, kSnapshotWidth / 2, kSnapshotHeight / 2), '.');
    }
}

} // namespace
