/*
 * Runs the account management page against a scripted service and checks its rows, its buttons,
 * its paging and what a change of the default account does. Each test calls open(), which logs in,
 * writes the account in use and the default into the global user record, pushes the page and waits
 * for its first rows. A test then taps or changes something, lets the loop settle, and reads back
 * the requests sent, the toasts shown and the switch notifications counted. The user record and
 * feature switches are global, so the page picks them up without being handed them.
 */
#include "PostLoginTestSupport.h"

#include "platform/account/HVAccountManagementCell.h"
#include "platform/account/HVAccountManagementView.h"
#include "platform/core/HVColor.h"
#include "platform/core/HVNotificationNames.h"
#include "platform/core/HVPageRoute.h"
#include "platform/core/HVViewLayers.h"

#include "os/ui/Application.h"
#include "os/ui/Automation.h"
#include "os/ui/ImageView.h"
#include "os/ui/Keyboard.h"
#include "os/ui/Label.h"
#include "os/ui/RefreshControl.h"

namespace {

using namespace platformtest;
using namespace std::chrono_literals;

class HVAccountManagementViewTest : public PostLoginTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first and torn down last, so what this class adds is taken
        // away while the base still stands.
        PostLoginTest::SetUp();
        // open() makes the page by its route name, so the route has to be in place before any test
        // calls it.
        HVPageRoute::install(HVPageName::AccountManagement, [] { return std::make_shared<HVAccountManagementView>(); });
        HVNotification::registerNotification(HVNotification_defaultAccount_switch, this,
            [this](const foundation::Notification&) { ++switches; });
    }
    void TearDown() override
    {
        // The observer captures this fixture, so it must be gone before the fixture is destroyed,
        // or a later notification would call into a dead object.
        HVNotification::unRegisterAllNotificationObserver(this);
        HVPageRoute::reset();
        PostLoginTest::TearDown();
    }

    // Logs "u1" in with the game running on `inUse` and the default given
    // (none: no default), then pushes the page as the user page does and
    // waits for its first page of rows.
    std::shared_ptr<HVAccountManagementView> open(const std::string& inUse, const std::optional<std::string>& byDefault)
    {
        login(postLoginUser());
        const auto& user = HVGlobal::global().userInfo();
        if (!user)
            return nullptr;
        // Written before the page is made, so the page is built with these names already in place.
        user->accountUserName = inUse;
        if (byDefault) {
            user->altaccount = std::make_shared<HVGameAccountModel>();
            user->altaccount->username = *byDefault;
        }
        // Gives null when the route makes no page or one of another type. Every failure in open()
        // ends as null, so callers assert on the page before using it.
        auto page = std::dynamic_pointer_cast<HVAccountManagementView>(HVPageRoute::makePage(HVPageName::AccountManagement));
        if (!page)
            return nullptr;
        controller->pushView(page, false);
        if (!settleUntil([&] { return !page->dataSource().empty(); }))
            return nullptr;
        return page;
    }

    // Lays the panel out before looking the cell up, so that rows changed by a reload are built
    // first. A row without a cell of this type gives null.
    std::shared_ptr<HVAccountManagementCell> cell(HVAccountManagementView& page, size_t row)
    {
        panel->layoutIfNeeded();
        return std::dynamic_pointer_cast<HVAccountManagementCell>(
            page.collectionView()->cellForItemAtIndexPath(ui::IndexPath { 0, row }));
    }

    // Counts the switch notifications instead of noting that one came, so a doubled sign-out can
    // be seen.
    size_t switches = 0;
};

