/*
 * Drives the group member page and the row types it shares with the group profile, with the IM
 * service and the platform played by local servers. A test opens the page, calls its methods as a
 * tap or swipe would, then reads back the member sections, the shown cells, the toasts and the
 * requests the platform recorded. Replies arrive on the run loop, so each result is waited for
 * with settleUntil before it is checked. Scripted replies have to be set before the action that
 * asks for them.
 */
#include "GroupInfoTestSupport.h"

#include "platform/core/HVString.h"
#include "platform/im_groups/GroupMembersCell.h"
#include "platform/im_groups/HVGroupMemberCell.h"
#include "platform/im_groups/HVGroupMemberView.h"

#include "vendors/im/kit/GroupMemberCell.h"

#include "os/foundation/Device.h"
#include "os/ui/Label.h"
#include "os/ui/RefreshControl.h"
#include "os/ui/TextField.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

class GroupMemberPagesTest : public grouptest::GroupInfoTest {
protected:
    // Besides the profile's groups, "@USER#12" of "me" with 20 members, more
    // than the page shows at once.
    nlohmann::json scenario() const override
    {
        // The base scenario is extended, not replaced, so the tests here can still open "@USER#7"
        // and "@USER#10".
        nlohmann::json base = GroupInfoTest::scenario();
        nlohmann::json members = nlohmann::json::array();
        for (int i = 1; i <= 20; ++i)
            members.push_back({ { "userID", "u" + std::to_string(i) } });
        base["groups"]["@USER#12"] = { { "owner", "me" }, { "groupName", "大群" }, { "members", members } };
        return base;
    }
    std::shared_ptr<HVGroupMemberView> openMembers(const std::string& groupId)
    {
        auto page = std::make_shared<HVGroupMemberView>(host->bounds());
        host->addSubview(page);
        page->setGroupId(groupId);
        // Section 1 holds the plain members, so this suits only groups that have at least one;
        // otherwise the wait runs out and the expectation fails. The group info and the table are
        // tested first, so the sections are not indexed before both are there. EXPECT is used
        // because a gtest ASSERT cannot stand in a function that returns a value.
        EXPECT_TRUE(settleUntil([&] { return page->groupInfo() && page->existingTableView()
                                      && !page->memberData()[1].empty(); }));
        settle(300ms);
        page->layoutIfNeeded();
        return page;
    }
    static std::vector<std::string> idsOf(const std::vector<vendors::im::V2TIMGroupMemberFullInfo>& members)
    {
        std::vector<std::string> ids;
        for (const auto& member : members)
            ids.push_back(member.userID);
        return ids;
    }
};

TEST_F(GroupMemberPagesTest, SubtitleRowsAndTheMemberStripTakeTheirHeights)
{
    // A row without a subtitle is 50 points high. A subtitle adds its measured height plus 3, and
    // the same measuring function supplies the expected number, so no font metrics are fixed here.
    SubtitleSwitchCellData row;
    EXPECT_EQ(row.heightOfWidth(300), 50);
    row.value = "非群聊黑名单用户自动通过审核";
    const double oneLine = hv_getHeightWithText(row.value, 300, ui::Font::systemFont(12));
    EXPECT_EQ(row.heightOfWidth(300), 50 + oneLine + 3);
    // A narrow width wraps the text onto more lines.
    EXPECT_GT(row.heightOfWidth(60), row.heightOfWidth(300));
    SubtitleTextCellData text;
    text.value = row.value;
    EXPECT_EQ(text.heightOfWidth(300), row.heightOfWidth(300));

    const double item = vendors::im::GroupMemberCell::getSize(GroupMembersCell::stripWidth()).height;
    // An empty strip keeps 10 points, any other count takes one item plus 20. Counts 5 and 6 must
    // give the same height: a sixth member starts no second line.
    for (size_t count : { 0, 1, 5, 6 }) {
        vendors::im::GroupMembersCellData data;
        for (size_t i = 0; i < count; ++i)
            data.members.push_back(std::make_shared<vendors::im::GroupMemberCellData>());
        EXPECT_EQ(GroupMembersCell::getHeight(data), count == 0 ? 10 : item + 20) << count;
    }
    // Below system 13 the table has no inset margins: the strip is 40 wider.
    const double from13 = GroupMembersCell::stripWidth();
    foundation::Device::current().setSystemVersion("12.5");
    // Checked with EXPECT, so that a mismatch still reaches the next line. The device is shared by
    // the whole process, and a version left below 13 would change the strip width for later tests.
    EXPECT_EQ(GroupMembersCell::stripWidth(), from13 + 40);
    foundation::Device::current().setSystemVersion("16.4.1");
}

