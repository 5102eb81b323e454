/*
 * Runs the alt-account selection page against a scripted service: paging, marking a default,
 * adding an account and entering the game by a row. Tests begin with openPage(), which logs in and
 * waits for the first rows, and then act through the refresh controls, taps and typed text.
 * Results are read from the rows and marks on the page and from the parameters the service
 * received, so both a request and its effect are checked. Paging steps must run one after another,
 * because a footer that is still refreshing ignores the next pull-up.
 */
#include "PostLoginTestSupport.h"

#include "platform/account/HVSelectAccountCell.h"
#include "platform/account/HVSelectAccountView.h"
#include "platform/core/HVAlertView.h"
#include "platform/core/HVUserDefault.h"

#include "os/ui/Application.h"
#include "os/ui/Label.h"
#include "os/ui/PopupPresenter.h"
#include "os/ui/RefreshControl.h"
#include "os/ui/TextField.h"

namespace {

using namespace platformtest;
using namespace std::chrono_literals;

class HVSelectAccountViewTest : public PostLoginTest {
protected:
    // Logs "u1" in without a default and waits for the first page.
    std::shared_ptr<HVSelectAccountView> openPage()
    {
        login(postLoginUser());
        auto page = rootAs<HVSelectAccountView>();
        // Null means that the login led to another page or that no rows came, so a scenario used
        // here needs at least one account on page 1.
        if (!page || !settleUntil([&] { return !page->dataSource().empty(); }))
            return nullptr;
        return page;
    }

    std::vector<std::string> rowNames(const HVSelectAccountView& page) const
    {
        std::vector<std::string> names;
        for (const auto& row : page.dataSource())
            names.push_back(row->username);
        return names;
    }

    std::shared_ptr<HVSelectAccountCell> cell(HVSelectAccountView& page, size_t row)
    {
        // The layout pass brings the cells in line with the data source before one is fetched. A
        // row without a cell comes back as null.
        panel->layoutIfNeeded();
        return std::dynamic_pointer_cast<HVSelectAccountCell>(
            page.collectionView()->cellForItemAtIndexPath(ui::IndexPath { 0, row }));
    }

    // "select" or "unselect" for every row on show, as the marks show them.
    std::vector<bool> marks(HVSelectAccountView& page)
    {
        // True stands for a selected mark. Rows without a cell are skipped, so the result can be
        // shorter than the data source, and a comparison with the full list then fails.
        std::vector<bool> selected;
        for (size_t row = 0; row < page.dataSource().size(); ++row) {
            if (auto shown = cell(page, row))
                selected.push_back(shown->markButton()->isSelected());
        }
        return selected;
    }

    std::vector<int64_t> pagesAsked() const
    {
        std::vector<int64_t> pages;
        // Keeps the order in which the pages were asked for; -1 shows a request that carried no
        // page number.
        for (const auto& parameters : parametersTo("v1/AltAccount/list"))
            pages.push_back(parameters.value("page", int64_t { -1 }));
        return pages;
    }

    // A pull-up, waited for until its request was sent and its answer taken
    // in (a footer still refreshing would ignore the next pull-up).
    bool pullUp(HVSelectAccountView& page, size_t requests)
    {
        page.collectionView()->refreshFooter()->beginRefreshing();
        // The requests argument is the total of list requests so far, with the first load
        // included, so the first pull-up of a test passes 2.
        return settleUntil([&] {
            return parametersTo("v1/AltAccount/list").size() >= requests
                && !page.collectionView()->refreshFooter()->isRefreshing();
        });
    }

    static void tap(ui::Point point)
    {
        // The counter gives each tap an id of its own, which its Began and Ended touches share.
        static int64_t id = 8000;
        ui::Application::shared().sendTouch(++id, ui::TouchPhase::Began, point, 0);
        ui::Application::shared().sendTouch(id, ui::TouchPhase::Ended, point, 0);
    }

