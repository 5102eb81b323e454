#include "../im_chat/ChatCellsTestSupport.h"

#include "platform/core/HVConfigure.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVGlobal.h"
#include "platform/core/HVNetworkHelper.h"
#include "platform/core/HVSafariViewController.h"
#include "platform/core/HVUserInfo.h"
#include "platform/im_chat/ChatController.h"
#include "platform/im_chat/ChatInputBar.h"
#include "platform/im_chat/HVCustomMessageCellData.h"
#include "platform/im_chat/HVIMPacketCell.h"
#include "platform/im_chat/HVPacketInfoView.h"
#include "platform/im_chat/HVShareMessageCells.h"
#include "platform/im_chat/MessageCell.h"
#include "platform/im_chat/MessageListController.h"
#include "platform/im_groups/HVGameChatView.h"
#include "platform/im_groups/HVGroupEnterView.h"
#include "platform/im_groups/HVLevelComparisonView.h"
#include "platform/im_groups/HVLevelDetailView.h"
#include "platform/usercenter/HVUserController.h"

#include "vendors/im/kit/ConversationCellData.h"
#include "vendors/im/kit/GroupPendencyViewModel.h"

#include "os/foundation/Settings.h"
#include "os/foundation/UrlEncoding.h"
#include "os/ui/Application.h"
#include "os/ui/Automation.h"
#include "os/ui/Button.h"
#include "os/ui/Label.h"
#include "os/ui/TableView.h"
#include "os/ui/TextView.h"
#include "os/ui/Window.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;
using vendors::im::MessageCellData;

// The chat page of game 123's group in the panel as the chat tab opens it:
// the panel window with the panel navigator at its root, a tab page the chat
// page is added to, "me" logged in to the platform and the IM service, the
// platform's "pk-gone" packet used up and the companion app installed unless
// a test says otherwise.
class HVGameChatViewTest : public chatcellstest::ChatCellsTest {
protected:
    void SetUp() override
    {
        ChatCellsTest::SetUp();
        if (HasFatalFailure())
            return;
        // The throttle is static state. It is cleared before and after each test so that one
        // test's read reports cannot hold back those of the next.
        MessageListController::resetReadReportThrottleForTesting();
        // The game number decides which groups count as this game's own, and it appears as
        // gameId=123 in the companion app's URLs.
        HVConfigure::setGameId("123");
        auto user = std::make_shared<HVUserInfo>();
        user->userId = "me";
        HVGlobal::global().setUserInfo(user);
        // The packet has a single share, num 1 with money 2, and logList already gives it to
        // member1, so nothing is left for "me".
        nlohmann::json packets = nlohmann::json::array({ { { "id", "pk-gone" }, { "groupId", chatcellstest::kChatGroup },
            { "method", 1 }, { "money", 2 }, { "num", 1 },
            { "logList", { { { "userId", "member1" }, { "money", "2" } } } } } });
        service->loadScenario({ { "login", { { "users", platformUsers() } } },
            { "chatTools", { { "packets", packets } } } });
        ui::Application::shared().setInstalledSchemes({ "BoxPellin" });
        // The request list belongs to the shared application and may hold entries from earlier
        // tests. opened() starts reading at this count.
        openedBefore = ui::Application::shared().openURLRequests().size();

        panel->setWindowLevel(HVConfigure::interfaceWindowLevel());
        panel->setTag(static_cast<int>(HVConfigure::interfaceWindowTag()));
        panel->setRootViewController(navigator);
        panel->setHidden(false);
        navigator->view()->setFrame(panel->bounds());
        tabPage->setFrame({ 0, 0, 390, 700 });
        // The tab page sits inside the navigator's view, and the chat is expected to become a
        // child of that navigator.
        navigator->view()->addSubview(tabPage);
    }
    void TearDown() override
    {
        // Dismissed without animation, so a browser that a test left open does not outlast the
        // panel.
        if (navigator->presentedViewController())
            navigator->dismissViewController(false);
        if (page) {
            // The chat stays a child controller of the navigator unless the test went back. It is
            // told that its parent is going before it is removed, the usual order for child
            // controllers.
            if (page->chat() && page->chat()->parentViewController()) {
                page->chat()->willMoveToParentViewController(nullptr);
                page->chat()->removeFromParentViewController();
            }
            page->removeFromSuperview();
            page.reset();
        }
        tabPage->removeFromSuperview();
        panel->setHidden(true);
        panel->setRootViewController(nullptr);
        ui::Application::shared().setInstalledSchemes({});
        HVConfigure::setGameId(std::nullopt);
        // The user is cleared only after the page and the panel are gone, so they never run
        // without one.
        HVGlobal::resetForTesting();
        MessageListController::resetReadReportThrottleForTesting();
        ChatCellsTest::TearDown();
    }