TEST_F(GroupMemberPagesTest, TheListShowsManagersThenMembersWithRolesNamesAndJoinTimes)
{
    auto page = openMembers("@USER#7");
    // The sections go by role, not by the order of the scenario: m3 is listed after m2 but is an
    // admin, so it joins the owner in section 0.
    EXPECT_EQ(idsOf(page->memberData()[0]), (std::vector<std::string> { "me", "m3" }));
    EXPECT_EQ(idsOf(page->memberData()[1]), (std::vector<std::string> { "m2", "m4", "m5", "m6" }));

    ui::TableView& table = *page->existingTableView();
    struct Row {
        ui::IndexPath indexPath;
        const char* role;
        const char* name;
        bool withYear;
    };
    const std::vector<Row> rows = {
        { { 0, 0 }, "群主", "小明", false },
        { { 0, 1 }, "管理员", "管理三", true },
        { { 1, 0 }, "", "", false },   // an empty name card
        { { 1, 1 }, "", "m4", false }, // neither name card nor nickname
        { { 1, 2 }, "", "阿五", true },
    };
    for (const Row& row : rows) {
        // Only rows in sight have a cell, so each row is scrolled in and laid out before its cell
        // is fetched.
        table.scrollToRowAtIndexPath(row.indexPath, ui::TableViewScrollPosition::Middle, false);
        table.layoutIfNeeded();
        auto cell = std::dynamic_pointer_cast<HVGroupMemberCell>(table.visibleCell(row.indexPath));
        ASSERT_TRUE(cell) << row.name;
        EXPECT_EQ(cell->frame().height(), HVGroupMemberView::kRowHeight) << row.name;
        EXPECT_EQ(cell->roleLabel()->text(), row.role) << row.name;
        EXPECT_EQ(cell->roleLabel()->isHidden(), std::string(row.role).empty()) << row.name;
        // m3 shows its name card, m5 its nickname, and m4 its user id because it has neither. The
        // empty name card of m2 counts as a name, so its label stays blank.
        EXPECT_EQ(cell->nameLabel()->text(), row.name);
        const std::string joined = cell->jonTimeLabel()->text();
        EXPECT_TRUE(joined.starts_with("加群时间：")) << joined;
        // The join time 1580000000 falls in January 2020, so the rows of m3 and m5 must contain
        // "2020-" and the others must not.
        EXPECT_EQ(joined.find("2020-") != std::string::npos, row.withYear) << joined;
    }
}

TEST_F(GroupMemberPagesTest, OnlyLowerRolesSwipeAndARemovalConfirmsAndDropsTheMember)
{
    // The owner swipes admins and members, never the own row.
    auto owned = openMembers("@USER#7");
    EXPECT_FALSE(owned->canEditRowAtIndexPath({ 0, 0 }));
    EXPECT_TRUE(owned->canEditRowAtIndexPath({ 0, 1 }));
    EXPECT_TRUE(owned->canEditRowAtIndexPath({ 1, 0 }));

    // An admin swipes plain members only.
    auto managed = openMembers("@USER#10");
    EXPECT_EQ(idsOf(managed->memberData()[0]), (std::vector<std::string> { "owner", "me", "x1" }));
    // The three rows are the owner, "me" and the other admin x1: a higher role, the own row and an
    // equal role.
    for (size_t row = 0; row < 3; ++row)
        EXPECT_FALSE(managed->canEditRowAtIndexPath({ 0, row })) << row;
    EXPECT_TRUE(managed->canEditRowAtIndexPath({ 1, 0 }));
    managed->removeFromSuperview();

    // A platform administrator stays in a player group.
    setReplies("v1/Login/isAdmin", { { { "json", { { "code", 200 }, { "msg", "" }, { "data", { { "isAdmin", 1 } } } } } } });
    // Row 1 of section 1 is m4. The administrator check comes before the sheet, so a refusal shows
    // a toast and no sheet at all.
    owned->kickGroupMemberIndexPath({ 1, 1 });
    ASSERT_TRUE(settleUntil([&] { return !toasts().empty(); }));
    EXPECT_EQ(toasts(), (std::vector<std::string> { "您无权将平台管理员移出群聊！" }));
    EXPECT_FALSE(sheetButtonIn(*owned, "groupSheet.confirm"));
    // Without this the wait for the next toast would end at once on the refusal's text.
    clearToasts();

    // Anyone else goes after "确定", by user id.
    setReplies("v1/Login/isAdmin", { { { "json", { { "code", 200 }, { "msg", "" }, { "data", { { "isAdmin", 0 } } } } } } });
    // The refused attempt removed nothing, so the same index path still means m4.
    owned->kickGroupMemberIndexPath({ 1, 1 });
    ASSERT_TRUE(settleUntil([&] { return sheetButtonIn(*owned, "groupSheet.confirm") != nullptr; }));
    settle(400ms);
    ASSERT_TRUE(tapSheetConfirm(*owned));
    ASSERT_TRUE(settleUntil([&] { return !toasts().empty(); }));
    EXPECT_EQ(toasts(), (std::vector<std::string> { "移出群聊成功！" }));
    EXPECT_EQ(idsOf(owned->memberData()[1]), (std::vector<std::string> { "m2", "m5", "m6" }));
    const auto members = membersOf("@USER#7");
    EXPECT_EQ(std::count(members.begin(), members.end(), "m4"), 0);
    const auto kicked = requestsTo("v1/ChatTools/updateUser");
    // Two attempts but one request: the refused one never reached the platform's kick call.
    ASSERT_EQ(kicked.size(), 1u);
    EXPECT_EQ(kicked[0]["parameters"]["type"], "kicking");
}

