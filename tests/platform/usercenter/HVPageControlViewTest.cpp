#include "platform/usercenter/HVPageControlView.h"

#include "os/ui/ImageView.h"
#include "os/ui/Label.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A control of that size with the dots given, laid out.
std::shared_ptr<HVPageControlView> laidOut(double width, double height,
    const std::function<void(HVPageControlView&)>& configure)
{
    auto control = std::make_shared<HVPageControlView>(ui::Rect(0, 0, width, height));
    configure(*control);
    control->layoutSubviews();
    return control;
}

std::vector<std::string> shownNumbers(const HVPageControlView& control)
{
    std::vector<std::string> numbers;
    for (size_t i = 0; i < control.labelNormals().size(); ++i) {
        if (!control.labelNormals()[i]->isHidden())
            numbers.push_back(control.labelNormals()[i]->text());
        if (!control.labelSelecteds()[i]->isHidden())
            numbers.push_back("[" + control.labelSelecteds()[i]->text() + "]");
    }
    return numbers;
}

TEST(HVPageControlViewTest, CurrentPageAndScaleStayInTheirRanges)
{
    HVPageControlView control(ui::Rect(0, 0, 200, 20));
    control.setNumberOfPages(5);
    const std::pair<int64_t, int64_t> pages[] = { { 7, 4 }, { 5, 4 }, { 2, 2 }, { 0, 0 }, { -3, 0 } };
    for (const auto& [asked, kept] : pages) {
        control.setCurrentPage(asked);
        EXPECT_EQ(control.currentPage(), kept) << asked;
    }
    const std::pair<double, double> scales[] = { { 3, 2 }, { 0.5, 1 }, { 1.5, 1.5 } };
    for (const auto& [asked, kept] : scales) {
        control.setTransformScale(asked);
        EXPECT_EQ(control.transformScale(), kept) << asked;
    }
    // The chainable forms go through the same setters.
    control.pages()(3).page()(9).pageScale()(7);
    EXPECT_EQ(control.numberOfPages(), 3);
    EXPECT_EQ(control.currentPage(), 2);
    EXPECT_EQ(control.transformScale(), 2);
}

TEST(HVPageControlViewTest, DotsThatDoNotFitShrinkWhileTheCurrentOneKeepsItsSize)
{
    // Eight 26-point dots with the default margin of 6 in 150 points: the
    // plain dots share what the current dot and the margins leave.
    auto control = laidOut(150, 46, [](HVPageControlView& c) {
        c.pages()(8).pageWidth()(26).pageHeight()(26);
        c.setCurrentPageSizeWidth(26);
        c.setCurrentPageSizeHeight(26);
    });
    EXPECT_DOUBLE_EQ(control->pageSizeWidth(), (150.0 - 42 - 26) / 8);
    EXPECT_DOUBLE_EQ(control->pageNormals()[1]->frame().width(), 10.25);
    EXPECT_DOUBLE_EQ(control->pageSelecteds()[0]->frame().width(), 26);

    // A control lower than its dots draws them at its own height.
    auto low = laidOut(200, 20, [](HVPageControlView& c) {
        c.pages()(3).pageHeight()(26);
        c.setCurrentPageSizeHeight(26);
    });
    EXPECT_EQ(low->pageNormals()[1]->frame().height(), 20);
    EXPECT_EQ(low->pageSelecteds()[0]->frame().height(), 20);
}

TEST(HVPageControlViewTest, AlignmentsPlaceTheRow)
{
    auto dotsOf = [](int64_t alignment) {
        return laidOut(100, 20, [alignment](HVPageControlView& c) {
            c.pages()(3).pageWidth()(10).pageAlignment()(alignment);
            c.setCurrentPageSizeWidth(10);
        });
    };
    // Spread: equal gaps at both ends and between, written back.
    auto spread = dotsOf(HVPageControlAlignmentSpread);
    EXPECT_DOUBLE_EQ(spread->pageMargin(), 17.5);
    EXPECT_DOUBLE_EQ(spread->pageSelecteds()[0]->frame().minX(), 17.5);
    EXPECT_DOUBLE_EQ(spread->pageNormals()[2]->frame().minX(), 17.5 * 3 + 20);
    // Centred (0, and any unknown value such as 3), left and right.
    EXPECT_DOUBLE_EQ(dotsOf(0)->pageSelecteds()[0]->frame().minX(), (100 - 12 - 30) / 2.0);
    EXPECT_DOUBLE_EQ(dotsOf(3)->pageSelecteds()[0]->frame().minX(), (100 - 12 - 30) / 2.0);
    EXPECT_DOUBLE_EQ(dotsOf(HVPageControlAlignmentLeft)->pageSelecteds()[0]->frame().minX(), 6);
    EXPECT_DOUBLE_EQ(dotsOf(HVPageControlAlignmentRight)->pageNormals()[2]->frame().maxX(), 100 - 6);
}

TEST(HVPageControlViewTest, DotViewsFollowThePageCountAndNumbersTheType)
{
    // No pages: no dots, and no size correction (it would divide by zero).
    auto control = laidOut(150, 46, [](HVPageControlView& c) { c.pageWidth()(26).showPageIndex()(true); });
    EXPECT_TRUE(control->pageNormals().empty());
    EXPECT_EQ(control->pageSizeWidth(), 26);
    control->setNumberOfPages(3);
    control->setCurrentPage(1);
    control->layoutSubviews();
    ASSERT_EQ(control->pageNormals().size(), 3u);
    const auto first = control->pageNormals()[0];
    EXPECT_EQ(shownNumbers(*control), (std::vector<std::string> { "1", "[2]", "3" }));
    EXPECT_TRUE(control->pageNormals()[1]->isHidden());
    EXPECT_FALSE(control->pageSelecteds()[1]->isHidden());
    // A page change moves the mark without new views.
    control->setCurrentPage(2);
    control->layoutSubviews();
    EXPECT_EQ(control->pageNormals()[0], first);
    EXPECT_EQ(shownNumbers(*control), (std::vector<std::string> { "1", "2", "[3]" }));

    // Bars never show numbers and switch them off; round dots are circles.
    control->setPageControlType(HVPageControlTypeBar);
    control->layoutSubviews();
    EXPECT_FALSE(control->showPageNumber());
    EXPECT_TRUE(shownNumbers(*control).empty());
    EXPECT_LE(control->pageNormals()[0]->frame().height(), 2);
    auto round = laidOut(150, 46, [](HVPageControlView& c) { c.pages()(2).pageHeight()(20).pageType()(1); });
    EXPECT_EQ(round->pageNormals()[1]->cornerRadius(), 10);

    // One page hides everything when asked to; two pages show again.
    auto single = laidOut(150, 46, [](HVPageControlView& c) { c.pages()(1).hidesPageWhileSingle()(true); });
    single->setNumberOfPages(2);
    single->layoutSubviews();
    single->setNumberOfPages(1);
    single->layoutSubviews();
    for (const auto& view : single->subviews())
        EXPECT_TRUE(view->isHidden());
    single->setNumberOfPages(2);
    single->layoutSubviews();
    EXPECT_FALSE(single->pageNormals()[1]->isHidden());
    EXPECT_FALSE(single->pageSelecteds()[0]->isHidden());
}

} // namespace
