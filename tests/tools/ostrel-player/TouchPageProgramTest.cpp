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
        const char* tapAt; // the cross, in view points
        const char* client; // clientWidth x clientHeight and the style's size read back
        std::vector<PixelProbe> probes; // besides the cross itself
    } rows[] = {
        { "none", kViewCentre, "client 812x375 style 812pxx375px", { { "left edge", 30, 375, 128, 128, 128 } } },
        { "percent", kViewCentre, "client 812x375 style 812pxx375px", { { "left edge", 30, 375, 128, 128, 128 } } },
        { "vw", kViewCentre, "client 812x375 style 812pxx375px", { { "left edge", 30, 375, 128, 128, 128 } } },
        // As a browser shows it: 600 x 300 points from the top left.
        { "other", "[300, 150]", "client 600x300 style 600pxx300px",
            { { "inside the canvas", 1150, 550, 128, 128, 128 }, { "right of the canvas", 1300, 300, 0, 0, 0 },
                { "below the canvas", 600, 650, 0, 0, 0 } } },
        // Fitted and centred by its margin: black bars 31 points wide.
        { "fit", kViewCentre, "client 750x375 style 750pxx375px",
            { { "left bar", 30, 375, 0, 0, 0 }, { "inside the left edge", 70, 375, 128, 128, 128 } } },
    };
    for (const auto& mode : kStreamModes) {
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(row.css) + (mode.empty() ? " direct" : " batch stream"));
            ASSERT_EQ(runPage(std::string("/touch/cross.html?css=") + row.css, row.tapAt, mode), 0) << log;
            EXPECT_EQ(lines,
                std::vector<std::string>({ "tap 200,100", row.client, "target true current true touch target true time number bubbles true",
                    "heard canvas ontouchstart, canvas listener, document true true, window true", "done" }))
                << log;
            EXPECT_EQ(log.find("JS:ERROR"), std::string::npos) << log;
            // The cross where the tap went, grey around it.
            const int x = row.tapAt == kViewCentre ? 812 : 600, y = row.tapAt == kViewCentre ? 375 : 300;
            std::vector<PixelProbe> probes = { { "cross centre", x, y, 255, 0, 0 }, { "cross arm", x + 16, y, 255, 0, 0 },
                { "beside the cross", x + 60, y + 40, 128, 128, 128 } };
            probes.insert(probes.end(), row.probes.begin(), row.probes.end());
            expectSnapshot(probes);
        }
    }
}

} // namespace
