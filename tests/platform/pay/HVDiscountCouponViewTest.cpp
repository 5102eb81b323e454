/*
 * Checks the picker that is pushed over the pay page to choose a coupon for an order. A test loads
 * the replies, opens the picker with or without a current coupon, and then taps rows or buttons. A
 * choice comes out as a notification, which the fixture records, and the picker then leaves the
 * stack, so tests look at the recorded posts and at the top view. The picker closes with a delay,
 * which is why many checks are tied to settle times on either side of half a second.
 */
#include "CouponTestSupport.h"

#include "platform/core/HVNotification.h"
#include "platform/core/HVNotificationNames.h"
#include "platform/pay/HVDiscountCouponCell.h"
#include "platform/pay/HVDiscountCouponExplainView.h"
#include "platform/pay/HVDiscountCouponView.h"
#include "platform/pay/HVPayPageView.h"

#include "os/ui/Button.h"
#include "os/ui/Label.h"
#include "os/ui/TextView.h"

namespace {

using namespace platformtest;
using namespace std::chrono_literals;

class HVDiscountCouponViewTest : public CouponPagesTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first and torn down last, so the observer lives entirely
        // within it.
        CouponPagesTest::SetUp();
        // The fixture itself is the observer key. The callback captures it, so it has to be
        // unregistered in TearDown before the fixture goes away.
        HVNotification::registerNotification(HVNotification_DiscountCoupon_Selected, this,
            [this](const foundation::Notification& notification) {
                posted.push_back(notification.userInfo);
                // any_cast throws unless the object holds exactly this shared_ptr type, so a
                // sender posting a derived pointer type would fail here. Both vectors grow
                // together: entry n of one belongs to entry n of the other.
                postedRecords.push_back(std::any_cast<std::shared_ptr<HVDiscountCouponBase>>(notification.object));
            });
    }
    void TearDown() override
    {
        HVNotification::unRegisterAllNotificationObserver(this);
        CouponPagesTest::TearDown();
    }

    // Page 1 holds c1 and c2, page 2 c3, page 3 nothing.
    void loadPages()
    {
        service->loadScenario({ { "replies",
            { { "v1/Remission/index",
                { listReply({ { "page", "1" } }, { coupon("c1"), coupon("c2") }),
                    listReply({ { "page", "2" } }, nlohmann::json::array({ coupon("c3", "3") })),
                    listReply(nlohmann::json::object(), nlohmann::json::array()) } } } } });
    }

    // The pay page with the picker pushed over it, as the pay header opens
    // it; waits for page 1.
    std::shared_ptr<HVDiscountCouponView> openPicker(std::shared_ptr<HVDiscountCouponBase> current = nullptr)
    {
        payPage = std::make_shared<HVPayPageView>();
        controller->setRootView(payPage);
        auto picker = std::make_shared<HVDiscountCouponView>();
        // Coupon and pay info are handed over before the push, because the first request already
        // carries the amount, 30, and page 1 is marked as it comes in.
        picker->setSelectedCoupon(std::move(current));
        auto info = std::make_shared<HVProductPayInfo>();
        info->money = "30";
        picker->setPayInfo(info);
        controller->pushView(picker, true);
        // Gives the push time to finish before a test taps anything.
        settle(500ms);
        // Two records are page 1 of loadPages, so that must have been called before; with other
        // replies this times out and returns null.
        if (!settleUntil([&] { return picker->dataSource().size() == 2; }))
            return nullptr;
        return picker;
    }

    std::shared_ptr<HVDiscountCouponCell> cell(HVDiscountCouponView& picker, size_t row)
    {
        panel->layoutIfNeeded();
        return std::dynamic_pointer_cast<HVDiscountCouponCell>(
            picker.collectionView()->cellForItemAtIndexPath(ui::IndexPath { 0, row }));
    }
    bool tapRow(HVDiscountCouponView& picker, size_t row)
    {
        auto shown = cell(picker, row);
        // Taps the title rather than a button, so the touch has to reach the row's own selection.
        // False means that the row has no cell or that the tap failed.
        return shown && ui::Automation::tap(*shown->titleLabel());
    }
    // Reads the marks from the cells on screen, not from the picker's state, so it also catches a
    // row that was not redrawn. Rows without a cell are skipped.
    std::vector<std::string> marked(HVDiscountCouponView& picker)
    {
        std::vector<std::string> ids;
        for (size_t row = 0; row < picker.dataSource().size(); ++row) {
            auto shown = cell(picker, row);
            if (shown && !shown->tagImageView()->isHidden())
                ids.push_back(shown->model()->id);
        }
        return ids;
    }

    // Kept so that tests can tell that closing the picker uncovers this very page. openPicker
    // replaces it on each call.
    std::shared_ptr<HVPayPageView> payPage;
    std::vector<nlohmann::json> posted;
    std::vector<std::shared_ptr<HVDiscountCouponBase>> postedRecords;
};

