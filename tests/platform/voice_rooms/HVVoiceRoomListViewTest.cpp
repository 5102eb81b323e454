/*
 * Checks the voice room list through the requests it sends to v1/Voice/list and the rows it then
 * holds. A test prepares a scenario or a fixed series of replies, shows the page, and then pulls
 * the footer, types a keyword, posts the refresh notice or taps a row. Page number and keyword
 * carry over between these steps: a pull asks for the following page, while a refresh returns to
 * page 1 and keeps the keyword. Since replies arrive later, tests wait for both the request count
 * and the end of loading before they look at the rows.
 */
#include "VoicePagesTestSupport.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVNotification.h"
#include "platform/core/HVNotificationNames.h"
#include "platform/voice_rooms/HVVoicePrepareView.h"
#include "platform/voice_rooms/HVVoiceRoomListCell.h"

#include "os/ui/Label.h"
#include "os/ui/RefreshControl.h"

#include <gtest/gtest.h>

namespace {

using voicepagetest::VoicePagesTest;

class HVVoiceRoomListViewTest : public VoicePagesTest {
protected:
    // Lays the window out first so that the cells for the current rows exist. The result is null
    // when the row has no cell or one of another type, so check it before use.
    std::shared_ptr<HVVoiceRoomListCell> cell(size_t row)
    {
        window->layoutIfNeeded();
        return std::dynamic_pointer_cast<HVVoiceRoomListCell>(
            list().collectionView()->cellForItemAtIndexPath(ui::IndexPath { 0, row }));
    }
    // Reads the data source and not the cells, so rows outside the visible area are included, in
    // list order.
    std::vector<std::string> shownNumbers()
    {
        std::vector<std::string> numbers;
        for (const auto& model : list().dataSource())
            numbers.push_back(model->room_id_show);
        return numbers;
    }
    // Pulls up and waits until the reply has been taken in.
    bool pullUp(size_t requests)
    {
        list().collectionView()->refreshFooter()->beginRefreshing();
        // The count is the total since the test began, first load included, so the first pull
        // passes 2. Both conditions are needed: a request is counted before its reply has changed
        // the rows.
        return settleUntil([&] { return requestsTo("v1/Voice/list").size() >= requests && !isLoading(); });
    }
    ui::RefreshState footerState() { return list().collectionView()->refreshFooter()->state(); }
};

TEST_F(HVVoiceRoomListViewTest, ShowingThePageAsksForPageOneOfTheGameAndShowsTheRoomNumbers)
{
    service->loadScenario(voiceScenario({ room("4101", "1001", "开黑小队", "502"), room("4102", "1002", "夜聊电台", "503") }));
    ASSERT_TRUE(showVoicePage());
    EXPECT_EQ(list().frame(), page->bounds());
    EXPECT_EQ(parametersTo("v1/Voice/list")[0],
        (nlohmann::ordered_json { { "gameId", "123" }, { "keyword", "" }, { "page", 1 } }));
    EXPECT_EQ(requestsTo("v1/Voice/list")[0]["encrypted"], true);
    EXPECT_EQ(list().page(), 1);
    ASSERT_TRUE(cell(0) && cell(1));
    EXPECT_EQ(cell(0)->roomNameLabel()->text(), "开黑小队");
    EXPECT_EQ(cell(0)->roomIdLabel()->text(), "房间号：1001");
    EXPECT_EQ(cell(1)->roomIdLabel()->text(), "房间号：1002");
    EXPECT_TRUE(ui::Automation::isTextShown("房间号：1002"));
    EXPECT_FALSE(ui::Automation::isTextShown("暂无数据"));
    // One room a row, the panel's width less the margins.
    EXPECT_DOUBLE_EQ(cell(0)->frame().width(), HVInterfaceHelper::hv_interfaceWidth() - dp(40));
    EXPECT_DOUBLE_EQ(cell(0)->frame().height(), dp(70));

    // Each showing of the page loads page 1 again, 0.1 s later.
    page->pageDidShow();
    // 50 ms is still inside the 0.1 s delay, so the count has to stay at 1 here and reach 2 only
    // afterwards.
    settle(std::chrono::milliseconds(50));
    EXPECT_EQ(requestsTo("v1/Voice/list").size(), 1u);
    EXPECT_TRUE(settleUntil([&] { return requestsTo("v1/Voice/list").size() == 2 && !isLoading(); }));
}

TEST_F(HVVoiceRoomListViewTest, ALandscapeGameNarrowsTheRowsByAFurtherFifty)
{
    // The masks are sets of bits: 24 is 16 + 8, and 30 is 24 with 4 and 2 added. Masks 8 and 24
    // widen the margins from 40 to 90, but 30 keeps 40 because it also holds the bits outside 24.
    const struct {
        uint64_t mask;
        double margins;
    } cases[] = { { 2, 40 }, { 24, 90 }, { 8, 90 }, { 30, 40 } };
    for (const auto& row : cases) {
        HVConfigure::setOrientationMask(row.mask);
        // A new view is made after each mask is set, so no size from an earlier mask can carry
        // over. It needs no window, as the size is asked for directly.
        auto listView = std::make_shared<HVVoiceRoomListView>();
        const auto size = listView->sizeForItemAtIndexPath(*listView->collectionView(), ui::IndexPath { 0, 0 });
        ASSERT_TRUE(size);
        EXPECT_DOUBLE_EQ(size->width, HVInterfaceHelper::hv_interfaceWidth() - dp(row.margins)) << row.mask;
        EXPECT_DOUBLE_EQ(size->height, dp(70));
    }
}

TEST_F(HVVoiceRoomListViewTest, AnEmptyRefreshShowsTheEmptyStateView)
{
    service->loadScenario(voiceScenario(nlohmann::json::array()));
    ASSERT_TRUE(showVoicePage());
    EXPECT_TRUE(list().dataSource().empty());
    EXPECT_TRUE(ui::Automation::isTextShown("暂无数据"));
}

TEST_F(HVVoiceRoomListViewTest, AnEmptyLoadMoreEndsPagingUntilTheNextRefreshAndAFailedPageIsAskedAgain)
{
    // Builds a successful reply that answers only a request for the given page.
    auto listPage = [](const nlohmann::json& page, const nlohmann::json& rooms) {
        return nlohmann::json { { "match", { { "page", page } } },
            { "json", { { "code", 200 }, { "msg", "成功" }, { "data", { { "list", rooms } } } } } };
    };
    // Order matters among replies for the same page. Page 2 is first refused, then answered
    // without "list", then with room 1003; page 1 serves the opening load and, at the end, the
    // refresh.
    setReplies("v1/Voice/list",
        { listPage(1, { room("4101", "1001", "一", "502"), room("4102", "1002", "二", "502") }),
            { { "match", { { "page", 2 } } }, { "json", { { "code", 500 }, { "msg", "服务繁忙" } } } },
            { { "match", { { "page", 2 } } }, { "json", { { "code", 200 }, { "msg", "成功" }, { "data", nlohmann::json::object() } } } },
            listPage(2, nlohmann::json::array({ room("4103", "1003", "三", "502") })), listPage(3, nlohmann::json::array()),
            listPage(1, nlohmann::json::array({ room("4109", "1009", "九", "502") })) });
    ASSERT_TRUE(showVoicePage());
    EXPECT_EQ(shownNumbers(), (std::vector<std::string> { "1001", "1002" }));

    // A refused page 2 and one without "list" keep the rows and the page,
    // so the next pull asks for page 2 again.
    ASSERT_TRUE(pullUp(2));
    EXPECT_EQ(list().page(), 1);
    ASSERT_TRUE(pullUp(3));
    EXPECT_EQ(list().page(), 1);
    EXPECT_EQ(shownNumbers(), (std::vector<std::string> { "1001", "1002" }));
    // The third request for page 2 succeeds, and its row is added after the two already there.
    ASSERT_TRUE(pullUp(4));
    EXPECT_EQ(shownNumbers(), (std::vector<std::string> { "1001", "1002", "1003" }));
    // Page 3 has a "list" with nothing in it. Unlike a missing "list", that counts as the end of
    // the data.
    ASSERT_TRUE(pullUp(5));
    EXPECT_EQ(footerState(), ui::RefreshState::NoMoreData);
    EXPECT_EQ(shownNumbers(), (std::vector<std::string> { "1001", "1002", "1003" }));
    std::vector<int64_t> pages;
    for (const auto& parameters : parametersTo("v1/Voice/list"))
        pages.push_back(parameters["page"]);
    // Page 2 appears three times because the two failed tries left the page at 1; only the success
    // let the next pull ask for 3.
    EXPECT_EQ(pages, (std::vector<int64_t> { 1, 2, 2, 2, 3 }));

    // The end holds until a refresh, which replaces the rows.
    list().collectionView()->refreshFooter()->beginRefreshing();
    // A pull at the end of the data sends nothing, so there is no reply to wait for; a fixed wait
    // shows that the count stays at 5.
    settle(std::chrono::milliseconds(300));
    EXPECT_EQ(requestsTo("v1/Voice/list").size(), 5u);
    HVNotification::postNotificationName(HVNotification_VoiceRoomList_Refresh);
    ASSERT_TRUE(settleUntil([&] { return requestsTo("v1/Voice/list").size() == 6 && !isLoading(); }));
    EXPECT_EQ(parametersTo("v1/Voice/list").back()["page"], 1);
    EXPECT_EQ(shownNumbers(), (std::vector<std::string> { "1009" }));
    // Back in Idle, the footer can load further pages again.
    EXPECT_EQ(footerState(), ui::RefreshState::Idle);
}

TEST_F(HVVoiceRoomListViewTest, AKeywordIsSentAsTypedAndTheRefreshNoticeReloadsPageOneWithIt)
{
    service->loadScenario(voiceScenario({ room("4101", "1001", "开黑小队", "502"), room("4102", "1002", "夜聊电台", "503"),
        room("4103", "2001", "夜聊 二台", "503") }));
    ASSERT_TRUE(showVoicePage());
    ui::TextField& field = *list().searchTextField();
    // Leftover text makes the clearing visible: without it the field would read "旧的 夜聊" after
    // typing.
    field.setText("旧的");
    ASSERT_TRUE(typeInto(field, " 夜聊"));
    // The field empties as editing begins.
    EXPECT_EQ(field.text(), " 夜聊");
    // The return key both ends editing and starts the search.
    ui::Automation::type("\n");
    EXPECT_FALSE(field.isEditing());
    ASSERT_TRUE(settleUntil([&] { return requestsTo("v1/Voice/list").size() == 2 && !isLoading(); }));
    // The leading space must survive. Neither "夜聊电台" nor "夜聊 二台" contains the keyword with a space
    // in front, so the result is empty; a trimmed keyword would find rooms.
    EXPECT_EQ(parametersTo("v1/Voice/list")[1],
        (nlohmann::ordered_json { { "gameId", "123" }, { "keyword", " 夜聊" }, { "page", 1 } }));
    EXPECT_TRUE(list().dataSource().empty()) << "the stand-in matches the keyword as sent";

    ASSERT_TRUE(typeInto(field, "1001"));
    ui::Automation::type("\n");
    ASSERT_TRUE(settleUntil([&] { return requestsTo("v1/Voice/list").size() == 3 && !isLoading(); }));
    EXPECT_EQ(shownNumbers(), (std::vector<std::string> { "1001" }));

    // Asks for more before the refresh, so that page 1 in the fifth request shows that the notice
    // starts over and does not continue from the last page.
    list().collectionView()->refreshFooter()->beginRefreshing();
    ASSERT_TRUE(settleUntil([&] { return requestsTo("v1/Voice/list").size() == 4 && !isLoading(); }));
    HVNotification::postNotificationName(HVNotification_VoiceRoomList_Refresh);
    ASSERT_TRUE(settleUntil([&] { return requestsTo("v1/Voice/list").size() == 5 && !isLoading(); }));
    EXPECT_EQ(parametersTo("v1/Voice/list")[4],
        (nlohmann::ordered_json { { "gameId", "123" }, { "keyword", "1001" }, { "page", 1 } }));
}

TEST_F(HVVoiceRoomListViewTest, ARowEntersItsRoomAsOwnerOrMemberWithTheRecordFilledFromTheRow)
{
    // The user is 501, so room 4101 is their own and gives role 0, while 4102 belongs to 502 and
    // gives role 1.
    service->loadScenario(voiceScenario({ room("4101", "1001", "我的房间", "501", "Demo"),
        room("4102", "1002", "别人的房间", "502", "13812345678") }));
    ASSERT_TRUE(showVoicePage());

    ASSERT_TRUE(ui::Automation::tap(*cell(1)));
    auto screen = std::dynamic_pointer_cast<HVVoiceInteractionRoomView>(topPage());
    ASSERT_TRUE(screen);
    const VoiceRoomInfo& other = *screen->roomInfo();
    EXPECT_EQ(screen->role(), 1);
    EXPECT_EQ(screen->toneQuality(), 2);
    EXPECT_EQ(screen->backgroundColor(), hv_themeBgColor());
    // The row's id and shown number are strings, "4102" and "1002", and become numbers in the
    // record; the owner's id stays a string.
    EXPECT_EQ(other.roomID, 4102);
    EXPECT_EQ(other.room_id_show, 1002);
    EXPECT_EQ(other.ownerId, "502");
    EXPECT_EQ(other.ownerName, "138****5678");
    EXPECT_EQ(other.roomName, "别人的房间");
    EXPECT_EQ(other.memberCount, 13);
    EXPECT_TRUE(other.needRequest);

    // Back on the list, before the room's own answer comes.
    navigator->popViewAnimated(false);
    // Gives up the test's own hold on the popped screen. The reference "other" points into that
    // screen's record and must not be used from here on.
    screen.reset();
    ASSERT_EQ(topPage(), host);
    ASSERT_TRUE(ui::Automation::tap(*cell(0)));
    screen = std::dynamic_pointer_cast<HVVoiceInteractionRoomView>(topPage());
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->role(), 0);
    EXPECT_EQ(screen->roomInfo()->roomID, 4101);
    EXPECT_EQ(screen->roomInfo()->ownerName, "Demo");
    navigator->popViewAnimated(false);
}

// A name is masked only if it has exactly 11 digits and starts with 1: 13812345678 keeps 138 and
// 5678 around four stars. Ten or twelve digits, a leading 2, blanks and ordinary names come back
// unchanged.
TEST(HVVoiceRoomListSafeNickNameTest, OnlyMobileNumbersAreMasked)
{
    const struct {
        const char* nick;
        const char* shown;
    } cases[] = {
        { "13812345678", "138****5678" },
        { "1381234567", "1381234567" },
        { "23812345678", "23812345678" },
        { "138123456789", "138123456789" },
        { "", "" },
        { "   ", "   " },
        { "小明", "小明" },
    };
    for (const auto& row : cases)
        EXPECT_EQ(HVVoiceRoomListView::safeNickName(row.nick), row.shown) << row.nick;
}

TEST_F(HVVoiceRoomListViewTest, TheAddButtonPushesThePreparationPage)
{
    service->loadScenario(voiceScenario(nlohmann::json::array()));
    ASSERT_TRUE(showVoicePage());
    EXPECT_TRUE(tapAdd());
    // The pushed page sends its permission check by itself, without a further tap.
    EXPECT_TRUE(settleUntil([&] { return requestsTo("v1/Voice/power").size() == 1; }));
}

} // namespace
