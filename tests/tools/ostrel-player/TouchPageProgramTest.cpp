// Taps on a page's canvas in the built ostrel-player on the shipped screen:
// a 400 x 200 canvas fills the view whatever its CSS size, and the page
// reads its box where the picture shows, so a tap on the cross drawn at the
// canvas's centre maps to (200, 100) the usual way; the touch event starts
// at the canvas and bubbles to the document and the window.

#include "PageSiteRun.h"

namespace {

using programtest::PixelProbe;

class TouchPageProgramTest : public programtest::PageSiteRun {};

TEST_F(TouchPageProgramTest, ATapOnTheCentreCrossMapsToTheCanvasCentreForEveryCssSize)
{
    makeSite("touch");
    const struct {
        const char* css;
        const char* client; // clientWidth x clientHeight and the style's size read back
        bool bars; // letterboxed by the page's margins
    } rows[] = {
        { "none", "client 812x375 style 812pxx375px", false },
        { "percent", "client 812x375 style 812pxx375px", false },
        { "vw", "client 812x375 style 812pxx375px", false },
        { "other", "client 812x375 style 812pxx375px", false },
        { "fit", "client 750x375 style 750pxx375px", true },
    };
    for (const auto& mode : kStreamModes) {
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(row.css) + (mode.empty() ? " direct" : " batch stream"));
            ASSERT_EQ(runPage(std::string("/touch/cross.html?css=") + row.css, true, mode), 0) << log;
            EXPECT_EQ(lines,
                std::vector<std::string>({ "tap 200,100", row.client, "target true current true touch target true time number bubbles true",
                    "heard canvas ontouchstart, canvas listener, document true true, window true", "done" }))
                << log;
            EXPECT_EQ(log.find("JS:ERROR"), std::string::npos) << log;
            // The cross stands at the centre of the screen, grey around it;
            // a fitted canvas leaves black bars 31 points wide beside it.
            std::vector<PixelProbe> probes = { { "cross centre", 812, 375, 255, 0, 0 },
                { "cross arm", 812 + 20, 375, 255, 0, 0 }, { "beside the cross", 812 + 100, 375 + 100, 128, 128, 128 } };
            probes.push_back(row.bars ? PixelProbe { "left bar", 30, 375, 0, 0, 0 } : PixelProbe { "left edge", 30, 375, 128, 128, 128 });
            expectSnapshot(probes);
        }
    }
}

} // namespace
