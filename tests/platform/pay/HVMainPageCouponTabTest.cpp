/*
 * Checks how a tip shown with the main page leads to the coupon tab and to one of its two lists.
 * The fixture installs the tab in the page route, then a main page is made the root and told to
 * show itself with a tip. The tip's type decides whether the tab moves on to the vouchers.
 */
#include "CouponTestSupport.h"

#include "platform/core/HVNotificationNames.h"
#include "platform/core/HVPageRoute.h"
#include "platform/pay/HVCouponPageView.h"
#include "platform/usercenter/HVMainPageView.h"

#include "os/ui/TitleBar.h"

namespace {

using namespace platformtest;
using namespace std::chrono_literals;

// The main panel page with the coupon tab routed in as the SDK routes it.
class HVMainPageCouponTabTest : public CouponPagesTest {
protected:
    void SetUp() override
    {
        CouponPagesTest::SetUp();
        // A factory is installed, not a view, so a main page gets a tab of its own.
        HVPageRoute::installTab(HVTabPageName::Coupon, [] { return std::make_shared<HVCouponPageView>(); });
        service->loadScenario({ { "replies",
            { { "v1/Remission/index", { listReply(nlohmann::json::object(), nlohmann::json::array({ coupon("d1") })) } },
                { "v1/Coupon/index", { listReply(nlohmann::json::object(), nlohmann::json::array({ voucher("v1") })) } } } } });
    }
    void TearDown() override
    {
        // The main page is let go before the route that built its tab is reset, and both before
        // the base fixture ends.
        main.reset();
        HVPageRoute::reset();
        CouponPagesTest::TearDown();
    }

    std::shared_ptr<HVCouponPageView> showWithTip(const std::string& type)
    {
        main = std::make_shared<HVMainPageView>();
        controller->setRootView(main, false);
        panel->layoutIfNeeded();
        // Posted only after the main page is in place, because a page made later would miss it.
        // The layout after it brings in the view that the tip selects.
        HVNotification::postNotificationName(HVNotification_userInterface_show, {},
            { { "tipsModel", { { "info", "券" }, { "type", type } } } });
        panel->layoutIfNeeded();
        // Null if the tip led to some other view.
        return std::dynamic_pointer_cast<HVCouponPageView>(main->showView());
    }

    std::shared_ptr<HVMainPageView> main;
};

TEST_F(HVMainPageCouponTabTest, ACouponTipOpensTheVouchersHalfASecondLaterAndARemissionTipKeepsTheCoupons)
{
    auto tab = showWithTip("coupon");
    ASSERT_TRUE(tab);
    EXPECT_EQ(main->currentSegmentIndex(), 2);
    EXPECT_EQ(main->segmentView()->segmentIndex(), 2);
    // The tab is up at once, but at 400 ms the coupons are still selected; the move to index 1
    // follows later.
    settle(400ms);
    EXPECT_EQ(tab->categoryView()->selectedIndex(), 0u);
    ASSERT_TRUE(settleUntil([&] { return tab->categoryView()->selectedIndex() == 1; }));
    EXPECT_EQ(tab->subPageIndex(), 1);

    auto other = showWithTip("remission");
    ASSERT_TRUE(other);
    // The second call built a new main page, so the voucher selection of the first tab cannot
    // carry over.
    EXPECT_NE(other, tab);
    // Well past the half-second delay, so a switch set off by this tip would have happened.
    settle(1s);
    EXPECT_EQ(other->categoryView()->selectedIndex(), 0u);
    EXPECT_EQ(other->subPageIndex(), 0);
}

} // namespace
