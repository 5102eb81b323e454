/*
 * Runs the paged game list against scripted server replies and checks its paging, its cell texts
 * and its download links. The helpers build JSON game records and wrap them into page replies; the
 * page is then opened on a logged-in panel and handed back once its first load has ended. From
 * there the tests work the refresh controls or tap buttons, and compare what the view holds with
 * the requests the service recorded. The replies must be loaded before the page is pushed, because
 * pushing it starts the first request.
 */
#include "../account/PostLoginTestSupport.h"

#include "platform/core/HVAlertView.h"
#include "platform/core/HVChannerHelper.h"
#include "platform/usercenter/HVGameListCell.h"
#include "platform/usercenter/HVGameListView.h"

#include "os/ui/Application.h"
#include "os/ui/Label.h"
#include "os/ui/RefreshControl.h"
#include "os/ui/SafariViewController.h"

namespace {

using namespace platformtest;
using namespace std::chrono_literals;

// The list goes as a plain form, so the page number arrives as text.
nlohmann::json gamePage(int64_t page, const nlohmann::json& games)
{
    return { { "match", { { "page", std::to_string(page) } } },
        { "json", { { "code", 200 }, { "msg", "成功" }, { "data", { { "list", games } } } } } };
}

// Gives a complete record, so a test names just the fields it cares about.
nlohmann::json game(const std::string& name, const nlohmann::json& extra = nlohmann::json::object())
{
    nlohmann::json record = { { "id", name }, { "gamename", name }, { "downloadnum", 1200 }, { "content", name + "简介" },
        { "downUrl", "https://games.example/" + name }, { "pic1", "" } };
    // Merged last, so extra wins over the defaults. A null in extra stays in the record as a null
    // value; the key is not removed.
    record.update(extra);
    return record;
}

class HVGameListViewTest : public PostLoginTest {
protected:
    void TearDown() override
    {
        // A browser left open by a test is closed without animation before the base class takes
        // the panel down.
        if (controller && controller->presentedViewController())
            controller->presentedViewController()->dismissViewController(false);
        PostLoginTest::TearDown();
    }

    std::shared_ptr<HVGameListView> open(const nlohmann::json& replies)
    {
        service->loadScenario(scenario({ { "v1/game/index", replies } }));
        login(postLoginUser());
        auto page = std::make_shared<HVGameListView>();
        controller->pushView(page, false);
        // Both conditions are needed: a header that has not started yet would also read as not
        // refreshing, and the request count rules that out.
        if (!settleUntil([&] {
                return requestsTo("v1/game/index").size() == 1 && !page->collectionView()->refreshHeader()->isRefreshing();
            }))
            return nullptr;
        return page;
    }

    // Lists the page numbers in the order they were requested. A request without a page shows up
    // as -1 instead of vanishing from the comparison.
    std::vector<int64_t> pagesAsked() const
    {
        std::vector<int64_t> pages;
        for (const auto& parameters : parametersTo("v1/game/index"))
            pages.push_back(std::stoll(parameters.value("page", std::string("-1"))));
        return pages;
    }

    // Pulls up and waits until the reply has been taken in.
    bool pullUp(HVGameListView& page, size_t requests)
    {
        // The requests argument is the total since the page opened, first load included, so the
        // first pull-up passes 2.
        page.collectionView()->refreshFooter()->beginRefreshing();
        return settleUntil([&] {
            return requestsTo("v1/game/index").size() >= requests
                && !page.collectionView()->refreshFooter()->isRefreshing();
        });
    }

    std::vector<std::string> names(const HVGameListView& page) const
    {
        std::vector<std::string> shown;
        for (const auto& data : page.dataSource())
            shown.push_back(data->gamename);
        return shown;
    }

    // Lays the panel out first so that the cells match the current data. The result is null when
    // the row has no cell of this class.
    std::shared_ptr<HVGameListCell> cell(HVGameListView& page, size_t row)
    {
        panel->layoutIfNeeded();
        return std::dynamic_pointer_cast<HVGameListCell>(
            page.collectionView()->cellForItemAtIndexPath(ui::IndexPath { 0, row }));
    }

