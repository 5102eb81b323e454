#include "GroupInfoTestSupport.h"

#include "platform/im_groups/HVGroupNoticeListCell.h"
#include "platform/im_groups/HVGroupNoticesView.h"
#include "platform/im_groups/HVGroupPendencyCell.h"
#include "platform/im_groups/HVGroupPendencySigleView.h"
#include "platform/im_groups/HVGroupPendencyView.h"

#include "platform/core/HVFont.h"
#include "platform/core/HVString.h"

#include "vendors/im/kit/GroupPendencyViewModel.h"

#include "os/ui/Button.h"
#include "os/ui/CollectionView.h"
#include "os/ui/Label.h"
#include "os/ui/RefreshControl.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// SetUp makes only the view model. The page stays null until a test calls openWith, which must
// therefore come before tapRow.
class GroupPendencyTest : public grouptest::GroupInfoTest {
protected:
    void SetUp() override
    {
        GroupInfoTest::SetUp();
        // An ASSERT in the base set-up only leaves that function, so without this check the rest
        // would run on a half-built fixture.
        if (HasFatalFailure())
            return;
        viewModel = vendors::im::GroupPendencyViewModel::create();
        viewModel->setGroupId("@USER#7");
    }
    void TearDown() override
    {
        // The page is null if the test stopped before openWith made it. The page goes before the
        // view model it shows, and both go before the base takes its parts down.
        if (page)
            page->removeFromSuperview();
        page.reset();
        viewModel.reset();
        GroupInfoTest::TearDown();
    }
    // Applications of a1 … aN to "@USER#7", loaded, and the list page open.
    void openWith(size_t count)
    {
        // Users are numbered from 1 and sections from 0, so section 1 holds a2 and section 3 holds
        // a4.
        for (size_t i = 1; i <= count; ++i) {
            ASSERT_EQ(im->control("joinApplication", nlohmann::json({ { "groupID", "@USER#7" },
                { "fromUser", "a" + std::to_string(i) }, { "requestMsg", "让我进" } }).dump()), 200u);
        }
        load(count);
        // The page gets a view model that is already filled, so opening tests the first fill. A
        // later load() reaches a page that is already open.
        page = std::make_shared<HVGroupPendencyView>(host->bounds());
        page->setViewModel(viewModel);
        host->addSubview(page);
        page->layoutIfNeeded();
    }
    // The count is the total expected in the list, not the number of new applications: after
    // openWith(2) and one more request it is load(3).
    void load(size_t count)
    {
        viewModel->loadData();
        ASSERT_TRUE(settleUntil([&] { return !viewModel->isLoading() && viewModel->dataList().value().size() == count; }));
    }
    // Reads the view model and not the table, so tests check the table's section count separately.
    std::vector<std::string> listed() const
    {
        std::vector<std::string> users;
        for (const auto& record : viewModel->dataList().value())
            users.push_back(record->application.fromUser);
        return users;
    }
    // The handled applications of the IM service, "user:1" accepted, ":0" refused.
    std::vector<std::string> answered() const
    {
        // Works on the service's state, so a row that has merely left the list does not count.
        // Applications with handleStatus 0 are still open and are skipped; a refused a2 gives
        // "a2:0".
        std::vector<std::string> found;
        const nlohmann::json state = im->service().state();
        for (const auto& application : state["applications"]) {
            if (application["handleStatus"] != 0)
                found.push_back(application["fromUser"].get<std::string>() + ":"
                    + std::to_string(application["handleResult"].get<int>()));
        }
        return found;
    }
    // Each application is a section of its own with the single row 0. The table is laid out first
    // so that cells exist after a change of the list, and the row has to be in sight.
    void tapRow(size_t section)
    {
        ui::TableView& table = *page->tableView();
        table.layoutIfNeeded();
        auto cell = table.visibleCell({ section, 0 });
        ASSERT_TRUE(cell) << section;
        // A touch on the avatar side, away from the accept button.
        ASSERT_TRUE(ui::Automation::tap(*std::static_pointer_cast<HVGroupPendencyCell>(cell)->titleLabel()));
    }

    std::shared_ptr<vendors::im::GroupPendencyViewModel> viewModel;
    std::shared_ptr<HVGroupPendencyView> page;
};

