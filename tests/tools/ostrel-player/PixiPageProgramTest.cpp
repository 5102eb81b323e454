// A Pixi 7 application (pinned in third_party/js as a test fixture) at the
// device's pixel ratio with automatic density, in the built ostrel-player on
// the shipped screen: its canvas has twice the pixels of its CSS box, and
// Pixi maps a tap through that box only when the canvas is connected to the
// page. A tap on its button must land where it was made, in the WebGL build
// and in the canvas build of the legacy package, with the batch stream off
// and on.

#include "PageSiteRun.h"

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

} // namespace