TEST_F(HVAccountManagementViewTest, BottomButtonsFollowTheDefaultAndABlankDefaultIsNone)
{
    struct Row {
        std::optional<std::string> byDefault;
        bool cancelShown;
    };
    // A default made only of white space must leave the cancel button hidden, just as no default
    // does.
    const std::vector<Row> rows = { { std::nullopt, false }, { " \t", false }, { "a2", true } };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.byDefault.value_or("(none)"));
        auto page = open("a1", row.byDefault);
        ASSERT_TRUE(page);
        const double middle = page->bounds().width() / 2;
        EXPECT_EQ(!page->cancelButton()->isHidden(), row.cancelShown);
        // Alone, the add button starts 45 dp left of the middle; beside the cancel button it moves
        // to 95 dp left, and cancel starts 5 dp right. On a page 400 dp wide that is 155 alone, or
        // 105 and 205 together.
        EXPECT_EQ(page->addButton()->frame().minX(), middle - dp(row.cancelShown ? 95 : 45));
        EXPECT_EQ(page->addButton()->frame().minY(), page->bounds().height() - dp(50));
        if (row.cancelShown) {
            EXPECT_EQ(page->cancelButton()->frame().minX(), middle + dp(5));
        }
        controller->popViewAnimated(false);
    }
}

TEST_F(HVAccountManagementViewTest, RowsShowTheAccountInUseAndTheDefault)
{
    // One account is both in use and the default, so row 0 must carry both marks and row 1
    // neither.
    auto page = open("a1", std::string("a1"));
    ASSERT_TRUE(page);
    EXPECT_EQ(parametersTo("v1/AltAccount/list").back(),
        (nlohmann::ordered_json { { "userId", "u1" }, { "gameId", "123" }, { "appId", "77" },
            { "cpsName", HVConfigure::chanelName() }, { "page", 1 } }));
    auto inUse = cell(*page, 0);
    auto other = cell(*page, 1);
    ASSERT_TRUE(inUse && other);
    EXPECT_EQ(inUse->textLabel()->text(), "小号1");
    EXPECT_FALSE(inUse->tipLabel()->isHidden());
    EXPECT_EQ(inUse->tipLabel()->text(), "当前登录");
    EXPECT_TRUE(inUse->switchButton()->isHidden());
    // The row in use has a two-colour background; the other row must have no such colours at all.
    EXPECT_EQ(hv_colors(*inUse->contentView()), (std::vector<ui::Color> { hv_colorWithHexString("#1BCE87"), hv_colorWithHexString("#10CFA5") }));
    EXPECT_FALSE(inUse->defaultImageView()->isHidden());
    EXPECT_TRUE(other->tipLabel()->isHidden());
    EXPECT_FALSE(other->switchButton()->isHidden());
    EXPECT_TRUE(hv_colors(*other->contentView()).empty());
    EXPECT_TRUE(other->defaultImageView()->isHidden());

    // The mark follows the default when the rows are built again.
    HVGlobal::global().userInfo()->altaccount->username = "a2";
    // Only the rows are built again, not the page. The default mark moves to row 1 while the "in
    // use" label stays on row 0, because the two come from separate fields.
    page->collectionView()->reloadData();
    EXPECT_TRUE(cell(*page, 0)->defaultImageView()->isHidden());
    EXPECT_FALSE(cell(*page, 0)->tipLabel()->isHidden());
    EXPECT_FALSE(cell(*page, 1)->defaultImageView()->isHidden());
}

TEST_F(HVAccountManagementViewTest, TopRightButtonsFollowTheirSwitches)
{
    struct Row {
        bool recovery;
        bool sell;
    };
    for (const Row row : { Row { true, true }, Row { true, false }, Row { false, true }, Row { false, false } }) {
        SCOPED_TRACE(std::to_string(row.recovery) + std::to_string(row.sell));
        // The switches are set before the page is opened, since they decide which buttons it
        // makes. One that is off leaves a null button, not a hidden one.
        auto feature = HVFeature::feature();
        feature->altAccountRecovery = row.recovery;
        feature->altAccountSell = row.sell;
        HVFeatureSettingHelper::defaultFeature().setFeature(feature);
        auto page = open("a1", std::nullopt);
        ASSERT_TRUE(page);
        // The first place starts 56 dp from the right edge. The sell button stands one place
        // further left when the recovery button is there and takes the first place when it isn't:
        // at a width of 400 dp, 288 or 344.
        const double slot = page->bounds().width() - dp(56);
        EXPECT_EQ(page->recyleButton() != nullptr, row.recovery);
        EXPECT_EQ(page->sellButton() != nullptr, row.sell);
        if (row.recovery) {
            EXPECT_EQ(page->recyleButton()->frame().minX(), slot);
        }
        if (row.sell) {
            EXPECT_EQ(page->sellButton()->frame().minX(), row.recovery ? slot - dp(56) : slot);
        }
        EXPECT_EQ(ui::Automation::isTextShown("回收"), row.recovery);
        EXPECT_EQ(ui::Automation::isTextShown("出售"), row.sell);
        controller->popViewAnimated(false);
    }
}

