/*
 * Drives the group search page and its row cell: searching, paging, the button of a row and what
 * that button opens. The fixture puts a new page on the host; search and pullUp each start a
 * request and wait until it is answered, and rows and pagesAsked then tell what the page holds and
 * what the server was asked. Some tests load a scenario first, which sets the page size or scripts
 * the replies, so it has to be loaded before the search it is meant for.
 */
#include "GroupPagesTestSupport.h"

#include "platform/im_groups/HVGroupEnterView.h"
#include "platform/im_groups/HVGroupSearchCell.h"
#include "platform/im_groups/HVGroupSearchView.h"

#include "os/foundation/Settings.h"
#include "os/ui/Application.h"
#include "os/ui/ImageView.h"
#include "os/ui/Label.h"
#include "os/ui/RefreshControl.h"
#include "os/ui/TextField.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class HVGroupSearchTest : public grouptest::GroupPagesTest {
protected:
    void SetUp() override
    {
        GroupPagesTest::SetUp();
        if (HasFatalFailure())
            return;
        page = std::make_shared<HVGroupSearchView>(host->bounds());
        host->addSubview(page);
    }
    void TearDown() override
    {
        page->removeFromSuperview();
        GroupPagesTest::TearDown();
    }

    // Types the keyword and taps "搜索"; waits until the reply shows as
    // arrived says.
    void search(const std::string& keyword, const std::function<bool()>& arrived)
    {
        // The record holds earlier searches as well, so a new request is recognized by the count
        // growing past this value.
        const size_t before = requestsTo("v1/ChatTools/searchGroup").size();
        page->searchTextField()->setText(keyword);
        ASSERT_TRUE(ui::Automation::tap(*page->searchButton()));
        ASSERT_TRUE(waitFor([&] { return requestsTo("v1/ChatTools/searchGroup").size() > before; }));
        // The condition is polled as soon as the request is recorded, so it should not already
        // hold for the rows of the search before. A failed ASSERT here leaves only this helper;
        // the test itself goes on.
        ASSERT_TRUE(waitFor(arrived)) << keyword;
        settle(std::chrono::milliseconds(300));
    }
    std::function<bool()> rowsAre(size_t count) const
    {
        // The count is captured by value because the returned function is called after this one
        // has ended.
        return [this, count] { return page->results().size() == count; };
    }
    void pullUp()
    {
        const size_t before = requestsTo("v1/ChatTools/searchGroup").size();
        // Starts the footer's refresh directly instead of dragging the grid. The request is waited
        // for first and the end of the refresh second; neither wait is asserted, so a pull that
        // changes nothing shows in the rows the test reads next.
        page->collectionView()->refreshFooter()->beginRefreshing();
        waitFor([&] { return requestsTo("v1/ChatTools/searchGroup").size() > before; });
        waitFor([&] { return !page->collectionView()->refreshFooter()->isRefreshing(); });
        settle(std::chrono::milliseconds(300));
    }
    std::vector<std::string> rows() const
    {
        std::vector<std::string> ids;
        for (const auto& row : page->results())
            ids.push_back(row.groupId);
        return ids;
    }
    std::vector<int64_t> pagesAsked() const
    {
        std::vector<int64_t> pages;
        // Covers every search since the test began, so a test with several searches compares only
        // the tail.
        for (const auto& request : requestsTo("v1/ChatTools/searchGroup"))
            pages.push_back(request["parameters"]["page"]);
        return pages;
    }
    bool exhausted() const
    {
        return page->collectionView()->refreshFooter()->state() == ui::RefreshState::NoMoreData;
    }

    std::shared_ptr<HVGroupSearchView> page;
};

TEST_F(HVGroupSearchTest, AnEmptyKeywordOnlyWarnsAndASearchSendsTheKeysAsTyped)
{
    ASSERT_TRUE(ui::Automation::tap(*page->searchButton()));
    settle(std::chrono::milliseconds(200));
    EXPECT_EQ(toasts(), (std::vector<std::string> { "请填写群聊名称！" }));
    EXPECT_TRUE(requestsTo("v1/ChatTools/searchGroup").empty());
    // The grid does not exist until a first reply has come, and a refused empty keyword brings
    // none.
    EXPECT_FALSE(page->existingCollectionView());

    // No rows are expected for the keyword with the leading space, so the appearance of the grid
    // serves as the sign that the reply is in.
    search(" 官方", [&] { return page->existingCollectionView() != nullptr; });
    const auto sent = requestsTo("v1/ChatTools/searchGroup");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["parameters"],
        (nlohmann::ordered_json { { "userId", "me" }, { "gameId", "123" }, { "page", 1 }, { "keyword", " 官方" } }));
    EXPECT_TRUE(rows().empty()) << "the keyword is searched as typed";
    EXPECT_TRUE(page->existingCollectionView()) << "the grid comes with the first reply";

    search("官方", rowsAre(2));
    EXPECT_EQ(rows(), (std::vector<std::string> { "@GAME#123_1", "@GAME#123_2" }));
    EXPECT_EQ(page->results()[0].status, "add");
    EXPECT_EQ(page->results()[1].status, "exists");
    EXPECT_EQ(page->results()[0].memberCount, "2");
}