    std::shared_ptr<HVAlertView> shownAlert(const std::string& title) const
    {
        // The title tells the alerts apart, since the tip and the new-account box are the same
        // class. An alert without a title label is passed over.
        for (const auto& view : ui::Automation::findAll(ui::ViewQuery { ui::ViewQuery::By::Class, "HVAlertView" })) {
            auto alert = std::dynamic_pointer_cast<HVAlertView>(view);
            if (alert && alert->titleLabel() && alert->titleLabel()->text() == title)
                return alert;
        }
        return nullptr;
    }
};

TEST_F(HVSelectAccountViewTest, PagesLoadInTurnAndAnEmptyPageStopsPullUpsUntilAPullDown)
{
    auto page = openPage();
    ASSERT_TRUE(page);
    EXPECT_EQ(parametersTo("v1/AltAccount/list")[0],
        (nlohmann::ordered_json { { "userId", "u1" }, { "gameId", "123" }, { "appId", "77" },
            { "cpsName", HVConfigure::chanelName() }, { "page", 1 } }));
    EXPECT_EQ(rowNames(*page), (std::vector<std::string> { "a1", "a2" }));
    ASSERT_TRUE(pullUp(*page, 2));
    ASSERT_TRUE(pullUp(*page, 3));
    ASSERT_TRUE(settleUntil([&] { return page->dataSource().size() == 5; }));
    // Pages 2 and 3 bring the rows up to five; page 4 is empty, adds nothing and puts the footer
    // into NoMoreData.
    ASSERT_TRUE(pullUp(*page, 4));
    ASSERT_TRUE(settleUntil([&] {
        return page->collectionView()->refreshFooter()->state() == ui::RefreshState::NoMoreData;
    }));
    EXPECT_EQ(rowNames(*page), (std::vector<std::string> { "a1", "a2", "a3", "a4", "a5" }));
    // No more pull-ups until a pull-down has loaded page 1 again.
    page->collectionView()->refreshFooter()->beginRefreshing();
    // Time for a fifth request to show up, had the footer still taken the pull-up.
    settle(300ms);
    EXPECT_EQ(pagesAsked(), (std::vector<int64_t> { 1, 2, 3, 4 }));
    page->collectionView()->refreshHeader()->beginRefreshing();
    ASSERT_TRUE(settleUntil([&] { return page->dataSource().size() == 2; }));
    // Request 5 was the pull-down's reload of page 1, so this one is the sixth. It asks for page
    // 2, which shows that the reload restarted the count as well as the rows.
    ASSERT_TRUE(pullUp(*page, 6));
    EXPECT_EQ(pagesAsked(), (std::vector<int64_t> { 1, 2, 3, 4, 1, 2 }));
}

TEST_F(HVSelectAccountViewTest, APageThatFailedIsAskedForAgain)
{
    auto list = [](std::vector<std::string> names) {
        nlohmann::json rows = nlohmann::json::array();
        for (const auto& name : names)
            rows.push_back({ { "id", name }, { "username", name }, { "nickname", name }, { "show_username", name } });
        return nlohmann::json { { "code", 200 }, { "msg", "成功" }, { "data", { { "list", rows } } } };
    };
    // Replies are matched on the page asked for. The three entries for page 2 are used in turn: a
    // refusal in the body, an HTTP 502, then the row "a3".
    service->loadScenario(scenario({ { "v1/AltAccount/list",
        { { { "match", { { "page", 1 } } }, { "json", list({ "a1", "a2" }) } },
            { { "match", { { "page", 2 } } }, { "json", { { "code", 500 }, { "msg", "忙" } } } },
            { { "match", { { "page", 2 } } }, { "status", 502 }, { "raw", "" } },
            { { "match", { { "page", 2 } } }, { "json", list({ "a3" }) } } } } }));
    auto page = openPage();
    ASSERT_TRUE(page);
    // A refusal, then a transport failure: each time the same page again.
    ASSERT_TRUE(pullUp(*page, 2));
    // A failed load has to put the page number back to 1. If it stayed at 2, the next pull-up
    // would ask for page 3 and the rows of page 2 would be skipped.
    ASSERT_TRUE(settleUntil([&] { return page->currentPage() == 1; }));
    ASSERT_TRUE(pullUp(*page, 3));
    ASSERT_TRUE(settleUntil([&] { return page->currentPage() == 1; }));
    ASSERT_TRUE(pullUp(*page, 4));
    ASSERT_TRUE(settleUntil([&] { return page->dataSource().size() == 3; }));
    EXPECT_EQ(pagesAsked(), (std::vector<int64_t> { 1, 2, 2, 2 }));
    EXPECT_EQ(page->currentPage(), 2);
}

TEST_F(HVSelectAccountViewTest, MarksSetAndClearTheDefaultAndTheTipShowsOncePerDevice)
{
    auto page = openPage();
    ASSERT_TRUE(page);
    EXPECT_EQ(marks(*page), (std::vector<bool> { false, false }));

    ASSERT_TRUE(ui::Automation::tap(*cell(*page, 1)->markButton()));
    // The default is taken from the user record first, and the marks are compared afterwards, so
    // record and display are both checked.
    ASSERT_TRUE(settleUntil([&] { return HVGlobal::global().userInfo()->altaccount != nullptr; }));
    EXPECT_EQ(HVGlobal::global().userInfo()->altaccount->username, "a2");
    EXPECT_EQ(marks(*page), (std::vector<bool> { false, true }));
    settle(500ms);
    auto tip = shownAlert("默认登录");
    ASSERT_TRUE(tip);
    // The key is stored once the tip has been shown; it is what keeps the later marks in this test
    // from bringing the tip up again.
    EXPECT_EQ(HVUserDefault::hv_objectForKey(HVSelectAccountView::kTipShownKey), 1);
    // A tap on the dimmed area leaves the tip; "好的" closes it.
    tap({ 5, 5 });
    settle(500ms);
    ASSERT_TRUE(shownAlert("默认登录"));
    ASSERT_TRUE(tapText("好的"));
    settle(500ms);
    EXPECT_FALSE(shownAlert("默认登录"));

    // Another row moves the default; the default's own mark clears it.
    ASSERT_TRUE(ui::Automation::tap(*cell(*page, 0)->markButton()));
    // Selecting row 0 must also clear row 1, as there is one default at most. Tapping the same
    // mark again leaves none.
    ASSERT_TRUE(settleUntil([&] { return marks(*page) == std::vector<bool> { true, false }; }));
    ASSERT_TRUE(ui::Automation::tap(*cell(*page, 0)->markButton()));
    ASSERT_TRUE(settleUntil([&] { return marks(*page) == std::vector<bool> { false, false }; }));
    EXPECT_EQ(HVGlobal::global().userInfo()->altaccount, nullptr);
    EXPECT_FALSE(shownAlert("默认登录"));
    std::vector<std::string> sent;
    for (const auto& parameters : parametersTo("v1/AltAccount/setDefault"))
        sent.push_back(parameters.value("altAccount", "?"));
    // Clearing sends the same request with an empty altAccount, so the three taps give "a2", "a1"
    // and "".
    EXPECT_EQ(sent, (std::vector<std::string> { "a2", "a1", "" }));

    // The tip label shows the tip whenever it is tapped.
    ASSERT_TRUE(ui::Automation::tap(*page->tipLabel()));
    settle(500ms);
    EXPECT_TRUE(shownAlert("默认登录"));
}

TEST_F(HVSelectAccountViewTest, ANewAccountNeedsTwoToSixChineseCharacters)
{
    auto page = openPage();
    ASSERT_TRUE(page);
    ASSERT_TRUE(tapText("+ 增加小号"));
    settle(500ms);
    auto alert = shownAlert("增加小号");
    ASSERT_TRUE(alert && alert->inputTextField());
    struct Case {
        const char* name;
        bool sent;
    };
    // One character is too short and seven are too many; a letter, a digit, a space or a
    // full-width exclamation mark is refused even where the length fits. The valid name comes last
    // because its success closes the alert that the loop types into.
    const Case cases[] = { { "张", false }, { "一二三四五六七", false }, { "张a", false }, { "张1", false },
        { "张 三", false }, { "张三！", false }, { "张三", true } };
    size_t adds = 0;
    for (const Case& c : cases) {
        type(*alert->inputTextField(), c.name);
        ASSERT_TRUE(tapText("确定"));
        if (c.sent) {
            ++adds;
            ASSERT_TRUE(settleUntil([&] { return requestsTo("v1/AltAccount/add").size() == adds; })) << c.name;
        } else {
            settle(50ms);
            EXPECT_TRUE(toastShown("小号名需2～6位中文字符！")) << c.name;
            EXPECT_EQ(requestsTo("v1/AltAccount/add").size(), adds) << c.name;
            // Lets the toast go, so the next case cannot pass on the one left by this case.
            settle(2s);
        }
    }
    // The add closes the alert, reloads page 1 with the new account and
    // records "active".
    ASSERT_TRUE(settleUntil([&] { return pagesAsked().size() == 2 && page->dataSource().size() == 2; }));
    EXPECT_EQ(pagesAsked(), (std::vector<int64_t> { 1, 1 }));
    settle(500ms);
    EXPECT_FALSE(shownAlert("增加小号"));
    EXPECT_EQ(parametersTo("v1/AltAccount/add")[0].value("nickname", ""), "张三");
    const auto events = analyticsEvents();
    EXPECT_EQ(std::count_if(events.begin(), events.end(), [](const std::string& event) {
        // rfind with position 0 tests whether the line starts with "active ". The count must be
        // exactly 1, so neither the refused names nor a repeat may be recorded.
        return event.rfind("active ", 0) == 0 && event.find(" nickName=张三") != std::string::npos;
    }),
        1);

    // Six characters go out too.
    ASSERT_TRUE(tapText("+ 增加小号"));
    settle(500ms);
    // The first alert closed with the successful add, so the new one has to be looked up before
    // its field is used.
    alert = shownAlert("增加小号");
    ASSERT_TRUE(alert);
    type(*alert->inputTextField(), "一二三四五六");
    ASSERT_TRUE(tapText("确定"));
    ASSERT_TRUE(settleUntil([&] { return requestsTo("v1/AltAccount/add").size() == 2; }));
    EXPECT_EQ(parametersTo("v1/AltAccount/add")[1].value("nickname", ""), "一二三四五六");
}

TEST_F(HVSelectAccountViewTest, ARowTapEntersTheGameOnceWithThatAccount)
{
    auto page = openPage();
    ASSERT_TRUE(page);
    auto row = cell(*page, 1);
    ASSERT_TRUE(row);
    ASSERT_TRUE(ui::Automation::tap(*row->detailTextLabel()));
    // The second tap comes before the first has finished its login, and must start no other one:
    // one login call and one IM login are expected.
    ASSERT_TRUE(ui::Automation::tap(*row->detailTextLabel()));
    ASSERT_TRUE(waitFor([&] { return loginCalls.size() == 1; }));
    settle(500ms);
    EXPECT_EQ(loginCalls, (std::vector<std::string> { "1700000002|a2|s2" }));
    EXPECT_EQ(imLogins(), 1u);
    // The tap made no default.
    EXPECT_TRUE(requestsTo("v1/AltAccount/setDefault").empty());
}

TEST_F(HVSelectAccountViewTest, RowsShowTheNicknameAndTheDisplayName)
{
    // The ids are numbers here and the second row has no show_username. Its label then ends after
    // the prefix, without the space that precedes "x-one" in the first row.
    service->loadScenario(scenario({ { "v1/AltAccount/list",
        { { { "json",
            { { "code", 200 }, { "msg", "成功" },
                { "data", { { "list", { { { "id", 1 }, { "username", "x1" }, { "nickname", "甲" }, { "show_username", "x-one" } },
                                          { { "id", 2 }, { "username", "x2" }, { "nickname", "乙" } } } } } } } } } } } }));
    auto page = openPage();
    ASSERT_TRUE(page);
    EXPECT_EQ(cell(*page, 0)->textLabel()->text(), "甲");
    EXPECT_EQ(cell(*page, 0)->detailTextLabel()->text(), "子账号： x-one");
    EXPECT_EQ(cell(*page, 1)->detailTextLabel()->text(), "子账号：");
    // The numeric id 1 is kept as the text "1".
    EXPECT_EQ(page->dataSource()[0]->accountId, "1");
}

} // namespace