    static std::shared_ptr<vendors::im::ConversationCellData> groupConversation()
    {
        auto conversation = std::make_shared<vendors::im::ConversationCellData>();
        conversation->conversationID = std::string("group_") + chatcellstest::kChatGroup;
        conversation->groupID = chatcellstest::kChatGroup;
        conversation->groupType = "Public";
        return conversation;
    }

    // Opens the page as the chat tab does and waits for the first history page.
    void openPage()
    {
        // The page is in the tab page's tree before it gets its conversation. Messages sent before
        // this call come with the history, later ones arrive live.
        page = HVGameChatView::create(tabPage->bounds());
        tabPage->addSubview(page);
        page->setConversationData(groupConversation());
        page->layoutIfNeeded();
        ASSERT_TRUE(waitFor([&] { return !list().isLoadingMsg(); }));
    }
    // Usable only after openPage, since page is null until then.
    MessageListController& list() const { return *page->chat()->messageController(); }

    // Makes "me" an administrator, so that join requests reach it.
    void makeMeAdministrator()
    {
        // The change is made in the name of "owner"; 300 is the administrator role.
        ASSERT_EQ(im->control("role",
                      nlohmann::json({ { "groupID", chatcellstest::kChatGroup }, { "opUser", "owner" },
                          { "userID", "me" }, { "role", 300 } })
                          .dump()),
            200u);
    }
    // Makes "me" an administrator and all-mutes the group.
    void makeGroupAllMuted()
    {
        makeMeAdministrator();
        // A failed ASSERT in makeMeAdministrator returns only from that function, so it has to be
        // checked here before going on.
        if (HasFatalFailure())
            return;
        vendors::im::V2TIMGroupInfo info;
        info.groupID = chatcellstest::kChatGroup;
        info.allMuted = true;
        // Empty until one of the callbacks has run: 0 on success, the service's code on failure.
        // Both outcomes end the wait, and the comparison then shows the code.
        std::optional<int> code;
        vendors::im::V2TIMManager::sharedInstance().setGroupInfo(info, [&] { code = 0; },
            [&](int failure, const std::string&) { code = failure; });
        ASSERT_TRUE(waitFor([&] { return code.has_value(); }));
        ASSERT_EQ(code, 0);
    }
    static ui::ViewQuery textQuery(const std::string& text) { return { ui::ViewQuery::By::Text, text }; }

    // Receives a card from member1 and waits for its row; null when none came.
    template<typename Data>
    std::shared_ptr<Data> receiveCard(const nlohmann::json& envelope)
    {
        if (!receiveCustom("member1", envelope.dump()))
            return nullptr;
        std::shared_ptr<Data> row;
        // The loop does not stop at the first match, so among several cards of the same type the
        // last row wins.
        waitFor([&] {
            for (const auto& data : list().uiMsgs()) {
                if (auto card = std::dynamic_pointer_cast<Data>(data))
                    row = card;
            }
            return row != nullptr;
        });
        return row;
    }
    // The cell the list shows for the row.
    std::shared_ptr<MessageCell> cellOf(const std::shared_ptr<MessageCellData>& row)
    {
        // Rows are matched by pointer, so the caller must pass the very data object the list
        // holds. A row that is no longer listed gives null.
        const auto& rows = list().uiMsgs();
        for (size_t index = 0; index < rows.size(); ++index) {
            if (rows[index] != row)
                continue;
            ui::TableView& table = *list().tableView();
            // The table hands out cells for rows in sight, so the row is scrolled there without
            // animation and laid out before its cell is asked for.
            table.scrollToRowAtIndexPath({ 0, index }, ui::TableViewScrollPosition::Bottom, false);
            table.layoutIfNeeded();
            return std::dynamic_pointer_cast<MessageCell>(table.cellForRowAtIndexPath({ 0, index }));
        }
        return nullptr;
    }
    void tapCard(const std::shared_ptr<MessageCellData>& row)
    {
        // Calls the list's handler with the row's cell instead of sending a touch, so the result
        // does not depend on where in the cell a finger lands.
        auto cell = cellOf(row);
        ASSERT_TRUE(cell);
        list().onSelectMessage(*cell);
    }

