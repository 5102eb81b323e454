/*
 * Drives the tab that holds a coupon list and a voucher list side by side against scripted
 * replies, and checks both the requests sent and what the screen shows. A test loads its replies
 * first and then builds the views on the panel, because creating them already asks for the first
 * pages. From there it acts through pulls, taps and page calls, and waits for the effect of a step
 * before it relies on it. Where something must not happen, a fixed settle leaves it time to show
 * up.
 */
#include "CouponTestSupport.h"

#include "platform/pay/HVCashCouponPageView.h"
#include "platform/pay/HVCashCouponListCell.h"
#include "platform/pay/HVCouponPageView.h"
#include "platform/pay/HVDiscountCouponListCell.h"
#include "platform/pay/HVDiscountCouponListView.h"

#include "os/ui/Button.h"
#include "os/ui/Label.h"
#include "os/ui/TitleBar.h"

namespace {

using namespace platformtest;
using namespace std::chrono_literals;

class HVCouponPageViewTest : public CouponPagesTest {
protected:
    // Coupons: page 1 d1 and d2, page 2 d3, later pages empty. Vouchers:
    // page 1 v1, later pages empty. Claims answer with their own texts.
    static nlohmann::json scenario(const nlohmann::json& extraCouponReplies = nlohmann::json::array())
    {
        // Extra replies go in front of the standard ones, so a test can slow or fail a page before
        // the normal answer for that page gets its turn.
        nlohmann::json coupons = extraCouponReplies;
        coupons.push_back(listReply({ { "page", "1" } }, { coupon("d1"), coupon("d2") }));
        // The array is spelled out because a brace list with a single json value may be taken as
        // that value itself, and the list would then be no array.
        coupons.push_back(listReply({ { "page", "2" } }, nlohmann::json::array({ coupon("d3") })));
        // The empty match fits whatever page is asked, so it has to stay behind the replies for
        // pages 1 and 2.
        coupons.push_back(listReply(nlohmann::json::object(), nlohmann::json::array()));
        return { { "replies",
            { { "v1/Remission/index", coupons },
                { "v1/Coupon/index",
                    { listReply({ { "page", "1" } }, nlohmann::json::array({ voucher("v1") })),
                        listReply(nlohmann::json::object(), nlohmann::json::array()) } },
                { "v1/Remission/take", { { { "json", { { "code", 200 }, { "msg", "优惠券领取成功" } } } } } },
                { "v1/Coupon/take", { { { "json", { { "code", 200 }, { "msg", "代金券领取成功" } } } } } } } } };
    }

