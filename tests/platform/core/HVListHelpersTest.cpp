/*
 * Exercises the empty views and the pull and paging refresh wrappers on real list views, with
 * images read from the assembled SDK bundle. The fixture pins the screen, the clock and the main
 * bundle path before each test and puts them back afterwards, because all three are shared by the
 * whole process. One test walks a table of empty-view makers and then lays one out in a table. The
 * other drives a header and a footer through triggering, ending and running out of pages, where
 * each step starts from the state the previous one left.
 */
#include "platform/core/HVColor.h"
#include "platform/core/HVEmptyViewHelper.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVRefresh.h"
#include "platform/core/HVSDKResource.h"

#include "os/foundation/Bundle.h"
#include "os/foundation/Clock.h"
#include "os/ui/ImageView.h"
#include "os/ui/Label.h"
#include "os/ui/RefreshControl.h"
#include "os/ui/Screen.h"
#include "os/ui/TableView.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// The assembled bundle's SDK images on a 414 × 736 screen of scale 3, on the
// manual clock.
class HVListHelpersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The old size and scale are kept first, as the main screen is one shared object and
        // TearDown must restore it for other tests.
        ui::Screen& screen = ui::Screen::mainScreen();
        m_size = screen.bounds().size;
        m_scale = screen.scale();
        screen.setBounds({ 414, 736 });
        screen.setScale(3);
        foundation::setClock(&m_clock);
        foundation::Bundle::setMainBundlePath(OSTREL_BUNDLE_DIR);
        // Follows the change of path, here and in TearDown, so that the SDK bundle is looked up
        // under the path now in force.
        hv_resetSDKResourceBundleForTesting();
    }
    void TearDown() override
    {
        foundation::Bundle::setMainBundlePath("");
        hv_resetSDKResourceBundleForTesting();
        // The clock was installed by address, so it is taken out before the fixture member it
        // points to is destroyed.
        foundation::setClock(nullptr);
        ui::Screen::mainScreen().setBounds(m_size);
        ui::Screen::mainScreen().setScale(m_scale);
    }

    foundation::ManualClock m_clock;
    ui::Size m_size;
    double m_scale = 1;
};

TEST_F(HVListHelpersTest, EmptyViewsCarryTheirImageAndTitleAndFillTheWholeList)
{
    // Each row holds a pointer to the maker, so one loop can check them all. The two coupon views
    // share an image and differ in their title alone.
    const struct {
        std::shared_ptr<ui::EmptyStateView> (*make)();
        const char* title;
        const char* image;
    } rows[] = {
        { HVEmptyViewHelper::normalEmptyView, "暂无数据", "empty_icon/nodata_empty" },
        { HVEmptyViewHelper::couponEmptyView, "暂无代金券", "empty_icon/coupon_empty" },
        { HVEmptyViewHelper::discountCouponEmptyView, "暂无优惠券", "empty_icon/coupon_empty" },
        { HVEmptyViewHelper::giftEmptyView, "暂无礼包", "empty_icon/gift_empty" },
        { HVEmptyViewHelper::noticeEmptyView, "暂无公告", "empty_icon/notice_empty" },
        { HVEmptyViewHelper::recordEmptyView, "暂无记录", "empty_icon/record_empty" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.title);
        auto view = row.make();
        EXPECT_EQ(view->titleLabel().text(), row.title);
        EXPECT_EQ(view->detailLabel().text(), "");
        EXPECT_EQ(view->titleLabel().textColor(), hv_mediumWhiteColor());
        EXPECT_EQ(view->titleLabel().font(), hv_regularFontOfSize(16));
        const auto& image = view->imageView().image();
        ASSERT_TRUE(image);
        // The expected image is looked up by the row's path at run time, so the test holds no
        // pixel sizes of its own. The scale of 3 below matches the screen set in SetUp.
        EXPECT_EQ(image->pixelWidth(), hv_imagePathForResource(row.image)->pixelWidth());
        EXPECT_EQ(image->scale(), 3);
    }

    // Given to an empty list with a content inset, it fills the whole list.
    auto table = std::make_shared<ui::TableView>(ui::Rect(0, 0, 300, 400));
    // Insets of 50 at the top and 20 at the bottom would leave 330 of the 400 points. The expected
    // height of 400 shows that they are not subtracted.
    table->setContentInset({ 50, 0, 20, 0 });
    auto empty = HVEmptyViewHelper::normalEmptyView();
    table->setEmptyStateView(empty);
    table->reloadData();
    table->layoutIfNeeded();
    EXPECT_FALSE(empty->isHidden());
    EXPECT_EQ(empty->superview(), table.get());
    EXPECT_EQ(empty->frame().size, ui::Size(300, 400));
}