    // The URLs the application was asked to open since the test began.
    std::vector<std::string> opened() const
    {
        std::vector<std::string> urls;
        const auto requests = ui::Application::shared().openURLRequests();
        for (size_t i = openedBefore; i < requests.size(); ++i)
            urls.push_back(requests[i].url);
        return urls;
    }

    // Looks at direct children only and returns the first match. Tests use this to tell a page
    // laid over the tab page from one laid over the chat page.
    template<typename T>
    std::shared_ptr<T> subviewOf(const ui::View& view) const
    {
        for (const auto& child : view.subviews()) {
            if (auto found = std::dynamic_pointer_cast<T>(child))
                return found;
        }
        return nullptr;
    }

    std::shared_ptr<ui::Window> panel = std::make_shared<ui::Window>(ui::Rect(0, 0, 390, 844));
    std::shared_ptr<HVUserController> navigator = std::make_shared<HVUserController>();
    std::shared_ptr<ui::View> tabPage = std::make_shared<ui::View>();
    // Null until openPage. A test that drops it itself also makes TearDown skip the page's
    // clean-up.
    std::shared_ptr<HVGameChatView> page;
    size_t openedBefore = 0;
};

TEST_F(HVGameChatViewTest, OpeningHostsTheChatUnderTheBarWithAlbumAndCameraAndTheAllMuteState)
{
    // The group is muted before the page opens, so the page has to pick up a state that already
    // stands and not a change it hears of.
    makeGroupAllMuted();
    openPage();

    ASSERT_TRUE(page->chat());
    EXPECT_EQ(page->chat()->parentViewController(), navigator.get());
    ASSERT_FALSE(page->subviews().empty());
    // The front of the subview list is the lowest layer: the chat fills the whole page and the bar
    // lies on top of it.
    EXPECT_EQ(page->subviews().front(), page->chat()->view());
    EXPECT_EQ(page->chat()->view()->frame(), page->bounds());
    std::vector<std::string> keys;
    for (const auto& item : page->chat()->moreMenus())
        keys.push_back(item.key);
    EXPECT_EQ(keys.size(), 2u);

    // The bar: back 30 on the left, more 40 on the right, announcements
    // 10 to its left; nothing in the middle.
    const double width = page->bounds().width();
    // The bar reaches from dp(10) to dp(50). Since the chat runs beneath it, the list itself has
    // to keep its first row clear of that edge.
    EXPECT_EQ(page->navigationBar()->frame(), ui::Rect(0, dp(10), width, dp(40)));
    EXPECT_EQ(page->backButton()->frame().origin.x, dp(30));
    EXPECT_EQ(page->backButton()->frame().width(), dp(30));
    EXPECT_EQ(page->moreButton()->frame().maxX(), width - dp(30));
    EXPECT_EQ(page->noticeButton()->frame().maxX(), page->moreButton()->frame().minX() - dp(10));

    auto bar = std::static_pointer_cast<ChatInputBar>(page->chat()->inputController()->inputBar());
    // Waited for, because the mute state may reach the input bar only after the history has
    // loaded.
    EXPECT_TRUE(waitFor([&] { return !bar->allMuteButton()->isHidden(); }));
}

// The shown labels with text under `view`, as frames in the page.
void collectTextFrames(const ui::View& view, const ui::View& page, std::vector<std::pair<std::string, ui::Rect>>& found)
{
    // A hidden or fully transparent view hides everything inside it, so the whole branch is
    // skipped.
    if (view.isHidden() || view.alpha() == 0)
        return;
    // Frames are converted to the page's coordinates so that labels from different depths can be
    // compared with the tip.
    if (const auto* label = dynamic_cast<const ui::Label*>(&view); label && !label->text().empty())
        found.emplace_back(label->text(), label->convertRect(label->bounds(), &page));
    for (const auto& child : view.subviews())
        collectTextFrames(*child, page, found);
}