TEST_F(HVDiscountCouponViewTest, AsksForTheOrdersAmountAndMarksTheCurrentCouponWhenItsPageComes)
{
    loadPages();
    auto current = std::make_shared<HVDiscountCouponBase>();
    // Only the id is filled in, so the match with the loaded record c3 has to be made by id, not
    // by object.
    current->id = "c3";
    auto picker = openPicker(current);
    ASSERT_TRUE(picker);
    EXPECT_TRUE(picker->isOnShowPage());
    // The picker asks for type "normal" and adds the order's amount, unlike the list in the coupon
    // tab, which sends "list" and no amount.
    EXPECT_EQ(parametersTo("v1/Remission/index")[0],
        (nlohmann::ordered_json { { "page", 1 }, { "type", "normal" }, { "userId", "u1" }, { "gameId", "123" },
            { "amount", "30" } }));
    EXPECT_EQ(requestsTo("v1/Remission/index")[0]["headers"].value("encode", ""), "1");
    // c3 is on page 2, so after page 1 there is neither a mark nor a selected position.
    EXPECT_TRUE(marked(*picker).empty());
    EXPECT_FALSE(picker->selectedIndexPath());

    pullUp(*picker->collectionView());
    ASSERT_TRUE(settleUntil([&] { return picker->dataSource().size() == 3; }));
    EXPECT_EQ(marked(*picker), std::vector<std::string> { "c3" });
    // An empty page 3 stops pull-ups until a pull-down.
    pullUp(*picker->collectionView());
    ASSERT_TRUE(settleUntil([&] { return endsWithNoMoreData(*picker->collectionView()); }));
    pullUp(*picker->collectionView());
    settle(300ms);
    EXPECT_EQ(pagesAsked("v1/Remission/index"), (std::vector<int64_t> { 1, 2, 3 }));
    EXPECT_TRUE(posted.empty());
}

TEST_F(HVDiscountCouponViewTest, AChoicePostsOnceAndClosesHalfASecondLater)
{
    loadPages();
    auto current = std::make_shared<HVDiscountCouponBase>();
    current->id = "c1";
    auto picker = openPicker(current);
    ASSERT_TRUE(picker);
    EXPECT_EQ(marked(*picker), std::vector<std::string> { "c1" });

    // The marked row does nothing.
    ASSERT_TRUE(tapRow(*picker, 0));
    // Longer than the half second a close takes, so a choice wrongly made by this tap would have
    // closed the picker by now.
    settle(700ms);
    EXPECT_TRUE(posted.empty());
    EXPECT_EQ(controller->topView(), picker);

    ASSERT_TRUE(tapRow(*picker, 1));
    // There is no wait in between: the post goes out during the tap, and only the close is
    // delayed.
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0], (nlohmann::json { { "coupon", { { "id", "c2" }, { "money", "5" } } } }));
    // Compares pointers: the posted record is the one in the list, not a copy.
    EXPECT_EQ(postedRecords[0], picker->dataSource()[1]);
    EXPECT_EQ(marked(*picker), std::vector<std::string> { "c2" });
    // Until the close, further choices, "不使用优惠券" and back are ignored.
    settle(200ms);
    // These taps do reach their targets, and it is the picker that ignores them. About 400 ms
    // after the choice it is still on top; the long settle then covers the close, with the count
    // of posts still at one.
    ASSERT_TRUE(tapRow(*picker, 0));
    ASSERT_TRUE(ui::Automation::tap(*picker->cancelButton()));
    ASSERT_TRUE(ui::Automation::tap(*picker->backButton()));
    settle(200ms);
    EXPECT_EQ(controller->topView(), picker);
    settle(1s);
    EXPECT_EQ(posted.size(), 1u);
    EXPECT_EQ(controller->topView(), payPage);
}