TEST_F(HVListHelpersTest, RefreshWrappersDressTheControlsOnceAndDriveThem)
{
    auto scroll = std::make_shared<ui::ScrollView>(ui::Rect(0, 0, 300, 400));
    scroll->setContentSize({ 300, 1000 });
    int refreshes = 0;
    int pages = 0;
    hv_addPullToRefreshWithHandler(*scroll, [&refreshes] { ++refreshes; });
    hv_addPagingRefreshWithHandler(*scroll, [&pages] { ++pages; });
    const auto header = scroll->refreshHeader();
    const auto footer = scroll->refreshFooter();
    ASSERT_TRUE(header);
    ASSERT_TRUE(footer);
    // A second add keeps the first control and its handler.
    hv_addPullToRefreshWithHandler(*scroll, [] { FAIL() << "the second handler ran"; });
    hv_addPagingRefreshWithHandler(*scroll, [] { FAIL() << "the second handler ran"; });
    EXPECT_EQ(scroll->refreshHeader(), header);
    EXPECT_EQ(scroll->refreshFooter(), footer);

    // The casts give both pointers one element type, which the braced list needs.
    for (ui::RefreshComponent* control : { static_cast<ui::RefreshComponent*>(header.get()),
             static_cast<ui::RefreshComponent*>(footer.get()) }) {
        EXPECT_TRUE(control->isStateLabelHidden());
        EXPECT_TRUE(control->automaticallyChangesAlpha());
    }

    // Triggered: the header refreshes and shows a loading frame at 0.3 × its
    // own size.
    hv_triggerPullToRefresh(*scroll);
    EXPECT_EQ(refreshes, 1);
    EXPECT_TRUE(header->isRefreshing());
    const auto& frame = header->animationView().image();
    ASSERT_TRUE(frame);
    // The frame's width is compared with 0.3 × that of the bundled image, so a loading image 100
    // points wide must show as 30. The tolerance absorbs floating-point rounding.
    const ui::Size loading = hv_imagePathForCommonResource("loading/loading_0", "png")->size();
    EXPECT_NEAR(frame->size().width, loading.width * 0.3, 1e-9);
    hv_endPullToRefresh(*scroll);
    EXPECT_EQ(header->state(), ui::RefreshState::Idle);

    // A page that ends the list stops the footer until the next pull-down
    // refresh ends.
    footer->beginRefreshing();
    EXPECT_EQ(pages, 1);
    hv_endRefreshingWithNoMoreData(*scroll);
    EXPECT_EQ(footer->state(), ui::RefreshState::NoMoreData);
    // In the NoMoreData state beginRefreshing does not reach the handler, so the count stays at 1.
    footer->beginRefreshing();
    EXPECT_EQ(pages, 1);
    hv_triggerPullToRefresh(*scroll);
    // Starting the pull-down refresh is not enough to free the footer. Its state goes back to Idle
    // when that refresh ends, and the next beginRefreshing then raises the count to 2.
    EXPECT_EQ(footer->state(), ui::RefreshState::NoMoreData);
    hv_endPullToRefresh(*scroll);
    EXPECT_EQ(footer->state(), ui::RefreshState::Idle);
    footer->beginRefreshing();
    EXPECT_EQ(pages, 2);
    hv_endPagingRefresh(*scroll);
    EXPECT_EQ(footer->state(), ui::RefreshState::Idle);
}

} // namespace