TEST_F(GroupPendencyTest, RejectingRowsTwoAndFourOfFiveRefusesThoseTwoAndLeavesThree)
{
    openWith(5);
    EXPECT_EQ(page->tableView()->numberOfSections(), 5u);
    // The first tap on this button only starts multiple selection; a second tap while it is on
    // chooses all rows.
    ASSERT_TRUE(ui::Automation::tap(*page->selectButton()));
    settle(400ms);
    // Nothing chosen yet.
    ASSERT_TRUE(ui::Automation::tap(*page->rejectButton()));
    // Rejecting with no row chosen gives a toast and leaves the selection mode on, so the player
    // can go on choosing.
    EXPECT_EQ(toasts(), (std::vector<std::string> { HVGroupPendencyView::kNothingSelected }));
    clearToasts();
    EXPECT_TRUE(page->isMultiSelecting());

    tapRow(1);
    tapRow(3);
    EXPECT_EQ(host->subviews().back(), page) << "a row tap in multiple selection opens no review";
    ASSERT_TRUE(ui::Automation::tap(*page->rejectButton()));
    // The rows leave the list within the tap, before the service has answered. That is why this
    // check needs no wait and the one on answered() does.
    EXPECT_EQ(listed(), (std::vector<std::string> { "a1", "a3", "a5" }));
    EXPECT_EQ(page->tableView()->numberOfSections(), 3u);
    EXPECT_FALSE(page->isMultiSelecting());
    ASSERT_TRUE(settleUntil([&] { return answered().size() == 2; }));
    EXPECT_EQ(answered(), (std::vector<std::string> { "a2:0", "a4:0" }));

    // "全选" then "同意" takes the rest in.
    ASSERT_TRUE(ui::Automation::tap(*page->selectButton()));
    // The rejection ended multiple selection, so the button has to be tapped once to start it
    // again and once more to choose a1, a3 and a5.
    settle(400ms);
    ASSERT_TRUE(ui::Automation::tap(*page->selectButton()));
    ASSERT_TRUE(ui::Automation::tap(*page->acceptButton()));
    ASSERT_TRUE(settleUntil([&] { return answered().size() == 5; }));
    EXPECT_EQ(page->tableView()->numberOfSections(), 0u);
    const auto members = membersOf("@USER#7");
    // A count of exactly 1 catches a user who was not taken in as well as one who was added twice.
    for (const char* user : { "a1", "a3", "a5" })
        EXPECT_EQ(std::count(members.begin(), members.end(), user), 1) << user;
}

