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
                                  "scaled at each of 4 resizes: 400 default", "done" });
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

} // namespace