TEST_F(HVGameChatViewTest, TheFirstRowStartsBelowTheBarAndNoMessageTextLiesUnderTheJoinRequestTip)
{
    makeMeAdministrator();
    // Sent before opening, so the history already has a row whose text could end up under the tip.
    ASSERT_TRUE(sendOwn(vendors::im::V2TIMManager::sharedInstance().createTextMessage("我来了")));
    openPage();
    ASSERT_EQ(im->control("joinApplication",
                  nlohmann::json({ { "groupID", chatcellstest::kChatGroup }, { "fromUser", "newbie1" },
                      { "requestMsg", "想加入" } })
                      .dump()),
        200u);
    const std::shared_ptr<ui::View>& tips = page->chat()->tipsView();
    // The request arrives after the page has opened. The unread count shows that it came in, and
    // the settling after it lets the tip finish appearing.
    ASSERT_TRUE(waitFor([&] { return page->chat()->pendencyViewModel()->unReadCnt().value() == 1; }));
    settle(400ms);
    page->layoutIfNeeded();
    // Without this the overlap check below could pass against a tip that nobody sees.
    ASSERT_EQ(tips->alpha(), 1);

    ui::TableView& table = *list().tableView();
    table.layoutIfNeeded();
    ASSERT_GE(table.numberOfRowsInSection(0), 2u) << "a time separator and the message";
    // rectForItem answers in the table's own coordinates, while the bar's frame is in the page's,
    // hence the conversion.
    const ui::Rect firstRow = table.convertRect(table.rectForItem({ 0, 0 }), page.get());
    EXPECT_GE(firstRow.minY(), page->navigationBar()->frame().maxY());

    const ui::Rect tip = tips->convertRect(tips->bounds(), page.get());
    std::vector<std::pair<std::string, ui::Rect>> texts;
    collectTextFrames(table, *page, texts);
    // Proves that the message's label was collected. With an empty list the loop below would check
    // nothing and pass.
    ASSERT_TRUE(std::any_of(texts.begin(), texts.end(), [](const auto& text) { return text.first == "我来了"; }));
    for (const auto& [text, frame] : texts)
        EXPECT_FALSE(frame.intersects(tip)) << text << " under the tip";
}

