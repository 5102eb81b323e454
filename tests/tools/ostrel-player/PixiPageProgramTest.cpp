// A Pixi 7 application (pinned in third_party/js as a test fixture) at the
// device's pixel ratio with automatic density, in the built ostrel-player on
// the shipped screen, in the WebGL build and in the canvas build of the
// legacy package, with the batch stream off and on. Its canvas has twice the
// pixels of its CSS box, and Pixi maps a tap through that box only when the
// canvas is connected to the page: a tap on its button must land where it
// was made. A text it changes is drawn again on a canvas that Pixi sizes and
// then scales: the last text shows where Chromium shows it.

#include "PageSiteRun.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

class PixiPageProgramTest : public programtest::PageSiteRun {};

TEST_F(PixiPageProgramTest, ATapOnAButtonLandsWhereItWasMade)
{
    makeSite("pixi", { { OSTREL_PIXI_SCRIPT, "pixi.min.js" }, { OSTREL_PIXI_LEGACY_SCRIPT, "pixi-legacy.min.js" } });
    const struct {
        const char* query;
        const char* ready;
    } builds[] = {
        { "?webgl", "ready webgl view 1624x750 css 812pxx375px" },
        { "", "ready canvas view 1624x750 css 812pxx375px" },
    };
    for (const auto& mode : kStreamModes) {
        for (const auto& build : builds) {
            SCOPED_TRACE(std::string(build.ready) + (mode.empty() ? " direct" : " batch stream"));
            ASSERT_EQ(runPage(std::string("/pixi/index.html") + build.query, "[595, 187]", mode), 0) << log;
            EXPECT_EQ(lines, std::vector<std::string>({ build.ready, "tap 595,187 button true", "done" })) << log;
            EXPECT_EQ(log.find("JS:ERROR"), std::string::npos) << log;
            // The button centred on (595, 187) points, the background beside it.
            expectSnapshot({ { "button", 1190, 374, 48, 192, 64 }, { "background", 400, 374, 32, 32, 64 } });
        }
    }
}

// The box and the count of the light pixels of a snapshot (every channel
// above 128): the white text on Pixi's dark blue.
struct LightPixels {
    int left = 0, top = 0, width = 0, height = 0, count = 0;
};

LightPixels lightPixels(const gl::RgbaImage& image)
{
    int left = image.width, top = image.height, right = -1, bottom = -1, count = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const uint8_t* p = &image.pixels[(static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)) * 4];
            if (p[0] <= 128 || p[1] <= 128 || p[2] <= 128)
                continue;
            ++count;
            left = std::min(left, x);
            top = std::min(top, y);
            right = std::max(right, x);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0)
        return {};
    return { left, top, right - left + 1, bottom - top + 1, count };
}

TEST_F(PixiPageProgramTest, ATextChangedSeveralTimesShowsItsLastText)
{
    makeSite("pixi", { { OSTREL_PIXI_SCRIPT, "pixi.min.js" }, { OSTREL_PIXI_LEGACY_SCRIPT, "pixi-legacy.min.js" } });
    // Chromium's "SCORE 4444": both builds give the same pixels.
    const LightPixels browser { 206, 219, 595, 72, 13124 };
    for (const auto& mode : kStreamModes) {
        for (const char* query : { "?webgl", "" }) {
            const std::string name = std::string("text") + (*query ? "-webgl" : "-canvas") + (mode.empty() ? "-direct" : "-batch");
            SCOPED_TRACE(name);
            ASSERT_EQ(runPage(std::string("/pixi/text.html") + query, nullptr, mode), 0) << log;
            keepSnapshot(name);
            EXPECT_EQ(lines, std::vector<std::string>({ "SCORE 0", "SCORE 1", "SCORE 22", "SCORE 333", "SCORE 4444", "done" }))
                << log;
            EXPECT_EQ(log.find("JS:ERROR"), std::string::npos) << log;
            const std::optional<gl::RgbaImage> image = gl::readPngFile(snapshotPath.string());
            ASSERT_TRUE(image.has_value()) << log;
            // The text rasterisers differ by a pixel at the glyphs' edges.
            const LightPixels shown = lightPixels(*image);
            const bool near = std::abs(shown.left - browser.left) <= 3 && std::abs(shown.top - browser.top) <= 3
                && std::abs(shown.width - browser.width) <= 6 && std::abs(shown.height - browser.height) <= 6
                && std::abs(shown.count - browser.count) <= browser.count / 20;
            EXPECT_TRUE(near) << "light pixels at " << shown.left << "," << shown.top << " " << shown.width << "x"
                              << shown.height << ", " << shown.count << " of them; Chromium's at 206,219 595x72, 13124";
        }
    }
}

} // namespace