TEST_F(GroupPendencyTest, ANewApplicationShowsAtOnceAndAFailedRefusalComesBack)
{
    openWith(2);
    // The chat reloads its view model when an application arrives.
    ASSERT_EQ(im->control("joinApplication", R"({"groupID":"@USER#7","fromUser":"a3","requestMsg":""})"), 200u);
    load(3);
    EXPECT_EQ(page->tableView()->numberOfSections(), 3u);
    tapRow(2);
    // Outside multiple selection a row tap opens the review as the topmost child of the page
    // itself, not of the host.
    auto review = std::dynamic_pointer_cast<HVGroupPendencySigleView>(page->subviews().back());
    ASSERT_TRUE(review);
    EXPECT_EQ(review->pendencyData()->application.fromUser, "a3");
    EXPECT_EQ(review->nameLabel()->text(), "a3");

    // The service refuses the answer: the request is listed again.
    ASSERT_EQ(im->control("fail", R"({"op":"answerGroupApplication","code":10007,"desc":"no"})"), 200u);
    review->rejectEvent();
    // The record is taken out at once and put back when the failure arrives, so the list goes from
    // three to two and to three again.
    EXPECT_EQ(listed(), (std::vector<std::string> { "a1", "a2" }));
    ASSERT_TRUE(settleUntil([&] { return listed().size() == 3; }));
    EXPECT_EQ(page->tableView()->numberOfSections(), 3u);
    // The failed answer left a3 open at the service too.
    EXPECT_TRUE(answered().empty());
}

// The page asks for its first announcements as it opens, so a test loads its scenario before it
// calls openNotices.
class GroupNoticesTest : public grouptest::GroupInfoTest {
protected:
    std::shared_ptr<HVGroupNoticesView> openNotices()
    {
        auto page = std::make_shared<HVGroupNoticesView>(host->bounds());
        page->setGroupId("@USER#7");
        host->addSubview(page);
        page->layoutIfNeeded();
        // The header is also idle before loading starts, so the request is awaited first. These
        // are EXPECTs because ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(settleUntil([&] { return !requestsTo("v1/ChatTools/noticeList").empty(); }));
        EXPECT_TRUE(settleUntil([&] { return !page->existingCollectionView()->refreshHeader()->isRefreshing(); }));
        settle(300ms);
        return page;
    }
    void pull(HVGroupNoticesView& page, bool up)
    {
        // The count from before the pull tells this pull's request from earlier ones. Pulling up
        // asks for the next page, pulling down for the first.
        const size_t before = requestsTo("v1/ChatTools/noticeList").size();
        ui::CollectionView& list = *page.existingCollectionView();
        if (up)
            list.refreshFooter()->beginRefreshing();
        else
            list.refreshHeader()->beginRefreshing();
        settleUntil([&] { return requestsTo("v1/ChatTools/noticeList").size() > before; });
        settleUntil([&] { return !list.refreshFooter()->isRefreshing() && !list.refreshHeader()->isRefreshing(); });
        settle(300ms);
    }
    // Keeps the order of sending and the repeats, so a retried page shows up twice.
    std::vector<int64_t> pagesAsked() const
    {
        std::vector<int64_t> pages;
        // A form sends every value as text.
        for (const auto& request : requestsTo("v1/ChatTools/noticeList"))
            pages.push_back(std::stoll(request["parameters"]["page"].get<std::string>()));
        return pages;
    }
    static nlohmann::json page(std::vector<nlohmann::json> notices)
    {
        return { { "code", 200 }, { "msg", "" }, { "data", { { "list", notices } } } };
    }
};

TEST_F(GroupNoticesTest, AGroupWithoutAnnouncementsShowsTheEmptyStateAndCardsTakeTheirHeights)
{
    service->loadScenario({ { "chatTools", { { "notices", nlohmann::json::object() } } } });
    auto empty = openNotices();
    const auto sent = requestsTo("v1/ChatTools/noticeList");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_FALSE(sent[0]["encrypted"]);
    std::vector<std::string> keys;
    // nlohmann::json iterates object keys in sorted order, so the expected list is alphabetical
    // whatever order the page used.
    for (const auto& [key, value] : sent[0]["parameters"].items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string> { "groupId", "page" }));
    EXPECT_TRUE(ui::Automation::isTextShown("暂无公告"));
    empty->removeFromSuperview();

    HVGroupNoticeModel untitled;
    untitled.content = "本周六晚八点开启公会战";
    const double width = 390;
    const double text = hv_getHeightWithText(untitled.content, width - dp(52) - 10, ui::Font::systemFont(13));
    // Without a title there are two gaps of 20 around the text. A title adds its own height and a
    // third gap, and it is measured 10 points wider than the text.
    EXPECT_EQ(HVGroupNoticeListCell::cellHeight(untitled, width), 20 + text + 20);
    HVGroupNoticeModel titled = untitled;
    titled.title = "群规";
    const double title = hv_getHeightWithText(titled.title, width - dp(52), ui::Font::systemFont(14, ui::FontWeight::Medium));
    EXPECT_EQ(HVGroupNoticeListCell::cellHeight(titled, width), 20 + title + 20 + text + 20);
    // Addresses in the text become links.
    const auto linked = HVGroupNoticeListCell::contentText("详情见 https://example.com/a 吧");
    // The link ends at the space, so the word after it is not part of the address.
    ASSERT_EQ(linked.links().size(), 1u);
    EXPECT_EQ(linked.links()[0].url, "https://example.com/a");
}

TEST_F(GroupNoticesTest, AFailedPageIsAskedAgainAndPagingResumesAfterAPullDown)
{
    const nlohmann::json a = { { "id", "1" }, { "title", "一" }, { "content", "甲" } };
    const nlohmann::json b = { { "id", "2" }, { "content", "乙" } };
    service->loadScenario({ { "replies",
        { { "v1/ChatTools/noticeList",
            { { { "match", { { "page", 1 } } }, { "keep", true }, { "json", page({ a }) } },
                { { "match", { { "page", 2 } } }, { "status", 500 }, { "raw", "" } } } } } } });
    auto notices = openNotices();
    EXPECT_EQ(notices->dataSource().size(), 1u);
    // Page 2 is answered with status 500, so the page number falls back to 1 and the next pull
    // asks for 2 again.
    pull(*notices, true);
    EXPECT_EQ(notices->page(), 1) << "the failed page is put back";
    // The server keeps one announcement a page from now on.
    service->loadScenario({ { "chatTools", { { "noticePageSize", 1 }, { "notices", { { "@USER#7", { a, b } } } } } } });
    pull(*notices, true);
    EXPECT_EQ(notices->dataSource().size(), 2u);
    // With one announcement a page, a and b fill pages 1 and 2. Page 3 brings nothing, and the
    // footer stops.
    pull(*notices, true);
    EXPECT_EQ(notices->existingCollectionView()->refreshFooter()->state(), ui::RefreshState::NoMoreData);
    // A pull down replaces the list with page 1 alone and lets the footer load again.
    pull(*notices, false);
    EXPECT_EQ(notices->dataSource().size(), 1u);
    pull(*notices, true);
    // In order: opening, the failed page 2, its retry, the empty page 3, the pull down, and page 2
    // once more.
    EXPECT_EQ(pagesAsked(), (std::vector<int64_t> { 1, 2, 2, 3, 1, 2 }));
    EXPECT_EQ(notices->dataSource().size(), 2u);
}

} // namespace