    static std::shared_ptr<HVAlertView> shownAlert(const std::string& title)
    {
        for (const auto& view : ui::Automation::findAll(ui::ViewQuery { ui::ViewQuery::By::Class, "HVAlertView" })) {
            auto alert = std::dynamic_pointer_cast<HVAlertView>(view);
            if (alert && alert->titleLabel() && alert->titleLabel()->text() == title)
                return alert;
        }
        return nullptr;
    }
};

TEST_F(HVGameListViewTest, PagesComeInTurnARefusedPageIsAskedAgainAndAnEmptyPageEndsPaging)
{
    // Page 2 is scripted twice, first refused with code 500 and then answered with g3. One-element
    // lists go through json::array, because a braced single json value can become the element
    // itself instead of an array, depending on the compiler.
    auto page = open(nlohmann::json::array({ gamePage(1, { game("g1"), game("g2") }),
        { { "match", { { "page", "2" } } }, { "json", { { "code", 500 }, { "msg", "忙" } } } },
        gamePage(2, nlohmann::json::array({ game("g3") })), gamePage(3, nlohmann::json::array()), gamePage(1, nlohmann::json::array({ game("g9") })) }));
    ASSERT_TRUE(page);
    // ordered_json also compares the order of the parameters, and the page must be the text "1".
    EXPECT_EQ(parametersTo("v1/game/index")[0],
        (nlohmann::ordered_json { { "gameId", "123" }, { "cpsName", HVConfigure::chanelName() },
            { "deviceType", "iOS" }, { "page", "1" } }));
    EXPECT_EQ(names(*page), (std::vector<std::string> { "g1", "g2" }));

    ASSERT_TRUE(pullUp(*page, 2));
    // The refusal leaves the page number at 1, so the next pull-up asks for 2 again.
    EXPECT_EQ(page->currentPage(), 1);
    EXPECT_EQ(names(*page), (std::vector<std::string> { "g1", "g2" }));
    ASSERT_TRUE(pullUp(*page, 3));
    EXPECT_EQ(names(*page), (std::vector<std::string> { "g1", "g2", "g3" }));
    page->collectionView()->refreshFooter()->beginRefreshing();
    ASSERT_TRUE(settleUntil([&] {
        return page->collectionView()->refreshFooter()->state() == ui::RefreshState::NoMoreData;
    }));
    // No more pull-ups until a pull-down has loaded page 1 again.
    page->collectionView()->refreshFooter()->beginRefreshing();
    // Leaves time for an unwanted fifth request to be recorded before the pages are counted.
    settle(300ms);
    EXPECT_EQ(pagesAsked(), (std::vector<int64_t> { 1, 2, 2, 3 }));
    page->collectionView()->refreshHeader()->beginRefreshing();
    // g9 alone means that page 1 replaced the old rows and was not appended to them.
    ASSERT_TRUE(settleUntil([&] { return names(*page) == std::vector<std::string> { "g9" }; }));
    EXPECT_NE(page->collectionView()->refreshFooter()->state(), ui::RefreshState::NoMoreData);
}

TEST_F(HVGameListViewTest, CellsShowTheCountAndAPlaceholderForAMissingDescription)
{
    auto page = open(nlohmann::json::array({ gamePage(1,
        { game("g1"), game("g2", { { "downloadnum", 0 }, { "content", " \t" } }), game("g3", { { "content", nullptr } }) }) }));
    ASSERT_TRUE(page);
    auto first = cell(*page, 0);
    auto second = cell(*page, 1);
    auto third = cell(*page, 2);
    ASSERT_TRUE(first && second && third);
    EXPECT_EQ(first->gameNameLabel()->text(), "g1");
    EXPECT_EQ(first->downNumLabel()->text(), "下载数：1200");
    EXPECT_EQ(first->contentLabel()->text(), "g1简介");
    EXPECT_EQ(second->downNumLabel()->text(), "下载数：0");
    // Tabs and spaces count as no description, just like the null of the third game.
    EXPECT_EQ(second->contentLabel()->text(), "暂无简介");
    EXPECT_EQ(third->contentLabel()->text(), "暂无简介");
}

TEST_F(HVGameListViewTest, ADownloadWarnsFirstAndOpensTheLinkWithTheDeviceModel)
{
    auto page = open(nlohmann::json::array({ gamePage(1,
        { game("g1", { { "downUrl", "https://games.example/get?id=1%20a" } }), game("g2", { { "downUrl", "" } }),
            game("g3", { { "downUrl", "market://g3" } }) }) }));
    ASSERT_TRUE(page);

    // Links that cannot be opened only warn.
    for (size_t row : { 1u, 2u }) {
        auto bad = cell(*page, row);
        ASSERT_TRUE(bad);
        ASSERT_TRUE(ui::Automation::tap(*bad->downButton()));
        settle(100ms);
        EXPECT_TRUE(toastShown("下载链接无效")) << row;
        EXPECT_FALSE(shownAlert("游戏下载")) << row;
        // Waits for the toast to go, so the second round cannot pass on the message of the first.
        settle(3s);
    }

    auto good = cell(*page, 0);
    ASSERT_TRUE(good);
    ASSERT_TRUE(ui::Automation::tap(*good->downButton()));
    settle(500ms);
    auto alert = shownAlert("游戏下载");
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->messageLabel()->text(),
        "由于苹果系统限制，超过100M的文件可能无法在4G环境下安装，建议使用Wifi或者个人热点进行安装");
    // The browser may open only after the warning has been confirmed.
    EXPECT_FALSE(controller->presentedViewController());
    ASSERT_TRUE(tapText("立即下载"));
    ASSERT_TRUE(settleUntil([&] { return controller->presentedViewController() != nullptr; }));
    auto browser = std::dynamic_pointer_cast<ui::SafariViewController>(controller->presentedViewController());
    ASSERT_TRUE(browser);
    // The link already has a query, so the model is joined with "&", and %20 must not be escaped a
    // second time.
    EXPECT_EQ(browser->url(), "https://games.example/get?id=1%20a&deviceModel=" + HVChannerHelper::deviceModel());
}

} // namespace