TEST_F(HVGroupSearchTest, RowsShowTheirStatusAndTheOfficialMarkOnlyForGameGroups)
{
    struct Row {
        const char* status;
        const char* groupId;
        const char* title;
        bool enabled;
        bool buttonShown;
        bool official;
    };
    // A status outside the known four, such as "banned", hides the button, and its title and
    // enabled columns are then not checked. The official mark depends on "@GAME#" occurring in the
    // ID, even behind other text as in "x@GAME#9".
    const std::vector<Row> table = {
        { "add", "@GAME#1_1", "加群", true, true, true },
        { "apply", "@GAME#2", "已申请", false, true, true },
        { "exists", "@USER#3", "进群", true, true, false },
        { "kicking", "x@GAME#9", "被踢出", false, true, true },
        { "banned", "@USER#4", "", false, false, false },
    };
    // One cell takes all rows in turn, as a recycled one does, so a button or mark left over from
    // the row before would be caught.
    HVGroupSearchCell cell;
    for (const Row& row : table) {
        HVGroupSearchModel model;
        model.status = row.status;
        model.groupId = row.groupId;
        model.name = "群";
        model.memberCount = "12";
        cell.setupCellData(model);
        EXPECT_EQ(!cell.optionButton()->isHidden(), row.buttonShown) << row.status;
        EXPECT_EQ(!cell.officalImageView()->isHidden(), row.official) << row.groupId;
        EXPECT_EQ(cell.numberLabel()->text(), "12");
        if (!row.buttonShown)
            continue;
        // The title is read for the state the button is in, because a disabled button may show
        // another title than an enabled one.
        EXPECT_EQ(cell.optionButton()->title(cell.optionButton()->state()), row.title) << row.status;
        EXPECT_EQ(cell.optionButton()->isEnabled(), row.enabled) << row.status;
    }
}

TEST_F(HVGroupSearchTest, PagingAsksTheNextPageAgainAfterAFailureAndANewSearchPagesAgain)
{
    // With two rows a page, the five matches come as 2 + 2 + 1. The short third page does not end
    // the paging; the fourth, which brings nothing, does.
    service->loadScenario({ { "chatTools", { { "searchPageSize", 2 } } } });
    search("群", rowsAre(2));
    pullUp();
    pullUp();
    EXPECT_EQ(rows().size(), 5u);
    pullUp();
    EXPECT_TRUE(exhausted());
    EXPECT_EQ(pagesAsked(), (std::vector<int64_t> { 1, 2, 3, 4 }));

    // A new search pages again after the last one ran out.
    search("群", rowsAre(2));
    // The footer had run out, and a new search has to make it usable again; otherwise the pull
    // below could not bring the rows from 2 to 4.
    EXPECT_FALSE(exhausted());
    EXPECT_EQ(rows().size(), 2u);
    pullUp();
    EXPECT_EQ(rows().size(), 4u);

    // A refused page is asked for again by the next pull.
    service->loadScenario({ { "replies",
        { { "v1/ChatTools/searchGroup",
            { { { "match", { { "page", 1 } } },
                  { "json", { { "code", 200 }, { "msg", "" }, { "data", { { "list", { { { "GroupId", "g1" } } } } } } } } },
                { { "match", { { "page", 2 } } }, { "json", { { "code", 400 }, { "msg", "稍后再试" }, { "data", {} } } } },
                { { "match", { { "page", 2 } } },
                    { "json", { { "code", 200 }, { "msg", "" }, { "data", { { "list", { { { "GroupId", "g2" } } } } } } } } } } } } } });
    search("群", rowsAre(1));
    pullUp();
    // The refusal leaves the rows already shown in place.
    EXPECT_EQ(rows(), (std::vector<std::string> { "g1" }));
    pullUp();
    EXPECT_EQ(rows(), (std::vector<std::string> { "g1", "g2" }));
    const auto pages = pagesAsked();
    // The whole record reads 1, 2, 3, 4, 1, 2, 1, 2, 2. Only the last three belong to this search,
    // and the repeated 2 shows that a refused page does not move the page number on.
    EXPECT_EQ(std::vector<int64_t>(pages.end() - 3, pages.end()), (std::vector<int64_t> { 1, 2, 2 }));
}