TEST_F(HVAccountManagementViewTest, ClearingWithoutADefaultOnlyWarns)
{
    // Opens with a default, because without one the cancel button would be hidden and couldn't be
    // tapped.
    auto page = open("a1", std::string("a2"));
    ASSERT_TRUE(page);
    ASSERT_FALSE(page->cancelButton()->isHidden());
    // The default went away after the page was built: the button still
    // shows, and tells the player there is nothing to clear.
    HVGlobal::global().userInfo()->altaccount = nullptr;
    ASSERT_TRUE(tapText("取消默认"));
    // A fixed wait, because the checks below are partly about things that must not happen, and
    // there is no event to wait for.
    settle(300ms);
    EXPECT_TRUE(toastShown("你还没有设置默认登录的小号！"));
    EXPECT_TRUE(requestsTo("v1/AltAccount/setDefault").empty());
    EXPECT_EQ(switches, 0u);
}

TEST_F(HVAccountManagementViewTest, ClearingTheDefaultForgetsItAndSignsOutOnceForTwoTaps)
{
    auto page = open("a1", std::string("a2"));
    ASSERT_TRUE(page);
    ASSERT_TRUE(tapText("取消默认"));
    // The second tap follows with no wait for the first one's reply, so it must be swallowed while
    // that request is under way.
    ASSERT_TRUE(tapText("取消默认"));
    ASSERT_TRUE(settleUntil([&] { return switches > 0; }));
    // Runs on after the first notification, so that a second one would have time to arrive and be
    // counted.
    settle(300ms);
    EXPECT_EQ(switches, 1u);
    EXPECT_FALSE(HVGlobal::global().userInfo()->altaccount);
    ASSERT_EQ(parametersTo("v1/AltAccount/setDefault").size(), 1u);
    // Clearing uses the same request as choosing a default, with an empty account name.
    EXPECT_EQ(parametersTo("v1/AltAccount/setDefault")[0],
        (nlohmann::ordered_json { { "userId", "u1" }, { "gameId", "123" }, { "altAccount", "" } }));
    // The flag belongs to the class and not to one page, so if it stayed set it would carry over
    // to the next page opened.
    EXPECT_FALSE(HVAccountManagementView::isSettingDefault());
}

TEST_F(HVAccountManagementViewTest, AFailedSwitchChangesNothingAndFreesTheButtons)
{
    service->loadScenario(scenario({ { "v1/AltAccount/setDefault", { { { "json", { { "code", 500 }, { "msg", "忙" } } } } } } }));
    auto page = open("a1", std::nullopt);
    ASSERT_TRUE(page);
    // Row 1 is "a2", which isn't in use and so shows a switch button.
    auto row = cell(*page, 1);
    ASSERT_TRUE(row);
    ASSERT_TRUE(ui::Automation::tap(*row->switchButton()));
    // The toast repeats the message of the refused reply, which also marks the moment the reply
    // has been handled.
    ASSERT_TRUE(settleUntil([&] { return toastShown("忙"); }));
    EXPECT_FALSE(HVAccountManagementView::isSettingDefault());
    EXPECT_EQ(switches, 0u);
    EXPECT_EQ(parametersTo("v1/AltAccount/setDefault")[0],
        (nlohmann::ordered_json { { "userId", "u1" }, { "gameId", "123" }, { "altAccount", "a2" } }));
    EXPECT_EQ(controller->topView(), page);
}