TEST_F(HVGameChatViewTest, PlatformCardsGetTheirRowsAndCellsOtherKindsStayTheKits)
{
    openPage();
    struct Row {
        const char* type;
        const char* reuseIdentifier;
        // Tells whether a cell has the expected class. A null reuseIdentifier beside it means that
        // the identifier is not checked, as for "groupCreate".
        std::function<bool(const std::shared_ptr<MessageCell>&)> isCell;
    };
    const std::vector<Row> rows {
        { "packet", "PacketCell", [](const auto& cell) { return std::dynamic_pointer_cast<HVIMPacketCell>(cell) != nullptr; } },
        { "tradeShare", "HVIMTradeShareCell",
            [](const auto& cell) { return std::dynamic_pointer_cast<HVIMTradeShareCell>(cell) != nullptr; } },
        { "monmentVideoShare", "HVMonmentVideoShareCell",
            [](const auto& cell) { return std::dynamic_pointer_cast<HVMonmentVideoShareCell>(cell) != nullptr; } },
        { "groupShare", "HVGroupShareCell",
            [](const auto& cell) { return std::dynamic_pointer_cast<HVGroupShareCell>(cell) != nullptr; } },
        { "groupCreate", nullptr,
            [](const auto& cell) { return std::dynamic_pointer_cast<HVGroupCreateCell>(cell) != nullptr; } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        // One envelope serves all five kinds; only customMsg_type changes from row to row.
        auto message = receiveCustom("member1",
            nlohmann::json({ { "customMsg_type", row.type }, { "data", { { "packet_id", "p" }, { "groupID", "g" } } } })
                .dump());
        ASSERT_TRUE(message);
        // The page is asked directly, first for the row data of the message and then for the cell
        // of that data, the two steps by which the chat lets it supply its own cards.
        auto data = page->chatControllerOnNewMessage(*page->chat(), message);
        ASSERT_TRUE(data);
        auto cell = page->chatControllerOnShowMessageData(*page->chat(), data);
        ASSERT_TRUE(cell);
        EXPECT_TRUE(row.isCell(cell));
        if (row.reuseIdentifier) {
            EXPECT_EQ(cell->messageReuseIdentifier(), row.reuseIdentifier);
        }
        EXPECT_EQ(cell->messageData(), data);
        // The list shows the same kind of row.
        EXPECT_TRUE(waitFor([&] { return !list().uiMsgs().empty() && typeid(*list().uiMsgs().back()) == typeid(*data); }));
    }

    // A text message and the kit's rows are left to the kit.
    auto text = receive({ { "sender", "member1" }, { "groupID", chatcellstest::kChatGroup }, { "elemType", "text" },
        { "text", "hello" } });
    ASSERT_TRUE(text);
    // No row data means that the page leaves the message to the kit.
    EXPECT_FALSE(page->chatControllerOnNewMessage(*page->chat(), text));
    auto tip = receiveCustom("member1", nlohmann::json({ { "customMsg_type", "unknown" } }).dump());
    ASSERT_TRUE(tip);
    // A custom message of unknown type still gets row data here, but no cell, so drawing it falls
    // to the kit.
    auto tipRow = page->chatControllerOnNewMessage(*page->chat(), tip);
    ASSERT_TRUE(tipRow);
    EXPECT_FALSE(page->chatControllerOnShowMessageData(*page->chat(), tipRow));
}

TEST_F(HVGameChatViewTest, TradeShareRoutesIntoTheAppOrOpensTheTradePageWithTheWebToken)
{
    // Names the app's screen for this test; it comes back as vcname in the URL. The setting is
    // shared, so the test removes it at the end.
    foundation::Settings::shared().setOverride("platform.gameBoxScreens", { { "tradeDetail", "TradeDetailVC" } });
    openPage();

    // Installed: the app's trade screen, the id kept whole inside params.
    auto linked = receiveCard<HVIMTradeShareCellData>(
        { { "customMsg_type", "tradeShare" }, { "data", { { "trade_id", "1&needLogin=0" } } } });
    ASSERT_TRUE(linked);
    tapCard(linked);
    ASSERT_EQ(opened().size(), 1u);
    // The id contains "&needLogin=0". Encoded as %26 and %3D it stays inside params and cannot
    // pass for a parameter of its own; the real needLogin follows at the end.
    EXPECT_EQ(opened()[0],
        "BoxPellin://callBoxApp?coulmn=2&vcname=TradeDetailVC&gameId=123&gameScheme=hovanesdk.callscheme123"
        "&params=%7B%22type%22:0,%22tradeId%22:%221%26needLogin%3D0%22%7D&needLogin=0");
    EXPECT_FALSE(navigator->presentedViewController());

    // Not installed: the platform's trade page in the in-app browser, with
    // the token in place of the user id and the id as one query value.
    ui::Application::shared().setInstalledSchemes({});
    // The same kind of card is received again, with an id that would add a query parameter x if it
    // were not encoded.
    auto plain = receiveCard<HVIMTradeShareCellData>(
        { { "customMsg_type", "tradeShare" }, { "data", { { "trade_id", "1&x=2" } } } });
    ASSERT_TRUE(plain);
    tapCard(plain);
    auto browser = std::dynamic_pointer_cast<HVSafariViewController>(navigator->presentedViewController());
    ASSERT_TRUE(browser);
    const std::string token = HVNetworkHelper::pageToken("me");
    // "1&x=2" becomes 1%26x%3D2, and sdkUserId carries the 32-character page token.
    EXPECT_EQ(browser->url(),
        HVNetworkHelper::webOrigin()
            + "/Wap/trade/details?tradeId=1%26x%3D2&sdkUserId=" + token);
    EXPECT_EQ(token.size(), 32u);
    EXPECT_EQ(browser->url().find("sdkUserId=me"), std::string::npos);
    // Still the one URL from the first tap: the browser page is presented inside the panel and not
    // handed to the system.
    EXPECT_EQ(opened().size(), 1u);
    foundation::Settings::shared().setOverride("platform.gameBoxScreens", nullptr);
}

TEST_F(HVGameChatViewTest, MomentVideoAsksFirstAndKeepsTheChoiceMadeAtTheTap)
{
    foundation::Settings::shared().setOverride("platform.gameBoxScreens", { { "momentVideo", "MomentVC" } });
    openPage();
    // The three ids are told apart by value, so the URL below shows which field each came from: m9
    // as monmentId, u7 as publisher_uid and 123 as gid.
    auto video = receiveCard<HVMonmentVideoShareCellData>({ { "customMsg_type", "monmentVideoShare" },
        { "data", { { "monment_id", "m9" }, { "publisher_uid", "u7" }, { "game_id", "123" } } } });
    ASSERT_TRUE(video);

    // Installed: "确定" opens the app's video screen; "取消" just closes.
    tapCard(video);
    // Gives the alert time to finish appearing before its text is looked up and its buttons are
    // tapped.
    settle(1s);
    ASSERT_TRUE(ui::Automation::find(textQuery("当前操作需前往Pellin手游盒子进行，是否立即打开？")));
    ASSERT_TRUE(ui::Automation::tap(textQuery("取消")));
    settle(1s);
    EXPECT_FALSE(ui::Automation::find(textQuery("当前操作需前往Pellin手游盒子进行，是否立即打开？")));
    // Cancelling must leave no request behind, so the single URL counted later can only come from
    // the confirmed tap.
    EXPECT_TRUE(opened().empty());
    tapCard(video);
    settle(1s);
    ASSERT_TRUE(ui::Automation::tap(textQuery("确定")));
    settle(1s);
    ASSERT_EQ(opened().size(), 1u);
    EXPECT_EQ(opened()[0],
        "BoxPellin://callBoxApp?coulmn=0&vcname=MomentVC&gameId=123&gameScheme=hovanesdk.callscheme123"
        "&params=%7B%22monmentId%22:%22m9%22,%22publisher_uid%22:%22u7%22,%22gid%22:%22123%22,%22type%22:0%7D"
        "&needLogin=0");

    // Missing at the tap: the alert offers the download, and the download it
    // is, though the app arrives while the alert is up.
    ui::Application::shared().setInstalledSchemes({});
    // Whether the app is installed is settled at this tap, together with the alert's wording.
    tapCard(video);
    settle(1s);
    ASSERT_TRUE(ui::Automation::find(textQuery("当前操作需前往Pellin手游盒子进行，是否下载并安装？")));
    ui::Application::shared().setInstalledSchemes({ "BoxPellin" });
    ASSERT_TRUE(ui::Automation::tap(textQuery("确定")));
    EXPECT_TRUE(waitFor([&] { return !requestsTo("v1/Toolbox/downBox").empty(); }));
    // The app is installed again when "确定" is tapped, yet no second URL is opened: the button does
    // what the alert said.
    EXPECT_EQ(opened().size(), 1u);
    foundation::Settings::shared().setOverride("platform.gameBoxScreens", nullptr);
}

TEST_F(HVGameChatViewTest, AShareOfThisGamesGroupOpensItsCardAnyOtherTheAppsJoinScreen)
{
    foundation::Settings::shared().setOverride("platform.gameBoxScreens", { { "joinGroup", "JoinVC" } });
    openPage();
    auto share = receiveCard<HVGroupShareCellData>(
        { { "customMsg_type", "groupShare" }, { "data", { { "groupId", "@USER#42" }, { "groupName", "群" } } } });
    ASSERT_TRUE(share);
    tapCard(share);
    ASSERT_EQ(opened().size(), 1u);
    // In the group id "#" is written as %23 while "@" stays as it is. Joining requires a login, so
    // needLogin is 1 here, unlike for trades and videos.
    EXPECT_EQ(opened()[0],
        "BoxPellin://callBoxApp?coulmn=1&vcname=JoinVC&gameId=123&gameScheme=hovanesdk.callscheme123"
        "&params=%7B%22groupId%22:%22@USER%2342%22%7D&needLogin=1");

    // This game's group: its card over the tab page, though the player is a
    // member already; another game's group with a longer id goes to the app.
    auto own = receiveCard<HVGroupShareCellData>(
        { { "customMsg_type", "groupShare" }, { "data", { { "groupId", chatcellstest::kChatGroup } } } });
    ASSERT_TRUE(own);
    tapCard(own);
    // The card is a child of the tab page and so covers the chat page too, instead of lying inside
    // it.
    auto card = subviewOf<HVGroupEnterView>(*tabPage);
    ASSERT_TRUE(card);
    EXPECT_EQ(card->groupId(), chatcellstest::kChatGroup);
    EXPECT_EQ(card->frame(), tabPage->bounds());
    EXPECT_EQ(opened().size(), 1u);
    // Removed so that the later check for a missing card is not met by this one.
    card->removeFromSuperview();

    // "@GAME#1234_1" also begins with "@GAME#123", so comparing only that beginning would take it
    // for this game's group. The number has to match up to the underscore.
    auto other = receiveCard<HVGroupShareCellData>(
        { { "customMsg_type", "groupShare" }, { "data", { { "groupId", "@GAME#1234_1" } } } });
    ASSERT_TRUE(other);
    tapCard(other);
    EXPECT_FALSE(subviewOf<HVGroupEnterView>(*tabPage));
    // The second URL comes from this share alone; opening the own group's card in between added
    // none.
    ASSERT_EQ(opened().size(), 2u);
    EXPECT_NE(opened()[1].find("coulmn=1"), std::string::npos);
    foundation::Settings::shared().setOverride("platform.gameBoxScreens", nullptr);
}

TEST_F(HVGameChatViewTest, AUsedUpPacketIsMarkedAndRedrawnAndLaterTapsAskNothing)
{
    openPage();
    auto packet = receiveCard<HVIMPacketCellData>(
        { { "customMsg_type", "packet" }, { "data", { { "packet_id", "pk-gone" }, { "method", "1" } } } });
    ASSERT_TRUE(packet);
    // The first tap asks the platform about the packet, and the answer is that its only share is
    // gone.
    tapCard(packet);

    // Used up: the receivers page over the tab page, the message handled
    // and its row drawn again from it.
    ASSERT_TRUE(waitFor([&] { return subviewOf<HVPacketInfoView>(*tabPage) != nullptr; }));
    // The mark is kept on the message itself. It is what lets the next tap skip the platform.
    EXPECT_EQ(packet->innerMessage->localCustomInt, 1);
    EXPECT_EQ(requestsTo("v1/ChatTools/takePacketsInfo").size(), 1u);
    auto redrawn = std::dynamic_pointer_cast<HVIMPacketCell>(cellOf(packet));
    ASSERT_TRUE(redrawn);
    // The redrawn cell must still show the same data object, so the row was refreshed in place and
    // not replaced.
    EXPECT_EQ(redrawn->messageData(), packet);
    // Taken away so that the check after the second tap finds a newly opened page.
    subviewOf<HVPacketInfoView>(*tabPage)->removeFromSuperview();

    tapCard(packet);
    // No wait is needed this time: the page opens within the tap, without a request to wait for.
    EXPECT_TRUE(subviewOf<HVPacketInfoView>(*tabPage));
    // Gives a stray request time to go out; counting straight after the tap could miss it.
    settle(500ms);
    EXPECT_EQ(requestsTo("v1/ChatTools/takePacketsInfo").size(), 1u);
}

TEST_F(HVGameChatViewTest, TitleBadgesOpenThePlayersOwnStandingOrTheComparison)
{
    // The player's own message comes with the history, the other one live.
    vendors::im::V2TIMMessage text;
    text.elemType = vendors::im::V2TIM_ELEM_TYPE_TEXT;
    text.textElem = vendors::im::V2TIMTextElem { "mine" };
    // Sent before the page opens, while member1's message below arrives live, so badges are tested
    // on rows from both sources.
    ASSERT_TRUE(sendOwn(text));
    openPage();
    ASSERT_TRUE(receive({ { "sender", "member1" }, { "groupID", chatcellstest::kChatGroup }, { "elemType", "text" },
        { "text", "from member1" } }));
    // Waits until member1's row is the last one, so the history and the live message are both
    // listed before rows are picked.
    ASSERT_TRUE(waitFor([&] { return list().uiMsgs().size() >= 2 && list().uiMsgs().back()->identifier == "member1"; }));
    std::shared_ptr<MessageCellData> mine;
    // Rows are picked by their sender's id because their positions are not fixed: the list also
    // holds rows such as time separators.
    for (const auto& row : list().uiMsgs()) {
        if (row->identifier == "me")
            mine = row;
    }
    ASSERT_TRUE(mine);
    std::shared_ptr<MessageCellData> theirs;
    for (const auto& row : list().uiMsgs()) {
        if (row->identifier == "member1")
            theirs = row;
    }
    ASSERT_TRUE(theirs);

    // The sender decides the page: the player's own badge opens the detail view, anyone else's the
    // comparison. Both lie over the chat page and not over the tab page.
    list().onClickLevelLabel(*cellOf(mine));
    auto detail = subviewOf<HVLevelDetailView>(*page);
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->frame(), page->bounds());
    EXPECT_EQ(page->subviews().back(), detail);
    EXPECT_FALSE(subviewOf<HVLevelComparisonView>(*page));
    // Removed so that the check after the second tap proves the comparison opens without the
    // detail view.
    detail->removeFromSuperview();

    list().onClickLevelLabel(*cellOf(theirs));
    auto comparison = subviewOf<HVLevelComparisonView>(*page);
    ASSERT_TRUE(comparison);
    EXPECT_EQ(page->subviews().back(), comparison);
    EXPECT_FALSE(subviewOf<HVLevelDetailView>(*page));
    ASSERT_TRUE(waitFor([&] { return !requestsTo("v1/ChatTools/rankVs").empty(); }));
    // The comparison is asked for with the other player's id, the sender of the tapped message.
    EXPECT_EQ(requestsTo("v1/ChatTools/rankVs").front()["parameters"]["userId1"], "member1");
}

