// What the document's operations give a page in the built ostrel-player: the
// node a tree change moved, elements made by their classes, the window's
// functions called bare, an element's resolved style, ids and classes set as
// properties, lookups that find nothing, an image's picture size and the
// element at a point.

#include "PageSiteRun.h"

namespace {

class DomResultsPageProgramTest : public programtest::PageSiteRun {};

TEST_F(DomResultsPageProgramTest, OperationsGiveWhatTheStandardGives)
{
    makeSite("dom");
    for (const auto& mode : kStreamModes) {
        SCOPED_TRACE(mode.empty() ? "direct" : "batch stream");
        ASSERT_EQ(runPage("/dom/results.html", nullptr, mode), 0) << log;
        EXPECT_EQ(lines,
            std::vector<std::string>({
                "appendChild true",
                "insertBefore true",
                "removeChild true",
                "chained true",
                "body constructor true",
                "div constructor true",
                "canvas constructor true",
                "plain object true",
                "bare addEventListener 1",
                "computed style 812px 375px 0px 0px",
                "id property true true game game box",
                "className property 1 true layer layer \"\"",
                "no match null null",
                "naturalWidth before load 0x0",
                "naturalWidth 32x32",
                "done",
            }))
            << log;
        EXPECT_EQ(log.find("JS:ERROR"), std::string::npos) << log;
    }
}

// The element a player sees at a point, as headless Chromium answers for
// the same page: the canvas, a placed element over it, the body around them
// and null outside the window.
TEST_F(DomResultsPageProgramTest, ElementFromPointAnswersTheElementShownThere)
{
    makeSite("dom");
    for (const auto& mode : kStreamModes) {
        SCOPED_TRACE(mode.empty() ? "direct" : "batch stream");
        ASSERT_EQ(runPage("/dom/point.html", nullptr, mode), 0) << log;
        EXPECT_EQ(lines,
            std::vector<std::string>({
                "120,70 canvas",
                "170,120 over",
                "420,170 canvas", // over the element with a z-index of -1
                "720,320 body", // the hidden element
                "460,70 canvas", // the element that takes no pointer
                "499,249 canvas",
                "500,250 body",
                "50,20 body",
                "811,374 body",
                "-1,10 null",
                "812,10 null",
                "10,375 null",
                "done",
            }))
            << log;
        EXPECT_EQ(log.find("JS:ERROR"), std::string::npos) << log;
    }
}

} // namespace