    // The tab on the panel, laid out, with both first loads ended.
    std::shared_ptr<HVCouponPageView> openTab()
    {
        auto tab = std::make_shared<HVCouponPageView>(ui::Rect(0, 0, 390, 600));
        panel->addSubview(tab);
        tab->pageDidLoad();
        panel->layoutIfNeeded();
        // The size is tested first: the two helpers use at(), which would throw while the
        // controllers are not there yet. A timeout gives null, which callers must check.
        if (!settleUntil([&] { return tab->controllers().size() == 2 && coupons(*tab)->isAutoRefresh()
                                   && vouchers(*tab)->isAutoRefresh(); }))
            return nullptr;
        return tab;
    }
    static std::shared_ptr<HVDiscountCouponListView> coupons(HVCouponPageView& tab)
    {
        // Coupons sit at index 0 and vouchers at index 1, in the order of the titles. The cast
        // gives null if another kind of view is there.
        return std::dynamic_pointer_cast<HVDiscountCouponListView>(tab.controllers().at(0));
    }
    static std::shared_ptr<HVCashCouponPageView> vouchers(HVCouponPageView& tab)
    {
        return std::dynamic_pointer_cast<HVCashCouponPageView>(tab.controllers().at(1));
    }
    template<typename Cell> std::shared_ptr<Cell> cell(ui::CollectionView& list, size_t row)
    {
        // Pending layout is run first, so that the row is looked up in an up-to-date list. The
        // result is null if the row has no cell or one of another type.
        panel->layoutIfNeeded();
        return std::dynamic_pointer_cast<Cell>(list.cellForItemAtIndexPath(ui::IndexPath { 0, row }));
    }
};

TEST_F(HVCouponPageViewTest, CreationLoadsBothListsOnceAndShowingReloadsOnlyTheSelectedOne)
{
    // The first coupon page is slow: showing the tab meanwhile starts nothing.
    service->loadScenario(scenario({ { { "match", { { "page", "1" } } }, { "delayMs", 1500 },
        { "json", { { "code", 200 }, { "msg", "成功" }, { "data", { { "list", nlohmann::json::array({ coupon("d1") }) } } } } } } }));
    // With page 1 held back for 1500 ms, the coupon load is still under way when pageDidShow is
    // called below.
    auto tab = std::make_shared<HVCouponPageView>(ui::Rect(0, 0, 390, 600));
    panel->addSubview(tab);
    tab->pageDidLoad();
    panel->layoutIfNeeded();
    ASSERT_EQ(tab->controllers().size(), 2u);
    EXPECT_EQ(tab->titles(), (std::vector<std::string> { "优惠券", "代金券" }));
    EXPECT_EQ(tab->categoryView()->frame(), ui::Rect(0, dp(10), 390, dp(30)));
    // The vouchers are asked for although the coupons are the selected list, so creation loads
    // both.
    ASSERT_TRUE(waitForRequests("v1/Coupon/index", 1));
    tab->pageDidShow();
    ASSERT_TRUE(settleUntil([&] { return coupons(*tab)->isAutoRefresh() && vouchers(*tab)->isAutoRefresh(); }));
    // A second request set off by the early pageDidShow would arrive in this time and make the
    // lists below longer than one entry.
    settle(300ms);
    EXPECT_EQ(pagesAsked("v1/Remission/index"), std::vector<int64_t> { 1 });
    EXPECT_EQ(pagesAsked("v1/Coupon/index"), std::vector<int64_t> { 1 });
    // An ordered_json compares the order of its keys too, so this fixes the sequence of the
    // parameters as well as their values. The page is a number here, whereas the voucher request
    // sends it as text.
    EXPECT_EQ(parametersTo("v1/Remission/index")[0],
        (nlohmann::ordered_json { { "page", 1 }, { "type", "list" }, { "userId", "u1" }, { "gameId", "123" } }));

    // Both first loads have ended, so showing the tab now does reload: the coupons go to two
    // requests and the unselected vouchers stay at one.
    tab->pageDidShow();
    ASSERT_TRUE(waitForRequests("v1/Remission/index", 2));
    settle(300ms);
    EXPECT_EQ(pagesAsked("v1/Coupon/index"), std::vector<int64_t> { 1 });
}

TEST_F(HVCouponPageViewTest, ASubPageRequestSelectsItsListHalfASecondLater)
{
    service->loadScenario(scenario());
    auto tab = openTab();
    ASSERT_TRUE(tab);
    // The switch is delayed: after 400 ms the coupons are still selected, and only then does the
    // wait below see index 1.
    tab->selectedAtSubPageIndex(1);
    settle(400ms);
    EXPECT_EQ(tab->categoryView()->selectedIndex(), 0u);
    ASSERT_TRUE(settleUntil([&] { return tab->categoryView()->selectedIndex() == 1; }));
    EXPECT_EQ(tab->subPageIndex(), 1);
    // Showing the vouchers reloaded them; showing the tab reloads them again.
    ASSERT_TRUE(waitForRequests("v1/Coupon/index", 2));
    // The running reload must end first, because showing the tab during a load starts no new one
    // and the third request would never come.
    ASSERT_TRUE(settleUntil([&] { return !vouchers(*tab)->collectionView()->refreshHeader()->isRefreshing(); }));
    tab->pageDidShow();
    ASSERT_TRUE(waitForRequests("v1/Coupon/index", 3));

    // Asking for index 0 is remembered in subPageIndex but switches nothing: a full second later,
    // twice the usual delay, the vouchers are still selected.
    tab->selectedAtSubPageIndex(0);
    settle(1s);
    EXPECT_EQ(tab->categoryView()->selectedIndex(), 1u);
    EXPECT_EQ(tab->subPageIndex(), 0);
}

TEST_F(HVCouponPageViewTest, AnEmptyPageStopsPullUpsAndAFailedPageIsAskedAgain)
{
    // Two ways to fail page 2: a well-formed reply whose code is 500, then HTTP status 502 with an
    // empty body. After these the standard reply with d3 answers.
    nlohmann::json failing = nlohmann::json::array();
    failing.push_back({ { "match", { { "page", "2" } } }, { "json", { { "code", 500 }, { "msg", "忙" } } } });
    failing.push_back({ { "match", { { "page", "2" } } }, { "status", 502 }, { "raw", "" } });
    service->loadScenario(scenario(failing));
    auto tab = openTab();
    ASSERT_TRUE(tab);
    auto list = coupons(*tab);
    ASSERT_EQ(list->dataSource().size(), 2u);

    // A refusal, then a transport failure: each time page 2 again.
    pullUp(*list->collectionView());
    // The page is already 1 before the pull, so the check on it means something only once the
    // request has gone out. A failed load must leave it at 1, or the next pull would skip to page
    // 3 and d3 would be lost.
    ASSERT_TRUE(waitForRequests("v1/Remission/index", 2));
    ASSERT_TRUE(settleUntil([&] { return list->page() == 1; }));
    pullUp(*list->collectionView());
    ASSERT_TRUE(waitForRequests("v1/Remission/index", 3));
    ASSERT_TRUE(settleUntil([&] { return list->page() == 1; }));
    pullUp(*list->collectionView());
    ASSERT_TRUE(settleUntil([&] { return list->dataSource().size() == 3; }));
    pullUp(*list->collectionView());
    ASSERT_TRUE(settleUntil([&] { return endsWithNoMoreData(*list->collectionView()); }));
    // The list has reached its end, so this pull must send nothing.
    pullUp(*list->collectionView());
    settle(300ms);
    // Page 1 at creation, page 2 refused, failed and then answered, and the empty page 3: five
    // requests, with no sixth from the last pull.
    EXPECT_EQ(pagesAsked("v1/Remission/index"), (std::vector<int64_t> { 1, 2, 2, 2, 3 }));
    EXPECT_EQ(list->dataSource().size(), 3u);

    // The voucher list pages the same way.
    auto voucherList = vouchers(*tab);
    pullUp(*voucherList->collectionView());
    ASSERT_TRUE(settleUntil([&] { return endsWithNoMoreData(*voucherList->collectionView()); }));
    // A pull-down starts over at page 1 and lifts the end mark, so the pages asked are 1, 2 and 1
    // again.
    pullDown(*voucherList->collectionView());
    ASSERT_TRUE(waitForRequests("v1/Coupon/index", 3));
    ASSERT_TRUE(settleUntil([&] { return !endsWithNoMoreData(*voucherList->collectionView()); }));
    EXPECT_EQ(pagesAsked("v1/Coupon/index"), (std::vector<int64_t> { 1, 2, 1 }));
}

TEST_F(HVCouponPageViewTest, ClaimsShowTheHudThenTheClaimedStateAndTheServersText)
{
    service->loadScenario(scenario());
    auto tab = openTab();
    ASSERT_TRUE(tab);
    auto list = coupons(*tab);
    // Row 1 is d2. Using a row other than the first shows that the claim takes the id of the
    // tapped row.
    auto row = cell<HVDiscountCouponListCell>(*list->collectionView(), 1);
    ASSERT_TRUE(row);
    ASSERT_TRUE(ui::Automation::tap(*row->receiveButton()));
    // Checked right after the tap, as the server's text takes the place of this one once the claim
    // is answered.
    EXPECT_TRUE(toastShown("领取中..."));
    ASSERT_TRUE(settleUntil([&] { return toastShown("优惠券领取成功"); }));
    EXPECT_EQ(parametersTo("v1/Remission/take")[0], (nlohmann::ordered_json { { "userId", "u1" }, { "tid", "d2" } }));
    // The cell is fetched again, since the row may be shown by another one after the claim.
    row = cell<HVDiscountCouponListCell>(*list->collectionView(), 1);
    EXPECT_FALSE(row->receiveButton()->isEnabled());
    EXPECT_EQ(row->receiveButton()->title(ui::ControlState::Disabled), "已领取");
    EXPECT_FALSE(toastShown("领取中..."));

    // Vouchers: a plain form, and the claim names the element's "id".
    tab->categoryView()->selectItemAtIndex(1);
    ASSERT_TRUE(settleUntil([&] { return tab->categoryView()->selectedIndex() == 1; }));
    // The first request is the one from creation, so the reload caused by the selection has no
    // bearing on these checks.
    const auto listRequest = requestsTo("v1/Coupon/index").at(0);
    EXPECT_FALSE(listRequest["encrypted"].get<bool>());
    EXPECT_FALSE(listRequest["headers"].contains("encode"));
    EXPECT_EQ(listRequest["parameters"],
        (nlohmann::ordered_json { { "page", "1" }, { "userId", "u1" }, { "gameId", "123" } }));
    auto voucherList = vouchers(*tab);
    // Coming into sight reloaded the list.
    ASSERT_TRUE(waitForRequests("v1/Coupon/index", 2));
    // Claiming only after the reload keeps a late list reply from replacing the records, and with
    // them the claimed state checked below.
    ASSERT_TRUE(settleUntil([&] { return !voucherList->collectionView()->refreshHeader()->isRefreshing(); }));
    ASSERT_EQ(voucherList->dataSource().size(), 1u);
    EXPECT_EQ(voucherList->dataSource()[0]->couponId, "v1");
    auto voucherRow = cell<HVCashCouponListCell>(*voucherList->collectionView(), 0);
    ASSERT_TRUE(voucherRow);
    ASSERT_TRUE(ui::Automation::tap(*voucherRow->receiveButton()));
    ASSERT_TRUE(settleUntil([&] { return toastShown("代金券领取成功"); }));
    const auto claim = parametersTo("v1/Coupon/take").at(0);
    EXPECT_EQ(claim["couponId"], "v1");
    EXPECT_EQ(claim["userId"], "u1");
    // Only the presence of this parameter is checked, not its value.
    EXPECT_TRUE(claim.contains("imei"));
    voucherRow = cell<HVCashCouponListCell>(*voucherList->collectionView(), 0);
    EXPECT_EQ(voucherRow->receiveButton()->title(ui::ControlState::Disabled), "已领取");
    // Counts stay as the server sent them until the next load.
    EXPECT_EQ(voucherRow->numbersLabel()->text(), "剩余数量：5张");
}

TEST_F(HVCouponPageViewTest, APullUpBeforeAnyListHasComeDropsItsRecords)
{
    // Page 1 is refused: there is no list to add page 2 to.
    service->loadScenario({ { "replies",
        { { "v1/Coupon/index",
            { { { "keep", true }, { "match", { { "page", "1" } } },
                  { "json", { { "code", 500 }, { "msg", "忙" } } } },
                listReply(nlohmann::json::object(), nlohmann::json::array({ voucher("v2") })) } } } } });
    // The voucher list stands alone here, without the tab, and starts its first load by itself.
    auto list = std::make_shared<HVCashCouponPageView>();
    list->setFrame(ui::Rect(0, 0, 390, 600));
    panel->addSubview(list);
    panel->layoutIfNeeded();
    // This turns true after a refused first load too, so it tells that the load has ended, not
    // that there are records.
    ASSERT_TRUE(settleUntil([&] { return list->isAutoRefresh(); }));
    pullUp(*list->collectionView());
    ASSERT_TRUE(waitForRequests("v1/Coupon/index", 2));
    ASSERT_TRUE(settleUntil([&] { return !list->collectionView()->refreshFooter()->isRefreshing(); }));
    EXPECT_TRUE(list->dataSource().empty());
    // The page still moves on to 2, since page 2 was itself answered with a list; only its record
    // v2 is dropped.
    EXPECT_EQ(list->currentPage(), 2);
}

} // namespace