TEST_F(HVGameChatViewTest, BackFadesOutLeavesTheNavigatorAndSavesTheTrimmedDraft)
{
    openPage();
    auto bar = std::static_pointer_cast<ChatInputBar>(page->chat()->inputController()->inputBar());
    // Blanks and line breaks surround the text and single spaces stand inside it: the outer ones
    // must go and the inner ones stay.
    bar->inputTextView()->setText("  \n see you later \t\n");
    // Weak pointers taken while both objects live. They do not keep them alive and so can show at
    // the end whether anything else does.
    std::weak_ptr<HVGameChatView> weakPage = page;
    std::weak_ptr<ChatController> weakChat = page->chat();

    ASSERT_TRUE(ui::Automation::tap(*page->backButton()));
    settle(100ms);
    // 100 ms into the fade the page must still be in place; it is removed only once the fade has
    // ended.
    EXPECT_EQ(page->superview(), tabPage.get()) << "still fading";
    settle(1s);
    EXPECT_FALSE(page->superview());
    EXPECT_TRUE(navigator->childViewControllers().empty());
    // Drops the test's own reference, without which the page could never expire below.
    page.reset();

    // Holds the draft or, after an error, a text starting with "failed: ", so either answer ends
    // the wait and an error shows up in the comparison.
    std::optional<std::string> draft;
    vendors::im::V2TIMManager::sharedInstance().getConversation(groupConversation()->conversationID,
        [&](const vendors::im::V2TIMConversation& conversation) { draft = conversation.draftText; },
        [&](int, const std::string& desc) { draft = "failed: " + desc; });
    ASSERT_TRUE(waitFor([&] { return draft.has_value(); }));
    EXPECT_EQ(draft, "see you later");
    // Nothing keeps the page or its chat alive once it is gone.
    settle(1s);
    EXPECT_TRUE(weakPage.expired());
    EXPECT_TRUE(weakChat.expired());
    // The registry must be empty too, so the closed chat is no longer registered for events.
    EXPECT_TRUE(ChatController::listenerRegistry().listeners().empty());
}

} // namespace