TEST_F(HVGroupSearchTest, TheRepliesOfAReplacedSearchAreDropped)
{
    service->loadScenario({ { "replies",
        { { "v1/ChatTools/searchGroup",
            { { { "match", { { "keyword", "慢" } } }, { "delayMs", 1500 },
                  { "json", { { "code", 200 }, { "msg", "" }, { "data", { { "list", { { { "GroupId", "slow" } } } } } } } } },
                { { "match", { { "keyword", "快" } } },
                    { "json", { { "code", 200 }, { "msg", "" }, { "data", { { "list", { { { "GroupId", "fast" } } } } } } } } } } } } } });
    page->searchTextField()->setText("慢");
    // Tapped directly, since the search helper would wait for this reply and the second search has
    // to start before it.
    ASSERT_TRUE(ui::Automation::tap(*page->searchButton()));
    search("快", [&] { return rows() == std::vector<std::string> { "fast" }; });
    EXPECT_EQ(rows(), (std::vector<std::string> { "fast" }));
    // The slow reply comes in later and changes nothing.
    foundation::RunLoop::main().runUntil([] { return false; }, std::chrono::milliseconds(2500));
    EXPECT_EQ(rows(), (std::vector<std::string> { "fast" }));
}

TEST_F(HVGroupSearchTest, TheRowButtonOpensTheCardOnlyForThisGamesGroups)
{
    foundation::Settings::shared().setOverride("platform.gameBoxScreens", { { "joinGroup", "JoinVC" } });
    ui::Application::shared().setInstalledSchemes({ "BoxPellin" });
    // Opened addresses add up in the shared application object, so later checks compare with this
    // count.
    const size_t openedBefore = ui::Application::shared().openURLRequests().size();
    HVConfigure::setGameId("1001");
    auto open = [&](const std::string& groupId) {
        HVGroupSearchModel model;
        model.groupId = groupId;
        model.status = "add";
        auto cell = std::make_shared<HVGroupSearchCell>();
        cell->setupCellData(model);
        // The cell hangs in the page's grid while its button handler runs, as a real row does, and
        // is taken out again afterwards.
        page->collectionView()->addSubview(cell);
        cell->optionButtonEventWithSender();
        cell->removeFromSuperview();
    };
    auto cards = [&] {
        size_t count = 0;
        for (const auto& view : page->subviews())
            count += std::dynamic_pointer_cast<HVGroupEnterView>(view) ? 1 : 0;
        return count;
    };
    // The running game is "1001", and this ID starts with "@GAME#1001" but belongs to game
    // "10012". A plain prefix match would open the card; the row has to go out through the game
    // box address instead.
    open("@GAME#10012");
    EXPECT_EQ(cards(), 0u);
    const auto requests = ui::Application::shared().openURLRequests();
    ASSERT_EQ(requests.size(), openedBefore + 1);
    // The screen name set above for joinGroup turns up in the address as vcname.
    EXPECT_NE(requests.back().url.find("coulmn=1&vcname=JoinVC"), std::string::npos) << requests.back().url;
    EXPECT_NE(requests.back().url.find("needLogin=1"), std::string::npos);

    // A group of the running game opens its card over the search page.
    HVConfigure::setGameId("123");
    open("@GAME#123_1");
    std::shared_ptr<HVGroupEnterView> card;
    for (const auto& view : page->subviews()) {
        if (auto found = std::dynamic_pointer_cast<HVGroupEnterView>(view))
            card = found;
    }
    ASSERT_TRUE(card);
    // The card's button is not there at once, so it is waited for before the card is read.
    ASSERT_TRUE(waitFor([&] { return card->okButton() != nullptr; }));
    EXPECT_EQ(card->groupId(), "@GAME#123_1");
    EXPECT_EQ(ui::Application::shared().openURLRequests().size(), openedBefore + 1);

    // Without a phone the row only shows the binding alert.
    setMobile(" ");
    open("@GAME#123_2");
    settle(std::chrono::milliseconds(300));
    // The one card is still the one opened before; the row without a phone added none.
    EXPECT_EQ(cards(), 1u);
    EXPECT_TRUE(ui::Automation::isTextShown(grouptest::kJoinPhoneText));
    // The application object and the settings are shared and outlive the test, so both are set
    // back for the tests after it.
    ui::Application::shared().setInstalledSchemes({});
    foundation::Settings::shared().setOverride("platform.gameBoxScreens", nullptr);
}

} // namespace