TEST_F(HVDiscountCouponViewTest, NoCouponPostsAnEmptyRecordAndBackPostsNothing)
{
    loadPages();
    auto picker = openPicker();
    ASSERT_TRUE(picker);
    ASSERT_TRUE(ui::Automation::tap(*picker->backButton()));
    settle(1s);
    EXPECT_TRUE(posted.empty());
    EXPECT_EQ(controller->topView(), payPage);

    // A fresh pay page and picker, so the close below is compared with the new payPage.
    picker = openPicker();
    ASSERT_TRUE(picker);
    ASSERT_TRUE(tapText("不使用优惠券"));
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0], (nlohmann::json { { "coupon", nlohmann::json::object() } }));
    // Observers get a record with an empty id rather than a null pointer, so they can read it
    // without a null check.
    EXPECT_TRUE(postedRecords[0]->id.empty());
    EXPECT_FALSE(picker->selectedIndexPath());
    settle(1s);
    EXPECT_EQ(controller->topView(), payPage);
}

TEST_F(HVDiscountCouponViewTest, TheRulesCoverThePageUntilAcknowledged)
{
    loadPages();
    auto picker = openPicker();
    ASSERT_TRUE(picker);
    ASSERT_TRUE(ui::Automation::tap(*picker->explainButton()));
    panel->layoutIfNeeded();
    // The overlay is the last subview added, so it lies on top of the rows.
    auto rules = std::dynamic_pointer_cast<HVDiscountCouponExplainView>(picker->subviews().back());
    ASSERT_TRUE(rules);
    EXPECT_EQ(rules->frame(), picker->bounds());
    EXPECT_TRUE(ui::Automation::isTextShown("优惠券说明"));
    // The rows lie under the overlay: a tap there chooses nothing.
    auto row = cell(*picker, 1);
    ASSERT_TRUE(row);
    // The title's place is worked out for the whole window and touched there, so the touch goes to
    // whatever lies on top at that point. Began and Ended share one touch id to form a single tap.
    const ui::Rect title = row->titleLabel()->convertRect(row->titleLabel()->bounds(), nullptr);
    ui::Application::shared().sendTouch(9001, ui::TouchPhase::Began, title.center(), 0);
    ui::Application::shared().sendTouch(9001, ui::TouchPhase::Ended, title.center(), 0);
    settle(700ms);
    EXPECT_TRUE(posted.empty());
    // Only the note on vouchers is red.
    const auto& runs = rules->textView()->attributedText().runs();
    ASSERT_FALSE(runs.empty());
    EXPECT_EQ(runs.back().text, "注：代金券充值不触发优惠券抵扣");
    EXPECT_NE(runs.back().color, hv_LightWhiteColor());
    EXPECT_EQ(runs.front().color, hv_LightWhiteColor());

    ASSERT_TRUE(tapText("我知道了"));
    // Acknowledging takes the overlay off its parent, while the picker stays open with its
    // records.
    EXPECT_FALSE(rules->superview());
    EXPECT_EQ(picker->dataSource().size(), 2u);
    EXPECT_EQ(controller->topView(), picker);
}

TEST_F(HVDiscountCouponViewTest, TheRememberedPositionOutlivesARefreshThatDropsTheChoice)
{
    loadPages();
    auto current = std::make_shared<HVDiscountCouponBase>();
    current->id = "c2";
    auto picker = openPicker(current);
    ASSERT_TRUE(picker);
    // The new replies leave out c2, so the refresh brings a list without the current coupon.
    service->loadScenario({ { "replies",
        { { "v1/Remission/index", { listReply(nlohmann::json::object(), { coupon("c5"), coupon("c6") }) } } } } });
    pullDown(*picker->collectionView());
    // Waiting for the size would prove nothing, as there are two records before and after; the id
    // tells the new list from the old.
    ASSERT_TRUE(settleUntil([&] { return picker->dataSource().at(0)->id == "c5"; }));
    ASSERT_TRUE(picker->selectedIndexPath());
    EXPECT_EQ(picker->selectedIndexPath()->item, 1u);
    // c2 was in row 1, and that position is still held as the selected one. Row 1 is now c6, yet a
    // tap on it counts as a tap on the chosen row and posts nothing, while row 0 posts c5.
    ASSERT_TRUE(tapRow(*picker, 1));
    settle(700ms);
    EXPECT_TRUE(posted.empty());
    ASSERT_TRUE(tapRow(*picker, 0));
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0]["coupon"]["id"], "c5");
}

} // namespace
