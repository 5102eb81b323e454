// What the document's operations give a page in the built ostrel-player: the
// node a tree change moved, elements made by their classes, the window's
// functions called bare, an element's resolved style and an image's
// picture size.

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
                "naturalWidth before load 0x0",
                "naturalWidth 32x32",
                "done",
            }))
            << log;
        EXPECT_EQ(log.find("JS:ERROR"), std::string::npos) << log;
    }
}

} // namespace