TEST_F(HVAccountManagementViewTest, AFailedNextPageIsAskedForAgain)
{
    auto page = open("a1", std::nullopt);
    ASSERT_TRUE(page);
    // Loaded after the page is open, so it governs only the later requests. The first request for
    // page 2 is refused; the next gets one more account.
    service->loadScenario(scenario({ { "v1/AltAccount/list",
        { { { "match", { { "page", 2 } } }, { "json", { { "code", 500 }, { "msg", "忙" } } } },
            { { "json", { { "code", 200 }, { "msg", "成功" }, { "data", { { "list", { { { "username", "b3" } } } } } } } } } } } }));
    // Counted from here, so the request for the first page stays out of the sums below.
    const size_t before = parametersTo("v1/AltAccount/list").size();
    for (size_t more : { 1u, 2u }) {
        page->collectionView()->refreshFooter()->beginRefreshing();
        // Waits for the request and for the footer to stop. With the request alone, the second
        // refresh could begin while the first was still running.
        ASSERT_TRUE(settleUntil([&] {
            return parametersTo("v1/AltAccount/list").size() >= before + more
                && !page->collectionView()->refreshFooter()->isRefreshing();
        }));
    }
    const auto asked = parametersTo("v1/AltAccount/list");
    ASSERT_EQ(asked.size(), before + 2);
    EXPECT_EQ(asked[before]["page"], 2);
    // The refused request must not move the page number on, so both ask for page 2, and
    // currentPage reaches 2 only after the second.
    EXPECT_EQ(asked[before + 1]["page"], 2);
    // Two accounts from the first page and "b3" from the second; the failed try neither drops nor
    // doubles a row.
    EXPECT_EQ(page->dataSource().size(), 3u);
    EXPECT_EQ(page->currentPage(), 2);
}

// A name that is not 2 to 6 Chinese characters is refused with a toast that
// lies beside the add alert, which follows the keyboard: the alert's title,
// the typed name and its buttons stay in sight, and the name stays in use.
TEST_F(HVAccountManagementViewTest, ARefusedNamesToastLiesBesideTheAddAlert)
{
    ASSERT_TRUE(open("alt_a", std::nullopt));
    ASSERT_TRUE(tapText("+增加小号"));
    // The text below goes to the application and not to a named field, so the alert must be up and
    // its field ready for typing by then.
    settle(std::chrono::milliseconds(600));
    // Three letters fit the length of 2 to 6, so the name is refused for not being Chinese.
    ASSERT_TRUE(ui::Application::shared().insertText("abc"));
    ASSERT_TRUE(tapText("确定"));
    ASSERT_TRUE(settleUntil([&] { return toastShown("小号名需2～6位中文字符！"); }));
    // Faded in.
    settle(std::chrono::milliseconds(400));
    panel->layoutIfNeeded();
    // Every window is laid out, not just the panel, so the frames compared below are final
    // wherever the alert and the toast live.
    for (const auto& window : ui::Application::shared().windows())
        window->layoutIfNeeded();

    const auto alert = ui::Automation::find(ui::ViewQuery { ui::ViewQuery::By::Class, "HVAlertView" });
    const auto toast = ui::Automation::find(ui::ViewQuery { ui::ViewQuery::By::Text, "小号名需2～6位中文字符！" });
    ASSERT_TRUE(alert);
    ASSERT_TRUE(toast);
    // Both frames are converted with no target view, which puts them in window coordinates; their
    // own bounds couldn't be compared.
    const ui::Rect card = alert->convertRect(alert->bounds(), nullptr);
    const ui::Rect label = toast->convertRect(toast->bounds(), nullptr);
    EXPECT_FALSE(label.intersects(card)) << label.minX() << "," << label.minY() << " on " << card.minX() << ","
                                         << card.minY() << " " << card.width() << "x" << card.height();
    // The toast must end at or above the top edge of the keyboard, or it would be covered.
    EXPECT_LE(label.maxY(), ui::Keyboard::shared().frame().minY());
    EXPECT_TRUE(ui::Automation::isTextShown("abc"));
    EXPECT_TRUE(ui::Keyboard::shared().isVisible());
}

} // namespace