TEST_F(GroupMemberPagesTest, SearchPagesThroughThePlatformAndAFailedPageIsAskedAgain)
{
    auto page = openMembers("@USER#7");
    // Replies are picked by page number. Page 2 has two, used in turn: first a refusal, then m6.
    // The empty page 3 ends the list.
    service->loadScenario({ { "replies",
        { { "v1/ChatTools/searchUser",
            { { { "match", { { "page", 1 } } }, { "keep", true },
                  { "json", { { "code", 200 }, { "msg", "" }, { "data", { { "list", { "m2", 5 } } } } } } },
                { { "match", { { "page", 2 } } }, { "json", { { "code", 400 }, { "msg", "稍后再试" }, { "data", {} } } } },
                { { "match", { { "page", 2 } } },
                    { "json", { { "code", 200 }, { "msg", "" }, { "data", { { "list", { "m6" } } } } } } },
                { { "match", { { "page", 3 } } },
                    { "json", { { "code", 200 }, { "msg", "" }, { "data", { { "list", nlohmann::json::array() } } } } } } } } } } });
    // Numbers and texts alike become ids; only the group's members come.
    page->searchTextField()->setText("m");
    page->textFieldDidChange();
    // The reply lists "m2" and the number 5. The latter becomes the id "5", which no member of
    // "@USER#7" has, so one result is left.
    ASSERT_TRUE(settleUntil([&] { return page->searchMemberData().size() == 1; }));
    EXPECT_EQ(idsOf(page->searchMemberData()), (std::vector<std::string> { "m2" }));
    EXPECT_EQ(page->existingTableView()->numberOfSections(), 1u);

    const auto pullUp = [&] {
        // The count is taken before the pull, so the first wait ends only on a new request and not
        // on one from an earlier page.
        const size_t before = requestsTo("v1/ChatTools/searchUser").size();
        page->existingTableView()->refreshFooter()->beginRefreshing();
        settleUntil([&] { return requestsTo("v1/ChatTools/searchUser").size() > before; });
        settleUntil([&] { return !page->existingTableView()->refreshFooter()->isRefreshing(); });
        settle(300ms);
    };
    pullUp();
    EXPECT_EQ(page->currentPage(), 1) << "the refused page is put back";
    pullUp();
    // The second pull asks for page 2 again, and its result is appended to that of page 1.
    EXPECT_EQ(idsOf(page->searchMemberData()), (std::vector<std::string> { "m2", "m6" }));
    pullUp();
    EXPECT_EQ(page->existingTableView()->refreshFooter()->state(), ui::RefreshState::NoMoreData);
    std::vector<int64_t> pages;
    for (const auto& request : requestsTo("v1/ChatTools/searchUser")) {
        pages.push_back(request["parameters"]["page"]);
        EXPECT_EQ(request["parameters"]["groupId"], "@USER#7");
        EXPECT_EQ(request["parameters"]["keyword"], "m");
    }
    // Page 1 is the search itself, the first 2 the refused pull, the second 2 its repeat, and 3
    // the empty page.
    EXPECT_EQ(pages, (std::vector<int64_t> { 1, 2, 2, 3 }));

    // An empty text goes back to the two sections.
    page->searchTextField()->setText("");
    page->textFieldDidChange();
    ASSERT_TRUE(settleUntil([&] { return page->existingTableView()->numberOfSections() == 2; }));
}

// A member searched for while the list is scrolled far down shows in sight
// in its 60-point row: the list's offset comes back within the shorter
// content instead of showing an empty table.
TEST_F(GroupMemberPagesTest, AMemberFoundFromFarDownTheListShowsInSight)
{
    auto page = openMembers("@USER#12");
    ui::TableView& table = *page->existingTableView();
    table.setContentOffset({ 0, table.contentSize().height - table.bounds().height() });
    table.layoutIfNeeded();
    // The 20 members and the owner make 21 rows of 60 points, at least 1260 in all. The offset has
    // to lie well beyond the single 60-point row of the result, or the test would prove nothing.
    ASSERT_GT(table.contentOffset().y, 300);

    service->loadScenario({ { "replies",
        { { "v1/ChatTools/searchUser",
            { { { "json", { { "code", 200 }, { "msg", "" }, { "data", { { "list", { "u7" } } } } } } } } } } } });
    page->searchTextField()->setText("u7");
    page->textFieldDidChange();
    ASSERT_TRUE(settleUntil([&] { return page->searchMemberData().size() == 1; }));
    settle(300ms);
    table.layoutIfNeeded();
    const std::vector<ui::IndexPath> shown = table.indexPathsForVisibleItems();
    ASSERT_EQ(shown.size(), 1u);
    const auto cell = table.cellForRowAtIndexPath(shown[0]);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->frame().height(), 60);
    // Having a cell is not enough: its frame must also overlap the part of the table that is
    // shown.
    EXPECT_TRUE(cell->frame().intersects(table.bounds()));
    EXPECT_TRUE(ui::Automation::isTextShown("u7"));
}

} // namespace
