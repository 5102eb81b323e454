#include "os/ui/CollectionView.h"
#include "os/ui/PageControl.h"

#include "ImageTestSupport.h"
#include "ListTestSupport.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <numbers>

namespace ui {
namespace {

using namespace std::chrono_literals;

TEST(PageControl, KeepsItsPageInRangeAndLinesItsDotsUpInTheMiddle)
{
    PageControl control(Rect(0, 0, 100, 26));
    EXPECT_EQ(control.indicatorFrame(0), Rect());
    control.setNumberOfPages(3);
    control.setCurrentPage(7);
    EXPECT_EQ(control.currentPage(), 2u);
    control.setNumberOfPages(2);
    EXPECT_EQ(control.currentPage(), 1u);
    // Two dots of 7 with 9 between them: 23 wide, centred.
    EXPECT_EQ(PageControl::sizeForNumberOfPages(2), (Size { 23, PageControl::kHeight }));
    EXPECT_EQ(control.indicatorFrame(0), Rect(38.5, 9.5, 7, 7));
    EXPECT_EQ(control.indicatorFrame(1), Rect(54.5, 9.5, 7, 7));
    EXPECT_EQ(control.indicatorFrame(2), Rect());
    control.setNumberOfPages(1);
    EXPECT_FALSE(control.indicatorFrame(0).isEmpty());
    control.setHidesForSinglePage(true);
    EXPECT_TRUE(control.indicatorFrame(0).isEmpty());
}

// A paged grid of two pages, six cells each, with an upright page control
// beside it that follows the page the grid comes to rest on, as a seat grid
// does.
class PagedGridTest : public test::ListTest, private CollectionViewDataSource {
protected:
    void SetUp() override
    {
        ListTest::SetUp();
        window->setBackgroundColor(Color::blackColor());
        CollectionViewFlowLayout layout;
        layout.itemSize = { 60, 60 };
        layout.minimumLineSpacing = 20;
        layout.minimumInteritemSpacing = 20;
        layout.sectionInset = { 20, 20, 0, 20 };
        // Rows of three 60-point cells 20 apart: a page of 160 shows two rows.
        grid = std::make_shared<CollectionView>(Rect(40, 40, 280, 160), layout);
        grid->registerClass<CollectionViewCell>("seat");
        grid->setDataSource(this);
        grid->setPagingEnabled(true);
        grid->setDidEndDeceleratingHandler([this](ScrollView& scroll) {
            control->setCurrentPage(static_cast<size_t>(scroll.contentOffset().y / scroll.bounds().height()));
        });
        control->setNumberOfPages(2);
        control->setCurrentPageIndicatorTintColor(test::kRed);
        control->setPageIndicatorTintColor(Color::whiteColor());
        control->sizeToFit();
        control->setCenter({ 20, grid->frame().midY() });
        control->setTransform(AffineTransform::rotation(std::numbers::pi / 2));
        window->addSubview(grid);
        window->addSubview(control);
        window->layoutIfNeeded();
    }

    // The colour at the middle of a dot, on the screen.
    Color dotColor(size_t page)
    {
        const Rect dot = control->indicatorFrame(page);
        const Point at = control->convertPoint({ dot.midX(), dot.midY() }, nullptr);
        return test::snapshotColorAt(*window, folder.file("grid.png"), static_cast<int>(std::floor(at.x)),
            static_cast<int>(std::floor(at.y)));
    }

    std::shared_ptr<CollectionView> grid;
    std::shared_ptr<PageControl> control = std::make_shared<PageControl>();
    test::TempFolder folder;

private:
    size_t numberOfItemsInSection(CollectionView&, size_t) override { return 12; }
    std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(CollectionView& list, const IndexPath& path) override
    {
        return list.dequeueReusableCell("seat", path);
    }
};

TEST_F(PagedGridTest, ScrollingToTheSecondPageLightsTheSecondDot)
{
    // Turned upright, the dots run top to bottom.
    const Point first = control->convertPoint(control->indicatorFrame(0).center(), nullptr);
    const Point second = control->convertPoint(control->indicatorFrame(1).center(), nullptr);
    EXPECT_NEAR(first.x, second.x, 1e-9);
    EXPECT_LT(first.y, second.y);
    EXPECT_TRUE(test::colorNear(dotColor(0), test::kRed));
    EXPECT_TRUE(test::colorNear(dotColor(1), Color::whiteColor()));

    // A drag of more than half a page, and the glide to the page's edge.
    drag({ 180, 180 }, { 180, 60 });
    EXPECT_EQ(control->currentPage(), 0u);
    advance(500ms);
    EXPECT_EQ(grid->contentOffset().y, 160);
    EXPECT_EQ(control->currentPage(), 1u);
    EXPECT_TRUE(test::colorNear(dotColor(0), Color::whiteColor()));
    EXPECT_TRUE(test::colorNear(dotColor(1), test::kRed));
    // The seventh cell is in sight, the first is not.
    EXPECT_FALSE(grid->cellForItemAtIndexPath({ 0, 0 }));
    EXPECT_TRUE(grid->cellForItemAtIndexPath({ 0, 6 }));
}

} // namespace
} // namespace ui
