#include "ChatCellsTestSupport.h"

#include "platform/im_chat/ImKitEntry.h"
#include "platform/im_chat/ImageMessageCellData.h"
#include "platform/im_chat/KitMessageCellData.h"
#include "platform/im_chat/KitMessageCells.h"
#include "platform/im_chat/MessageListController.h"

#include "platform/core/HVConfigure.h"
#include "platform/core/HVGlobal.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVNotificationNames.h"
#include "platform/core/HVUserInfo.h"

#include "vendors/im/kit/ImageViewController.h"

#include "os/foundation/NotificationCenter.h"
#include "os/foundation/Pasteboard.h"
#include "os/media/AudioRecorder.h"
#include "os/ui/ActivityIndicator.h"
#include "os/ui/ImageView.h"
#include "os/ui/AlertController.h"
#include "os/host/ViewLayerHost.h"
#include "os/ui/Label.h"
#include "os/ui/MenuController.h"
#include "os/ui/PhotoAlbum.h"
#include "os/ui/ProgressHUD.h"
#include "os/ui/Surface.h"
#include "os/ui/ViewController.h"
#include "os/ui/Window.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <any>
#include <functional>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <memory>
#include <string>
#include <vector>

using vendors::im::MessageCellData;
using vendors::im::V2TIMMessage;

namespace {

// Records what the list reports to the chat screen.
class MessageListTestDelegate final : public MessageListControllerDelegate {
public:
    void messageControllerHiddenToBottomButton(MessageListController&, bool hidden) override
    {
        (hidden ? shownBottom : farFromBottom)++;
    }
    void messageControllerOnSelectMessageContent(MessageListController&, MessageCell&) override { ++contentTaps; }

    int shownBottom = 0;
    int farFromBottom = 0;
    int contentTaps = 0;
};

// The message list in a panel window whose root stands for the panel
// navigator, over the IM stand-in whose clock follows the manual clock. The
// player "me" is a member of the chat's game group; other members' messages
// come through the service's control endpoint, as from a second client.
class MessageListTest : public chatcellstest::ChatCellsTest {
protected:
    void SetUp() override
    {
        ChatCellsTest::SetUp();
        if (HasFatalFailure())
            return;
        im->service().setClock([this] { return nowSeconds(); });
        MessageListController::resetReadReportThrottleForTesting();
        user = std::make_shared<HVUserInfo>();
        user->userId = "me";
        HVGlobal::global().setUserInfo(user);
        panel->setWindowLevel(HVConfigure::interfaceWindowLevel());
        panel->setTag(static_cast<int>(HVConfigure::interfaceWindowTag()));
        panel->setRootViewController(navigator);
        panel->setHidden(false);
    }
    void TearDown() override
    {
        ui::MenuController::shared().setMenuVisible(false, false);
        if (list)
            list->removeFromParentViewController();
        list.reset();
        if (navigator->presentedViewController())
            navigator->dismissViewController(false);
        panel->setHidden(true);
        panel->setRootViewController(nullptr);
        HVGlobal::resetForTesting();
        MessageListController::resetReadReportThrottleForTesting();
        ChatCellsTest::TearDown();
    }

    int64_t nowSeconds() const
    {
        return std::chrono::duration_cast<std::chrono::seconds>(clock.wallNow().time_since_epoch()).count();
    }

    // Opens the list on the game group as the chat screen does and waits
    // for the first page; `whileLoading` runs while that page is on its way.
    void openList(const std::string& groupID = chatcellstest::kChatGroup,
        const std::function<void()>& whileLoading = {})
    {
        list = std::make_shared<MessageListController>();
        // As the chat screen lays it out in the panel: above the input bar.
        list->view()->setFrame({ 0, 0, 390, HVInterfaceHelper::hv_interfaceHeight() - 49 - 6 });
        navigator->addChildViewController(list);
        navigator->view()->addSubview(list->view());
        list->didMoveToParentViewController(navigator.get());
        list->setDelegate(listDelegate);
        vendors::im::ConversationCellData conversation;
        conversation.conversationID = "group_" + groupID;
        conversation.groupID = groupID;
        conversation.groupType = "Public";
        conversation.title = "游戏群";
        list->setConversation(conversation);
        if (whileLoading)
            whileLoading();
        ASSERT_TRUE(waitFor([&] { return !list->isLoadingMsg(); }));
    }

    std::shared_ptr<V2TIMMessage> receiveText(const std::string& text, const std::string& sender = "member1")
    {
        return receive({ { "sender", sender }, { "groupID", chatcellstest::kChatGroup }, { "elemType", "text" },
            { "text", text } });
    }

    // Hands the list a member's message of the chat's group as the IM entry
    // does, for kinds the control endpoint does not make.
    void deliverFromMember(V2TIMMessage message)
    {
        message.sender = "member1";
        message.groupID = chatcellstest::kChatGroup;
        message.timestamp = nowSeconds();
        message.status = vendors::im::V2TIM_MSG_STATUS_SEND_SUCC;
        foundation::NotificationCenter::defaultCenter().post(ImKitNotification_TIMMessageListener, std::move(message));
    }

    // A member's file message whose file of that many bytes is already on
    // the device, under its name in the home folder.
    void deliverFileFromMember(const std::string& msgID, const std::string& name, size_t bytes)
    {
        const std::string path = home / name;
        std::ofstream(path) << std::string(bytes, 'x');
        V2TIMMessage file;
        file.msgID = msgID;
        file.elemType = vendors::im::V2TIM_ELEM_TYPE_FILE;
        file.fileElem = vendors::im::V2TIMFileElem { path, name, "uuid-" + msgID, "" };
        deliverFromMember(std::move(file));
    }

    // Waits until the message reached the list as its last row.
    void receiveIntoList(const std::string& text)
    {
        ASSERT_TRUE(receiveText(text));
        ASSERT_TRUE(waitFor([&] { return lastText() == text; }));
    }

    std::string lastText() const
    {
        if (!list || list->uiMsgs().empty())
            return {};
        auto* text = dynamic_cast<TextMessageCellData*>(list->uiMsgs().back().get());
        return text ? text->content : std::string();
    }

    size_t separatorCount() const
    {
        size_t count = 0;
        for (const auto& row : list->uiMsgs())
            count += dynamic_cast<SystemMessageCellData*>(row.get()) && !row->innerMessage ? 1 : 0;
        return count;
    }

    // The read reports the service received from "me".
    size_t readReports()
    {
        size_t count = 0;
        const nlohmann::json state = im->state();
        for (const auto& call : state["calls"]) {
            if (call.value("op", "") == "markAsRead" && call.value("userId", "") == "me")
                ++count;
        }
        return count;
    }

    // One request answered: every request sent before it has reached the
    // service, so a report not counted now was never sent.
    void imRoundTrip()
    {
        bool answered = false;
        vendors::im::V2TIMManager::sharedInstance().getGroupMembersInfo(chatcellstest::kChatGroup, { "me" },
            [&](const auto&) { answered = true; }, [&](int, const std::string&) { answered = true; });
        ASSERT_TRUE(waitFor([&] { return answered; }));
    }

    void showChatTab(bool show)
    {
        foundation::NotificationCenter::defaultCenter().post(HVNotification_chatView_show, nlohmann::json { { "show", show } });
    }

    std::shared_ptr<TextMessageCellData> sendText(const std::string& text)
    {
        auto data = std::make_shared<TextMessageCellData>(vendors::im::MsgDirectionOutgoing);
        data->content = text;
        list->sendMessage(data);
        return data;
    }

    // A cell showing the data, as the list's table makes them.
    std::shared_ptr<MessageCell> cellFor(const std::shared_ptr<MessageCellData>& data)
    {
        auto cell = std::make_shared<MessageCell>();
        cell->setFrame({ 0, 0, 390, 80 });
        navigator->view()->addSubview(cell);
        cell->fillWithData(data);
        return cell;
    }

    nlohmann::json storedMessages()
    {
        const nlohmann::json state = im->state();
        return state.value("messages", nlohmann::json::array());
    }

    std::shared_ptr<HVUserInfo> user;
    std::shared_ptr<ui::Window> panel = std::make_shared<ui::Window>(ui::Rect(0, 0, 390, 844));
    std::shared_ptr<ui::ViewController> navigator = std::make_shared<ui::ViewController>();
    std::shared_ptr<MessageListTestDelegate> listDelegate = std::make_shared<MessageListTestDelegate>();
    std::shared_ptr<MessageListController> list;
};

std::vector<std::string> menuTitles()
{
    std::vector<std::string> titles;
    for (const ui::MenuItem& item : ui::MenuController::shared().menuItems())
        titles.push_back(item.title);
    return titles;
}

} // namespace

TEST_F(MessageListTest, HistoryLoadsInPagesOfTwentyAndKeepsTheVisibleRowsInPlace)
{
    for (int i = 0; i < 45; ++i) {
        clock.advance(std::chrono::seconds(1));
        ASSERT_TRUE(receiveText("history " + std::to_string(i)));
    }
    openList();
    // One separator over the newest page; the older pages lie within five
    // minutes of the message that produced it.
    ASSERT_EQ(list->uiMsgs().size(), 21u);
    EXPECT_FALSE(list->noMoreMsg());
    EXPECT_EQ(lastText(), "history 44");

    struct PageStep {
        size_t rowsAfter;
        bool noMoreAfter;
        double headerCorrection;
    };
    for (const PageStep& step : { PageStep { 41, false, 0 }, PageStep { 46, true, -40 } }) {
        SCOPED_TRACE(step.rowsAfter);
        const size_t before = list->uiMsgs().size();
        list->tableView()->setContentOffset({ 0, 10 });
        list->loadMessage();
        ASSERT_TRUE(waitFor([&] { return !list->isLoadingMsg(); }));
        ASSERT_EQ(list->uiMsgs().size(), step.rowsAfter);
        EXPECT_EQ(list->noMoreMsg(), step.noMoreAfter);
        double inserted = 0;
        for (size_t row = 0; row < step.rowsAfter - before; ++row)
            inserted += list->heightCache().at(row);
        EXPECT_DOUBLE_EQ(list->tableView()->contentOffset().y, 10 + inserted + step.headerCorrection);
    }
    EXPECT_EQ(list->indicatorView()->frame().size.height, 0);
    // The separator stays above the message that produced it; older pages
    // within five minutes of it come without one.
    auto* oldest = dynamic_cast<TextMessageCellData*>(list->uiMsgs().front().get());
    ASSERT_NE(oldest, nullptr);
    EXPECT_EQ(oldest->content, "history 0");
    // No more history is asked for.
    list->loadMessage();
    EXPECT_FALSE(list->isLoadingMsg());
}

TEST_F(MessageListTest, SeparatorsMarkGapsOfMoreThanFiveMinutesToTheLatestSeparator)
{
    openList();
    EXPECT_TRUE(list->noMoreMsg()) << "an empty first page ends the history";
    EXPECT_TRUE(list->uiMsgs().empty());
    struct GapRow {
        int64_t secondsLater;
        size_t separators;
    };
    const std::vector<GapRow> rows = {
        { 0, 1 },   // the first message gets one
        { 300, 1 }, // exactly five minutes after it: none
        { 1, 2 },   // 301 s after the separator's message
        { 240, 2 }, // four minutes later
        { 240, 3 }, // four more: eight minutes after the separator's message
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        clock.advance(std::chrono::seconds(rows[i].secondsLater));
        receiveIntoList("gap " + std::to_string(i));
        EXPECT_EQ(separatorCount(), rows[i].separators);
    }
}

TEST_F(MessageListTest, MessagesOfOtherConversationsAddNoRowAndNoReport)
{
    openList();
    showChatTab(true);
    imRoundTrip();
    const size_t reportsBefore = readReports();
    V2TIMMessage otherGroup;
    otherGroup.msgID = "other-group";
    otherGroup.sender = "member1";
    otherGroup.groupID = "@GAME#123_2";
    otherGroup.elemType = vendors::im::V2TIM_ELEM_TYPE_TEXT;
    otherGroup.textElem = vendors::im::V2TIMTextElem { "elsewhere" };
    V2TIMMessage oneToOne = otherGroup;
    oneToOne.msgID = "one-to-one";
    oneToOne.groupID.clear();
    oneToOne.userID = "member1";
    for (const V2TIMMessage& message : { otherGroup, oneToOne })
        foundation::NotificationCenter::defaultCenter().post(ImKitNotification_TIMMessageListener, message);
    EXPECT_TRUE(list->uiMsgs().empty());
    settle(std::chrono::milliseconds(2000));
    imRoundTrip();
    EXPECT_EQ(readReports(), reportsBefore);

    // The live copy of a message the list already holds adds no row.
    V2TIMMessage tip = otherGroup;
    tip.msgID = "join-tip";
    tip.groupID = chatcellstest::kChatGroup;
    foundation::NotificationCenter::defaultCenter().post(ImKitNotification_TIMMessageListener, tip);
    const size_t rows = list->uiMsgs().size();
    ASSERT_GE(rows, 1u);
    foundation::NotificationCenter::defaultCenter().post(ImKitNotification_TIMMessageListener, tip);
    EXPECT_EQ(list->uiMsgs().size(), rows);
}

// A message heard live while its history page is on the way (the join tip
// of a chat opened right after joining) is shown once, not again with the
// page.
TEST_F(MessageListTest, AMessageHeardLiveBeforeItsHistoryPageShowsOnce)
{
    const std::shared_ptr<V2TIMMessage> tip = receiveText("joined");
    ASSERT_TRUE(tip);
    openList(chatcellstest::kChatGroup, [&] {
        foundation::NotificationCenter::defaultCenter().post(ImKitNotification_TIMMessageListener, *tip);
        ASSERT_TRUE(list->isLoadingMsg());
    });
    const auto rows = std::count_if(list->uiMsgs().begin(), list->uiMsgs().end(), [&](const auto& data) {
        return data->innerMessage && data->innerMessage->msgID == tip->msgID;
    });
    EXPECT_EQ(rows, 1);
}

// The chat screen shows its list before it hands it the conversation: the
// chat is marked read once it has one, without waiting for a new message.
TEST_F(MessageListTest, AChatOpenedOnTheShownTabIsMarkedReadOnceItsConversationIsSet)
{
    list = std::make_shared<MessageListController>();
    list->view()->setFrame({ 0, 0, 390, HVInterfaceHelper::hv_interfaceHeight() - 49 - 6 });
    navigator->addChildViewController(list);
    navigator->view()->addSubview(list->view());
    list->didMoveToParentViewController(navigator.get());
    showChatTab(true);
    imRoundTrip();
    const size_t before = readReports();
    vendors::im::ConversationCellData conversation;
    conversation.conversationID = std::string("group_") + chatcellstest::kChatGroup;
    conversation.groupID = chatcellstest::kChatGroup;
    conversation.groupType = "Public";
    list->setConversation(conversation);
    ASSERT_TRUE(waitFor([&] { return readReports() == before + 1; }));
}

TEST_F(MessageListTest, NewMessagesAreReportedReadAtMostOnceASecondWhileTheChatShows)
{
    openList();
    // The list in sight was read as it got its conversation.
    ASSERT_TRUE(waitFor([&] { return readReports() == 1; }));
    showChatTab(true);
    ASSERT_TRUE(waitFor([&] { return readReports() == 2; })) << "showing the chat tab reports at once";

    for (int i = 0; i < 10; ++i)
        receiveIntoList("burst " + std::to_string(i));
    imRoundTrip();
    EXPECT_EQ(readReports(), 2u) << "the burst waits for the throttle";
    settle(std::chrono::milliseconds(990));
    imRoundTrip();
    EXPECT_EQ(readReports(), 2u);
    settle(std::chrono::milliseconds(20));
    ASSERT_TRUE(waitFor([&] { return readReports() == 3; }));

    struct HiddenCase {
        const char* name;
        std::function<void()> hide;
        std::function<void()> show;
    };
    auto& center = foundation::NotificationCenter::defaultCenter();
    const std::vector<HiddenCase> cases = {
        { "chat tab hidden", [&] { showChatTab(false); }, [&] { showChatTab(true); } },
        { "app in the background", [&] { center.post(host::kApplicationDidEnterBackgroundNotification); },
            [&] { center.post(host::kApplicationDidBecomeActiveNotification); } },
    };
    for (const HiddenCase& hidden : cases) {
        SCOPED_TRACE(hidden.name);
        const size_t before = readReports();
        hidden.hide();
        receiveIntoList(std::string("while ") + hidden.name);
        settle(std::chrono::milliseconds(2000));
        imRoundTrip();
        EXPECT_EQ(readReports(), before);
        hidden.show();
        ASSERT_TRUE(waitFor([&] { return readReports() == before + 1; })) << "returning reports at once";
    }
}

TEST_F(MessageListTest, SentTextCarriesTheBadgeDataAndThePushExtension)
{
    ASSERT_EQ(im->control("role",
                  nlohmann::json({ { "groupID", chatcellstest::kChatGroup }, { "userID", "me" }, { "role", 300 } })
                      .dump()),
        200u);
    user->vip_expiry_time = std::to_string(nowSeconds() + 86400);
    openList();
    ASSERT_TRUE(waitFor([&] { return list->selfGroupMemberFullInfo() && list->selfGroupMemberFullInfo()->role == 300; }));

    auto sent = sendText(" hi ");
    ASSERT_TRUE(waitFor([&] { return sent->status == vendors::im::MsgStatus_Succ; }));
    const nlohmann::json stored = storedMessages().back();
    EXPECT_EQ(stored.value("text", ""), " hi ") << "the text is sent as typed";
    EXPECT_EQ(nlohmann::json::parse(stored.value("cloudCustomData", "")),
        nlohmann::json({ { "ownerRole", 300 }, { "ownerIsVip", 1 } }));
    const nlohmann::json push = stored.value("offlinePushInfo", nlohmann::json());
    const nlohmann::json entity = nlohmann::json::parse(push.value("ext", "{}")).value("entity", nlohmann::json());
    EXPECT_EQ(entity.value("chatType", 0), 2);
    EXPECT_EQ(entity.value("sender", ""), chatcellstest::kChatGroup);
    EXPECT_EQ(entity.value("nickname", ""), "游戏群");
    EXPECT_EQ(entity.value("content", ""), " hi ");
    EXPECT_EQ(push.value("androidOPPOChannelID", ""), foundation::Settings::shared().stringForKey("im.pushChannelId"));
    EXPECT_EQ(sent->msgID, stored.value("msgID", ""));
}

// The player's own row shows the kit's default avatar, as the others' rows
// do, until the player's own picture loads.
TEST_F(MessageListTest, AnOwnRowShowsTheDefaultAvatarUntilItsOwnLoads)
{
    ImKitEntry::sharedInstance().config().defaultAvatarImage.emplace(2, 1, std::vector<uint8_t>(8, 255), 1.0);
    openList();
    auto sent = sendText("mine");
    ImKitEntry::sharedInstance().config().defaultAvatarImage.reset();
    ASSERT_TRUE(sent->avatarImage);
    EXPECT_EQ(sent->avatarImage->pixelWidth(), 2);
    EXPECT_EQ(sent->direction, vendors::im::MsgDirectionOutgoing);
}

TEST_F(MessageListTest, SendingIndicatorShowsOnlyAfterOneSecond)
{
    openList();
    // A send the service answers at once never shows the indicator.
    auto quick = sendText("quick");
    EXPECT_EQ(quick->status, vendors::im::MsgStatus_Sending);
    ASSERT_TRUE(waitFor([&] { return quick->status == vendors::im::MsgStatus_Succ; }));
    settle(std::chrono::milliseconds(1100));
    EXPECT_EQ(quick->status, vendors::im::MsgStatus_Succ);

    // One the service holds shows it once a second has passed.
    ASSERT_EQ(im->control("delay", R"({"op":"sendMessage","userId":"me","ms":600000})"), 200u);
    auto slow = sendText("slow");
    settle(std::chrono::milliseconds(990));
    EXPECT_EQ(slow->status, vendors::im::MsgStatus_Sending);
    settle(std::chrono::milliseconds(20));
    EXPECT_EQ(slow->status, vendors::im::MsgStatus_Sending_2);
}

TEST_F(MessageListTest, FailedSendShowsTheToastAndTheRetryAlertResendsAtTheEnd)
{
    openList();
    ASSERT_EQ(im->control("fail", R"({"op":"sendMessage","userId":"me","code":10017,"desc":"muted"})"), 200u);
    auto failed = sendText("muted text");
    ASSERT_TRUE(waitFor([&] { return failed->status == vendors::im::MsgStatus_Fail; }));
    // The kit's error toast shows over the open panel, not under it.
    std::vector<std::string> shown;
    for (const auto& view : panel->subviews()) {
        if (auto hud = std::dynamic_pointer_cast<ui::ProgressHUD>(view); hud && hud->isShowing())
            shown.push_back(hud->labelText());
    }
    EXPECT_NE(std::find(shown.begin(), shown.end(), "群已开启全员禁言"), shown.end()) << "the kit's error toast";
    EXPECT_EQ(failed->innerMessage->status, vendors::im::V2TIM_MSG_STATUS_SEND_FAIL);
    ASSERT_EQ(separatorCount(), 1u);

    receiveIntoList("after the failure");
    clock.advance(std::chrono::minutes(5) + std::chrono::seconds(1));
    user->rLevel = "新称号";
    user->rLevelBackground = "00FF00";

    list->onRetryMessage(*cellFor(failed));
    auto alert = std::dynamic_pointer_cast<ui::AlertController>(navigator->presentedViewController());
    ASSERT_NE(alert, nullptr) << "the panel navigator presents the confirmation";
    EXPECT_EQ(alert->title(), kitText("ConfirmResendMessage"));
    ASSERT_EQ(alert->actions().size(), 2u);
    EXPECT_EQ(alert->actions()[0].title, kitText("Re-send"));
    alert->tapAction(0);

    ASSERT_EQ(list->uiMsgs().back(), failed) << "the re-sent row moved to the end";
    const auto& rows = list->uiMsgs();
    EXPECT_EQ(separatorCount(), 2u) << "the old separator stays and a new one stands above the row";
    EXPECT_TRUE(dynamic_cast<SystemMessageCellData*>(rows[rows.size() - 2].get()));
    EXPECT_TRUE(dynamic_cast<SystemMessageCellData*>(rows.front().get()));
    ASSERT_TRUE(waitFor([&] { return failed->status == vendors::im::MsgStatus_Succ; }));
    // The re-send carries the title the sender has now.
    const nlohmann::json badges = nlohmann::json::parse(storedMessages().back().value("cloudCustomData", "{}"));
    EXPECT_EQ(badges.value("RLevel", nlohmann::json()), nlohmann::json({ { "name", "新称号" }, { "background", "00FF00" } }));
}

TEST_F(MessageListTest, MenuOffersItemsByKindSenderAgeAndStatus)
{
    openList();
    struct MenuRow {
        const char* name;
        bool text;
        bool self;
        int64_t age;
        vendors::im::V2TIMMessageStatus status;
        std::vector<std::string> keys;
    };
    using vendors::im::V2TIM_MSG_STATUS_SEND_FAIL;
    using vendors::im::V2TIM_MSG_STATUS_SEND_SUCC;
    using vendors::im::V2TIM_MSG_STATUS_SENDING;
    const std::vector<MenuRow> rows = {
        { "own text sent 119 s ago", true, true, 119, V2TIM_MSG_STATUS_SEND_SUCC, { "Copy", "Delete", "Revoke" } },
        { "own text sent 120 s ago", true, true, 120, V2TIM_MSG_STATUS_SEND_SUCC, { "Copy", "Delete" } },
        { "another member's text", true, false, 10, V2TIM_MSG_STATUS_SEND_SUCC, { "Copy", "Delete" } },
        { "own failed image", false, true, 10, V2TIM_MSG_STATUS_SEND_FAIL, { "Delete", "Resend" } },
        { "own image still sending", false, true, 0, V2TIM_MSG_STATUS_SENDING, { "Delete" } },
    };
    for (const MenuRow& row : rows) {
        SCOPED_TRACE(row.name);
        auto message = std::make_shared<V2TIMMessage>();
        message->isSelf = row.self;
        message->timestamp = nowSeconds() - row.age;
        message->status = row.status;
        std::shared_ptr<MessageCellData> data;
        if (row.text)
            data = std::make_shared<TextMessageCellData>(vendors::im::MsgDirectionIncoming);
        else
            data = std::make_shared<ImageMessageCellData>(vendors::im::MsgDirectionIncoming);
        data->innerMessage = message;
        list->onLongPressMessage(*cellFor(data));
        std::vector<std::string> expected;
        for (const std::string& key : row.keys)
            expected.push_back(kitText(key.c_str()));
        EXPECT_EQ(menuTitles(), expected);
        EXPECT_EQ(list->menuUIMsg(), data);
        EXPECT_FALSE(ui::MenuController::shared().isMenuVisible());
        settle(std::chrono::milliseconds(210));
        EXPECT_TRUE(ui::MenuController::shared().isMenuVisible()) << "shown 0.2 s after the press";
        ui::MenuController::shared().setMenuVisible(false, false);
    }

    // A time separator has no menu.
    const auto before = list->menuUIMsg();
    auto tip = std::make_shared<SystemMessageCellData>(vendors::im::MsgDirectionOutgoing);
    list->onLongPressMessage(*cellFor(tip));
    EXPECT_EQ(list->menuUIMsg(), before);
    settle(std::chrono::milliseconds(210));
    EXPECT_FALSE(ui::MenuController::shared().isMenuVisible());
}

TEST_F(MessageListTest, MenuCopyPutsTheTextOnThePasteboard)
{
    openList();
    receiveIntoList("copy me");
    // A host with a desktop hands the text on to its clipboard.
    std::vector<std::string> desktop;
    foundation::Pasteboard::general()->setSystemClipboard([&](const std::string& text) { desktop.push_back(text); });
    list->onLongPressMessage(*cellFor(list->uiMsgs().back()));
    list->onCopyMsg();
    foundation::Pasteboard::general()->setSystemClipboard({});
    EXPECT_EQ(foundation::Pasteboard::general()->string().value_or(""), "copy me");
    EXPECT_EQ(desktop, std::vector<std::string> { "copy me" });
}

TEST_F(MessageListTest, DeleteRemovesTheRowOfItsOwnMenuWhenTheReplyComesAfterANewLongPress)
{
    openList();
    receiveIntoList("first");
    receiveIntoList("second");
    const auto first = list->uiMsgs().at(1);
    const auto second = list->uiMsgs().at(2);
    list->onLongPressMessage(*cellFor(first));
    list->onDelete();
    list->onLongPressMessage(*cellFor(second));
    ASSERT_EQ(list->menuUIMsg(), second);
    ASSERT_TRUE(waitFor([&] { return list->uiMsgs().size() == 2; }));
    EXPECT_EQ(list->uiMsgs().back(), second);
    EXPECT_EQ(list->heightCache().size() <= list->uiMsgs().size(), true);
}

// Voice, video and file messages get rows of their own kind with their
// content: the voice's length, the video's snapshot and length, the file's
// name; a file's size once it is on the device.
TEST_F(MessageListTest, VoiceVideoAndFileRowsShowTheirContent)
{
    openList();
    V2TIMMessage voice;
    voice.msgID = "voice-2";
    voice.elemType = vendors::im::V2TIM_ELEM_TYPE_SOUND;
    voice.soundElem = vendors::im::V2TIMSoundElem { "", "uuid-v", "", 7 };
    deliverFromMember(voice);
    V2TIMMessage video;
    video.msgID = "video-2";
    video.elemType = vendors::im::V2TIM_ELEM_TYPE_VIDEO;
    video.videoElem = vendors::im::V2TIMVideoElem {};
    video.videoElem->duration = 65;
    deliverFromMember(video);
    deliverFileFromMember("file-2", "report.pdf", 1536);
    ASSERT_TRUE(waitFor([&] { return list->uiMsgs().size() >= 4; }));
    list->tableView()->layoutIfNeeded();

    const auto cellOf = [&](const std::string& msgID) -> std::shared_ptr<ui::TableViewCell> {
        for (size_t row = 0; row < list->uiMsgs().size(); ++row) {
            if (list->uiMsgs()[row]->msgID != msgID)
                continue;
            list->tableView()->scrollToRowAtIndexPath({ 0, row }, ui::TableViewScrollPosition::Middle, false);
            list->tableView()->layoutIfNeeded();
            return list->tableView()->cellForRowAtIndexPath({ 0, row });
        }
        return nullptr;
    };
    auto voiceCell = std::dynamic_pointer_cast<VoiceMessageCell>(cellOf("voice-2"));
    ASSERT_TRUE(voiceCell);
    EXPECT_EQ(voiceCell->durationLabel().text(), "7\"");
    auto videoCell = std::dynamic_pointer_cast<VideoMessageCell>(cellOf("video-2"));
    ASSERT_TRUE(videoCell);
    EXPECT_EQ(videoCell->durationLabel().text(), "1:05");
    EXPECT_TRUE(videoCell->progressLabel().isHidden()) << "a received video shows no upload";
    auto fileCell = std::dynamic_pointer_cast<FileMessageCell>(cellOf("file-2"));
    ASSERT_TRUE(fileCell);
    EXPECT_EQ(fileCell->fileNameLabel().text(), "report.pdf");
    EXPECT_EQ(fileCell->lengthLabel().text(), "1.5 KB");
    list->tableView()->scrollToRowAtIndexPath({ 0, list->uiMsgs().size() - 1 }, ui::TableViewScrollPosition::Bottom, false);
    panel->layoutIfNeeded();

    const std::pair<int64_t, const char*> lengths[] = { { 0, "0 B" }, { 1023, "1023 B" }, { 1024, "1.0 KB" },
        { 5 * 1024 * 1024 + 1, "5.0 MB" } };
    for (const auto& [bytes, text] : lengths)
        EXPECT_EQ(fileLengthText(bytes), text) << bytes;
    EXPECT_EQ(videoDurationText(750), "12:30");
}

// The number of different colours in the rectangle of the snapshot (points
// at scale 1), each channel counted in steps of 1/16.
size_t colourCount(const ui::Surface& shot, const ui::Rect& rect)
{
    std::set<int> colours;
    for (int y = static_cast<int>(rect.minY()); y < static_cast<int>(rect.maxY()); ++y) {
        for (int x = static_cast<int>(rect.minX()); x < static_cast<int>(rect.maxX()); ++x) {
            const ui::Color c = shot.pixelAt(x, y);
            colours.insert(static_cast<int>(c.red * 15) << 8 | static_cast<int>(c.green * 15) << 4
                | static_cast<int>(c.blue * 15));
        }
    }
    return colours.size();
}

// Voice, video, file, sticker and forwarded-history rows, and a text with a
// face's token, as a member sends them and the list draws them: each row's
// drawn content holds the colours of what it shows (a received video's
// snapshot is fetched from the service's address), not an empty row.
TEST_F(MessageListTest, EveryKindOfRowDrawsItsContent)
{
    chatcellstest::CountingPictures pictures;
    ASSERT_TRUE(pictures.ready());
    openList();
    const auto fromMember = [](nlohmann::json message) {
        message["sender"] = "member1";
        message["groupID"] = chatcellstest::kChatGroup;
        return message;
    };
    ASSERT_TRUE(receive(fromMember({ { "elemType", "sound" }, { "media", { { "uuid", "voice-1" }, { "duration", 7 } } } })));
    ASSERT_TRUE(receive(fromMember({ { "elemType", "video" },
        { "media",
            { { "uuid", "video-1" }, { "snapshotUUID", "snap-1" }, { "snapshotUrl", pictures.url("snap-1") },
                { "duration", 65 }, { "videoType", "mp4" } } } })));
    deliverFileFromMember("file-1", "攻略.pdf", 2048);
    ASSERT_TRUE(receive(fromMember({ { "elemType", "face" }, { "faceIndex", 0 }, { "data", "emoji_03" } })));
    ASSERT_TRUE(receive(fromMember({ { "elemType", "merger" },
        { "merger", { { "title", "群聊的聊天记录" }, { "abstractList", { "成员一: 集合", "群主: 好的" } } } } })));
    ASSERT_TRUE(receive(fromMember({ { "elemType", "text" }, { "text", "好[微笑]" } })));
    ASSERT_TRUE(waitFor([&] { return list->uiMsgs().size() >= 7; }));

    // A list tall enough for every row, scrolled to its end.
    list->view()->setFrame({ 0, 0, 390, 844 });
    list->tableView()->setFrame({ 0, 0, 390, 844 });
    list->tableView()->layoutIfNeeded();
    list->scrollToBottom(false);
    list->tableView()->layoutIfNeeded();
    const auto cellOf = [&](const auto& isKind) -> std::shared_ptr<MessageCell> {
        for (size_t row = 0; row < list->uiMsgs().size(); ++row) {
            if (isKind(list->uiMsgs()[row].get()))
                return std::dynamic_pointer_cast<MessageCell>(list->tableView()->cellForRowAtIndexPath({ 0, row }));
        }
        return nullptr;
    };
    const auto voice = std::dynamic_pointer_cast<VoiceMessageCell>(
        cellOf([](const MessageCellData* data) { return dynamic_cast<const VoiceMessageCellData*>(data); }));
    const auto video = std::dynamic_pointer_cast<VideoMessageCell>(
        cellOf([](const MessageCellData* data) { return dynamic_cast<const VideoMessageCellData*>(data); }));
    const auto fileCell = std::dynamic_pointer_cast<FileMessageCell>(
        cellOf([](const MessageCellData* data) { return dynamic_cast<const FileMessageCellData*>(data); }));
    const auto face = std::dynamic_pointer_cast<FaceMessageCell>(
        cellOf([](const MessageCellData* data) { return dynamic_cast<const FaceMessageCellData*>(data); }));
    const auto merged = std::dynamic_pointer_cast<MergeMessageCell>(
        cellOf([](const MessageCellData* data) { return dynamic_cast<const MergeMessageCellData*>(data); }));
    const auto text = std::dynamic_pointer_cast<TextMessageCell>(cellOf([](const MessageCellData* data) {
        auto* shown = dynamic_cast<const TextMessageCellData*>(data);
        return shown && shown->content == "好[微笑]";
    }));
    ASSERT_TRUE(voice && video && fileCell && face && merged && text);
    ASSERT_TRUE(waitFor([&] { return video->thumbView().image() != nullptr; })) << "the snapshot is fetched";
    EXPECT_EQ(pictures.requests(), 1);

    EXPECT_EQ(voice->durationLabel().text(), "7\"");
    EXPECT_EQ(video->durationLabel().text(), "1:05");
    EXPECT_EQ(fileCell->fileNameLabel().text(), "攻略.pdf");
    EXPECT_EQ(fileCell->lengthLabel().text(), "2.0 KB");
    ASSERT_TRUE(face->faceView().image()) << "the sticker is the kit's picture";
    EXPECT_EQ(merged->titleLabel().text(), "群聊的聊天记录");
    EXPECT_EQ(merged->abstractLabel().text(), "成员一: 集合\n群主: 好的");
    // The face in the text is a picture on the line, not its token.
    const auto& runs = text->content().attributedText().runs();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].text, "好");
    EXPECT_TRUE(runs[1].attachment && runs[1].attachment->image);

    // The rows' fade-in ends; the chat's own dark ground lies under them.
    settle(std::chrono::seconds(1));
    panel->setBackgroundColor(ui::Color::rgba(0.16, 0.16, 0.16));
    const ui::Surface shot = panel->snapshot(1);
    ASSERT_TRUE(shot.isValid());
    struct Drawn {
        const char* what;
        std::shared_ptr<MessageCell> cell;
        size_t atLeast;
    };
    // A plain bubble or card with one line of text antialiased holds a few
    // dozen shades; a picture holds more.
    for (const Drawn& drawn : { Drawn { "voice", voice, 4 }, Drawn { "video", video, 4 }, Drawn { "file", fileCell, 8 },
             Drawn { "sticker", face, 8 }, Drawn { "history", merged, 8 }, Drawn { "text", text, 8 } }) {
        SCOPED_TRACE(drawn.what);
        const ui::Rect content = drawn.cell->container().convertRect(drawn.cell->container().bounds(), nullptr);
        ASSERT_GT(content.width(), 0);
        EXPECT_GE(content.minY(), 0);
        EXPECT_LE(content.maxY(), 844);
        EXPECT_GE(colourCount(shot, content), drawn.atLeast);
    }
    // The face of the text bubble stands right of its character.
    const ui::Rect bubble = text->bubbleView().convertRect(text->bubbleView().bounds(), nullptr);
    const ui::Rect faceArea { bubble.maxX() - 30, bubble.minY() + 6, 22, bubble.height() - 12 };
    EXPECT_GE(colourCount(shot, faceArea), 6u) << "the face's picture";
    if (const char* keep = std::getenv("OSTREL_KEEP_SNAPSHOTS"); keep && *keep) {
        std::filesystem::create_directories(keep);
        EXPECT_TRUE(shot.writePNG(std::string(keep) + "/chat-rows.png"));
    }
}

TEST_F(MessageListTest, MultiSelectedResultWithBitZeroLeavesVoiceOut)
{
    openList();
    receiveIntoList("text row");
    V2TIMMessage voice;
    voice.msgID = "voice-1";
    voice.elemType = vendors::im::V2TIM_ELEM_TYPE_SOUND;
    voice.soundElem = vendors::im::V2TIMSoundElem { "", "uuid-1", "", 3 };
    deliverFromMember(voice);
    ASSERT_EQ(list->uiMsgs().size(), 3u);
    const auto text = list->uiMsgs().at(1);
    const auto sound = list->uiMsgs().at(2);

    EXPECT_TRUE(list->multiSelectedResult(0).empty()) << "outside multi-select mode";
    list->enableMultiSelectedMode(true);
    for (const auto& row : { text, sound })
        list->onSelectMessage(*cellFor(row));
    EXPECT_EQ(listDelegate->contentTaps, 0) << "taps only select in multi-select mode";
    EXPECT_EQ(list->multiSelectedResult(0), (std::vector<std::shared_ptr<MessageCellData>> { text, sound }));
    EXPECT_EQ(list->multiSelectedResult(MessageListController::kMultiSelectRelayable),
        std::vector<std::shared_ptr<MessageCellData>> { text });
    list->enableMultiSelectedMode(false);
    EXPECT_FALSE(text->selected);
    EXPECT_FALSE(sound->selected);
}

TEST_F(MessageListTest, ImageTapOpensTheViewerOnThePanelAndTellsTheDelegate)
{
    openList();
    V2TIMMessage image;
    image.msgID = "image-1";
    image.elemType = vendors::im::V2TIM_ELEM_TYPE_IMAGE;
    image.imageElem = vendors::im::V2TIMImageElem {};
    deliverFromMember(image);
    ASSERT_EQ(list->uiMsgs().size(), 2u);
    list->onSelectMessage(*cellFor(list->uiMsgs().back()));
    auto viewer = std::dynamic_pointer_cast<vendors::im::ImageViewController>(navigator->presentedViewController());
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->message().msgID, "image-1");
    EXPECT_EQ(listDelegate->contentTaps, 1);
}

TEST_F(MessageListTest, RevokedAndModifiedMessagesAreReplacedInPlace)
{
    openList();
    receiveIntoList("to revoke");
    receiveIntoList("to modify");
    const std::string revokedId = list->uiMsgs().at(1)->msgID;
    const std::string modifiedId = list->uiMsgs().at(2)->msgID;

    foundation::NotificationCenter::defaultCenter().post(ImKitNotification_TIMMessageRevokeListener,
        std::any(std::string("no-such-message")));
    foundation::NotificationCenter::defaultCenter().post(ImKitNotification_TIMMessageRevokeListener, std::any(revokedId));
    ASSERT_TRUE(waitFor([&] { return dynamic_cast<SystemMessageCellData*>(list->uiMsgs().at(1).get()) != nullptr; }));
    ASSERT_EQ(list->uiMsgs().size(), 3u);
    auto* tip = dynamic_cast<SystemMessageCellData*>(list->uiMsgs().at(1).get());
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->content, "\"群名片\"撤回了一条消息") << "named by the member's name card";

    ASSERT_EQ(im->control("modifyMessage", nlohmann::json({ { "msgID", modifiedId }, { "text", "modified" } }).dump()),
        200u);
    ASSERT_TRUE(waitFor([&] { return lastText() == "modified"; }));
    EXPECT_EQ(list->uiMsgs().size(), 3u);
    EXPECT_EQ(list->uiMsgs().back()->msgID, modifiedId);
}

TEST_F(MessageListTest, VoiceTapPlaysThatRecordingAndStopsTheOther)
{
    openList();
    std::vector<std::shared_ptr<MessageCellData>> voices;
    for (const char* name : { "first.m4a", "second.m4a" }) {
        SCOPED_TRACE(name);
        const std::string path = home / name;
        std::string error;
        auto recorder = media::AudioRecorder::create(path, media::AudioRecorderSettings {}, &error);
        ASSERT_TRUE(recorder) << error;
        ASSERT_TRUE(recorder->record());
        clock.advance(std::chrono::seconds(2));
        recorder->stop();
        auto voice = std::make_shared<VoiceMessageCellData>(vendors::im::MsgDirectionOutgoing);
        voice->path = path;
        voice->duration = 2;
        list->sendMessage(voice);
        ASSERT_TRUE(waitFor([&] { return voice->status == vendors::im::MsgStatus_Succ; }));
        ASSERT_TRUE(voice->innerMessage->soundElem);
        EXPECT_FALSE(voice->innerMessage->soundElem->uuid.empty()) << "the recording went up with the message";
        voices.push_back(voice);
    }
    for (const auto& voice : voices) {
        list->onSelectMessage(*cellFor(voice));
        EXPECT_EQ(list->playingVoice(), voice) << "the tapped recording plays, the other stops";
    }
    EXPECT_EQ(listDelegate->contentTaps, 2);
}

TEST_F(MessageListTest, NewMessageScrollsDownNearTheEndAndShowsThePillFarUp)
{
    for (int i = 0; i < 30; ++i) {
        clock.advance(std::chrono::seconds(1));
        ASSERT_TRUE(receiveText("earlier " + std::to_string(i)));
    }
    openList();
    ui::TableView& table = *list->tableView();
    const double bottom = table.contentSize().height - table.bounds().size.height;
    ASSERT_GT(bottom, 0);
    EXPECT_DOUBLE_EQ(table.contentOffset().y, bottom) << "the first page shows its end";

    table.setContentOffset({ 0, 0 });
    receiveIntoList("far up");
    EXPECT_EQ(table.contentOffset().y, 0) << "the position stays";
    EXPECT_EQ(listDelegate->farFromBottom, 1);

    table.setContentOffset({ 0, table.contentSize().height - table.bounds().size.height });
    receiveIntoList("near the end");
    settle(std::chrono::milliseconds(500));
    EXPECT_DOUBLE_EQ(table.contentOffset().y, table.contentSize().height - table.bounds().size.height);
    EXPECT_EQ(listDelegate->farFromBottom, 1);
    EXPECT_GT(listDelegate->shownBottom, 0) << "reaching the end hides the pill";
}

// While the IM link is down the list hears nothing; once the IM entry
// reports it connected again, the list reads the history back to its newest
// message from before the loss and adds what it lacks, once and in order,
// over more than one page, leaving out what it heard live meanwhile. A link
// reported connected without a loss, or a second catch-up, adds nothing.
TEST_F(MessageListTest, MessagesSentWhileTheLinkWasDownAreAddedOnceInOrderWhenItReturns)
{
    clock.advance(std::chrono::seconds(1));
    ASSERT_TRUE(receiveText("before"));
    openList();
    ASSERT_EQ(lastText(), "before");
    const auto postLinkState = [](int32_t state) {
        foundation::NotificationCenter::defaultCenter().post(ImKitNotification_TIMConnListener, std::any(state));
    };
    postLinkState(1);
    auto& manager = vendors::im::V2TIMManager::sharedInstance();
    manager.removeAdvancedMsgListener(&ImKitEntry::sharedInstance());
    std::vector<std::string> expected { "before" };
    for (int i = 0; i < 23; ++i) {
        clock.advance(std::chrono::seconds(1));
        expected.push_back("missed " + std::to_string(i));
        ASSERT_TRUE(receiveText(expected.back()));
    }
    manager.addAdvancedMsgListener(&ImKitEntry::sharedInstance());
    clock.advance(std::chrono::seconds(1));
    receiveIntoList("heard live");
    expected.push_back("heard live");
    settle(std::chrono::milliseconds(500));

    const auto texts = [&] {
        std::vector<std::string> found;
        for (const auto& row : list->uiMsgs()) {
            if (const auto* text = dynamic_cast<const TextMessageCellData*>(row.get()))
                found.push_back(text->content);
        }
        return found;
    };
    postLinkState(0);
    ASSERT_TRUE(waitFor([&] { return texts().size() >= expected.size(); })) << nlohmann::json(texts()).dump();
    settle(std::chrono::milliseconds(500));
    EXPECT_EQ(texts(), expected);
    ui::TableView& table = *list->tableView();
    EXPECT_DOUBLE_EQ(table.contentOffset().y, table.contentSize().height - table.bounds().size.height)
        << "the newest message stays in view";

    postLinkState(0);
    list->loadMissedMessages();
    settle(std::chrono::milliseconds(500));
    EXPECT_EQ(texts(), expected);
}

// The IM service holds the player's link down, as a failing network would,
// and lets it back.
class MessageListLinkTest : public MessageListTest {
protected:
    void holdLink(bool held)
    {
        const size_t refusedBefore = refusedLogins();
        ASSERT_EQ(im->control("offline", nlohmann::json { { "userId", "me" }, { "offline", held } }.dump()), 200u);
        if (held) {
            ASSERT_TRUE(waitFor([&] { return refusedLogins() > refusedBefore; })) << "the client is trying";
        }
    }
    size_t refusedLogins() const
    {
        size_t refused = 0;
        for (const nlohmann::json& attempt : im->service().loginAttempts())
            refused += attempt.value("userId", "") == "me" && attempt.value("code", 0) == 6002 ? 1 : 0;
        return refused;
    }
    // A member's message while "me" cannot hear it.
    void postUnheard(const std::string& text)
    {
        clock.advance(std::chrono::seconds(1));
        ASSERT_EQ(im->control("message",
                      nlohmann::json { { "sender", "member1" }, { "groupID", chatcellstest::kChatGroup },
                          { "elemType", "text" }, { "text", text } }
                          .dump()),
            200u);
    }
    // Runs the main loop until the list holds that many texts, the manual
    // clock going on in steps (the client's retries wait up to 16 s of it)
    // with a moment of real time in each for the replies on the wire.
    bool settleUntilTexts(size_t count)
    {
        return settleUntil([&] { return texts().size() >= count; });
    }
    bool settleUntil(const std::function<bool()>& done)
    {
        for (int step = 0; step < 600 && !done(); ++step) {
            settle(std::chrono::milliseconds(100));
            foundation::RunLoop::main().runUntil(done, std::chrono::milliseconds(30));
        }
        return done();
    }
    std::vector<std::string> texts() const
    {
        std::vector<std::string> found;
        for (const auto& row : list->uiMsgs()) {
            if (const auto* text = dynamic_cast<const TextMessageCellData*>(row.get()))
                found.push_back(text->content);
        }
        return found;
    }
    std::vector<std::string> panelToasts() const
    {
        std::vector<std::string> shown;
        for (const auto& view : panel->subviews()) {
            if (auto hud = std::dynamic_pointer_cast<ui::ProgressHUD>(view); hud && hud->isShowing())
                shown.push_back(hud->labelText());
        }
        return shown;
    }
    // The service's calls of "me" of that operation that succeeded, by
    // their place among all its calls.
    std::vector<size_t> successfulCalls(const std::string& op)
    {
        std::vector<size_t> found;
        const nlohmann::json calls = im->state()["calls"];
        for (size_t i = 0; i < calls.size(); ++i) {
            if (calls[i].value("userId", "") == "me" && calls[i].value("op", "") == op && calls[i].value("code", -1) == 0)
                found.push_back(i);
        }
        return found;
    }
};

// A chat opened while the link is held down says it is reconnecting (not
// that the player is logged out), shows no turning indicator and reports
// nothing read. Once the link is back it loads its first page: every
// message from before and during the hold, then the one after it, once
// each and in order; the conversation is marked read only after the rows
// came in.
TEST_F(MessageListLinkTest, AChatOpenedWhileTheLinkIsDownLoadsItsHistoryWhenItReturns)
{
    std::vector<std::string> expected;
    for (int i = 0; i < 5; ++i) {
        clock.advance(std::chrono::seconds(1));
        expected.push_back("before " + std::to_string(i));
        ASSERT_TRUE(receiveText(expected.back()));
    }
    holdLink(true);
    for (int i = 0; i < 3; ++i) {
        expected.push_back("away " + std::to_string(i));
        postUnheard(expected.back());
    }
    showChatTab(true);
    openList();
    EXPECT_TRUE(list->uiMsgs().empty());
    const std::vector<std::string> toasts = panelToasts();
    EXPECT_NE(std::find(toasts.begin(), toasts.end(), "网络连接中断，正在重新连接"), toasts.end())
        << nlohmann::json(toasts).dump();
    EXPECT_EQ(std::find(toasts.begin(), toasts.end(), "尚未登录，请先登录"), toasts.end());
    list->tableView()->setContentOffset({ 0, 0 });
    EXPECT_FALSE(list->indicatorView()->isAnimating()) << "nothing is on its way";
    EXPECT_FALSE(list->noMoreMsg());

    holdLink(false);
    ASSERT_TRUE(settleUntilTexts(expected.size())) << nlohmann::json(texts()).dump();
    clock.advance(std::chrono::seconds(1));
    expected.push_back("after");
    receiveIntoList("after");
    settle(std::chrono::milliseconds(1500));
    EXPECT_EQ(texts(), expected);
    EXPECT_FALSE(list->indicatorView()->isAnimating());
    EXPECT_TRUE(list->noMoreMsg()) << "the whole history is listed";

    imRoundTrip();
    const std::vector<size_t> pages = successfulCalls("getHistory");
    const std::vector<size_t> reads = successfulCalls("markAsRead");
    ASSERT_FALSE(pages.empty());
    ASSERT_FALSE(reads.empty()) << "the chat on screen is read once its rows are in";
    EXPECT_GT(reads.front(), pages.front()) << "nothing was reported read before it showed";
}

// An empty chat (its empty first page ended the history) misses more than a
// page while the link is down: once it is back, the list reads back to the
// history's start and shows every message in order. A message the player
// sends while the link comes back waits for it and is then delivered.
TEST_F(MessageListLinkTest, AnEmptyChatThatMissedMoreThanAPageShowsAllOfItWhenTheLinkReturns)
{
    openList();
    ASSERT_TRUE(list->noMoreMsg());
    holdLink(true);
    std::vector<std::string> expected;
    for (int i = 0; i < 30; ++i) {
        expected.push_back("missed " + std::to_string(i));
        postUnheard(expected.back());
    }
    clock.advance(std::chrono::seconds(1));
    auto own = sendText("written while away");
    settle(std::chrono::milliseconds(3000));
    EXPECT_NE(own->status, vendors::im::MsgStatus_Fail) << "the message waits for the link";

    holdLink(false);
    expected.push_back("written while away");
    ASSERT_TRUE(settleUntilTexts(expected.size())) << nlohmann::json(texts()).dump();
    ASSERT_TRUE(waitFor([&] { return own->status == vendors::im::MsgStatus_Succ; }));
    settle(std::chrono::milliseconds(500));
    EXPECT_EQ(texts(), expected);
    const nlohmann::json stored = storedMessages();
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(stored.back().value("text", ""), "written while away");
    EXPECT_EQ(stored.back().value("sender", ""), "me");
}

TEST_F(MessageListTest, OneToOneChatSendsWithoutGroupBadgesAndShowsThePeersReadReceipt)
{
    list = std::make_shared<MessageListController>();
    list->view()->setFrame({ 0, 0, 390, HVInterfaceHelper::hv_interfaceHeight() - 49 - 6 });
    navigator->addChildViewController(list);
    navigator->view()->addSubview(list->view());
    vendors::im::ConversationCellData conversation;
    conversation.conversationID = "c2c_member1";
    conversation.userID = "member1";
    conversation.title = "成员一";
    list->setConversation(conversation);
    ASSERT_TRUE(waitFor([&] { return !list->isLoadingMsg(); }));

    auto sent = sendText("hello");
    ASSERT_TRUE(waitFor([&] { return sent->status == vendors::im::MsgStatus_Succ; }));
    const nlohmann::json stored = storedMessages().back();
    EXPECT_EQ(nlohmann::json::parse(stored.value("cloudCustomData", "")), nlohmann::json({ { "ownerIsVip", 0 } }));
    const nlohmann::json entity = nlohmann::json::parse(stored["offlinePushInfo"].value("ext", "{}"))["entity"];
    EXPECT_EQ(entity.value("chatType", 0), 1);
    EXPECT_EQ(entity.value("sender", ""), "me");

    // The peer reads the chat on a client of their own.
    vendors::im::V2TIMManager peer;
    ASSERT_TRUE(peer.initSDK(HVConfigure::TIMAppId(), {}));
    bool loggedIn = false;
    peer.login("member1", standin::ImService::signatureFor(chatcellstest::kChatSecret, "member1"),
        [&] { loggedIn = true; }, [](int, const std::string&) {});
    ASSERT_TRUE(waitFor([&] { return loggedIn; }));
    peer.markC2CMessageAsRead("me", nullptr, [](int, const std::string&) {});
    const size_t row = list->uiMsgs().size() - 1;
    ASSERT_TRUE(waitFor([&] {
        auto cell = std::dynamic_pointer_cast<MessageCell>(list->tableView()->cellForRowAtIndexPath({ 0, row }));
        return cell && cell->readReceiptLabel().text() == kitText("messageRead");
    }));

    // The peer's answer joins the chat, as coming from the peer.
    peer.sendMessage(peer.createTextMessage("hi back"), "me", "", nullptr, [](int, const std::string&) {});
    ASSERT_TRUE(waitFor([&] { return list->uiMsgs().size() > row + 1; }));
    const auto& answer = list->uiMsgs().back();
    ASSERT_TRUE(answer->innerMessage);
    EXPECT_EQ(answer->innerMessage->sender, "member1");
    EXPECT_FALSE(answer->innerMessage->isSelf);
}

namespace {

// The link tests' service with a name for "me", as the player's own rows
// show it.
class MessageListKeptTest : public MessageListLinkTest {
protected:
    static constexpr const char* kOwnName = "我自己";

    nlohmann::json scenario() const override
    {
        nlohmann::json im = imScenario();
        im["profiles"]["me"] = { { "nickName", kOwnName } };
        return im;
    }
    void SetUp() override
    {
        MessageListLinkTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(waitFor([] {
            return vendors::im::V2TIMManager::sharedInstance().createTextMessage("x").nickName == kOwnName;
        }));
    }
    // Closes the chat and opens it again, as a player coming back to it.
    void reopenList()
    {
        list->removeFromParentViewController();
        list->view()->removeFromSuperview();
        list.reset();
        openList();
    }
    template<class Data>
    std::vector<std::shared_ptr<Data>> rowsOf() const
    {
        std::vector<std::shared_ptr<Data>> found;
        for (const auto& row : list->uiMsgs()) {
            if (auto data = std::dynamic_pointer_cast<Data>(row))
                found.push_back(data);
        }
        return found;
    }
    // The list's own cell of the row, scrolled into view.
    std::shared_ptr<ui::TableViewCell> tableCellOf(const std::shared_ptr<MessageCellData>& data)
    {
        const auto& rows = list->uiMsgs();
        const auto found = std::find(rows.begin(), rows.end(), data);
        if (found == rows.end())
            return nullptr;
        const size_t row = static_cast<size_t>(found - rows.begin());
        list->tableView()->scrollToRowAtIndexPath({ 0, row }, ui::TableViewScrollPosition::Middle, false);
        list->tableView()->layoutIfNeeded();
        return list->tableView()->cellForRowAtIndexPath({ 0, row });
    }
    // Confirms the re-send that the row's failed mark asks for.
    void resendFromMark(const std::shared_ptr<MessageCellData>& row)
    {
        list->onRetryMessage(*cellFor(row));
        auto alert = std::dynamic_pointer_cast<ui::AlertController>(navigator->presentedViewController());
        ASSERT_NE(alert, nullptr);
        alert->tapAction(0);
        navigator->dismissViewController(false);
    }
    size_t storedOfKind(const std::string& kind)
    {
        const nlohmann::json stored = storedMessages();
        return static_cast<size_t>(std::count_if(stored.begin(), stored.end(),
            [&](const nlohmann::json& message) { return message.value("elemType", "") == kind; }));
    }
};

} // namespace

// A voice clip and a photo sent while the link is held down are still
// waiting when the player signs out. Logged in again, the chat shows them
// failed as they were sent: the clip with its duration, the photo at its
// size, both under the player's name. Each re-send uploads and sends it
// once, with no error toast, and the chat opened again shows each once,
// sent.
TEST_F(MessageListKeptTest, AVoiceClipAndAPhotoLeftWaitingAtASignOutComeBackWholeAndAreSentOnce)
{
    const std::string folder = home / "Documents/com_tencent_imsdk_data/";
    std::filesystem::create_directories(folder + "voice");
    const std::string clipPath = folder + "voice/voice_me_1.m4a";
    std::ofstream(clipPath, std::ios::binary) << std::string(20 * 1024, 'v');
    const std::string photoPath = folder + "image/image_1";
    const auto picture = ui::Image::imageWithColor(ui::Color(0.9, 0.4, 0.1, 1), { 300, 200 });
    const std::vector<uint8_t> jpeg = ui::imageJPEGRepresentation(*picture, 0.75);
    std::ofstream(photoPath, std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()),
        static_cast<std::streamsize>(jpeg.size()));

    openList();
    holdLink(true);
    auto clip = std::make_shared<VoiceMessageCellData>(vendors::im::MsgDirectionOutgoing);
    clip->path = clipPath;
    clip->duration = 3;
    list->sendMessage(clip);
    auto photo = std::make_shared<ImageMessageCellData>(vendors::im::MsgDirectionOutgoing);
    photo->path = photoPath;
    list->sendMessage(photo);
    const ui::Size photoSize = photo->contentSize();
    ASSERT_GT(photoSize.height, 0);
    bool signedOut = false;
    ImKitEntry::sharedInstance().logout([&] { signedOut = true; }, [&](int, const std::string&) { signedOut = true; });
    ASSERT_TRUE(waitFor([&] { return signedOut; }));
    holdLink(false);
    ASSERT_TRUE(imkittest::loginKitUser("me", chatcellstest::kChatSecret));
    settle(std::chrono::seconds(3));

    reopenList();
    auto clips = rowsOf<VoiceMessageCellData>();
    auto photos = rowsOf<ImageMessageCellData>();
    ASSERT_EQ(clips.size(), 1u);
    ASSERT_EQ(photos.size(), 1u);
    for (const std::shared_ptr<MessageCellData>& row : { std::shared_ptr<MessageCellData>(clips[0]),
             std::shared_ptr<MessageCellData>(photos[0]) }) {
        EXPECT_EQ(row->status, vendors::im::MsgStatus_Fail);
        EXPECT_EQ(row->name, kOwnName);
    }
    EXPECT_EQ(clips[0]->duration, 3);
    EXPECT_EQ(clips[0]->path, clipPath);
    auto clipCell = std::dynamic_pointer_cast<VoiceMessageCell>(tableCellOf(clips[0]));
    ASSERT_TRUE(clipCell);
    EXPECT_EQ(clipCell->durationLabel().text(), "3\"");
    EXPECT_EQ(photos[0]->path, photoPath);
    EXPECT_EQ(photos[0]->contentSize(), photoSize) << "the photo's row as it was sent";

    resendFromMark(clips[0]);
    resendFromMark(photos[0]);
    ASSERT_TRUE(waitFor([&] {
        return clips[0]->status == vendors::im::MsgStatus_Succ && photos[0]->status == vendors::im::MsgStatus_Succ;
    }));
    EXPECT_EQ(clips[0]->name, kOwnName);
    EXPECT_EQ(photos[0]->name, kOwnName);
    EXPECT_TRUE(panelToasts().empty()) << nlohmann::json(panelToasts()).dump();
    EXPECT_EQ(storedOfKind("sound"), 1u);
    EXPECT_EQ(storedOfKind("image"), 1u);

    reopenList();
    clips = rowsOf<VoiceMessageCellData>();
    photos = rowsOf<ImageMessageCellData>();
    ASSERT_EQ(clips.size(), 1u);
    ASSERT_EQ(photos.size(), 1u);
    EXPECT_EQ(clips[0]->status, vendors::im::MsgStatus_Succ);
    EXPECT_EQ(photos[0]->status, vendors::im::MsgStatus_Succ);
    EXPECT_EQ(clips[0]->duration, 3);
}

// The service refuses the kept signature while a text waits for the link;
// the chat stays open, its row failed, and the player logs in again. The
// row's re-send takes the device's kept copy out with it, so the chat
// opened again shows the text once.
TEST_F(MessageListKeptTest, AKeptCopyReSentFromTheChatThatStayedOpenShowsOnce)
{
    openList();
    holdLink(true);
    auto row = sendText("留在打开的聊天里");
    ASSERT_EQ(im->control("failLogin", R"({"userId":"me","code":70001})"), 200u);
    holdLink(false);
    ASSERT_TRUE(settleUntil([&] { return row->status == vendors::im::MsgStatus_Fail; }));
    ASSERT_TRUE(imkittest::loginKitUser("me", chatcellstest::kChatSecret));

    resendFromMark(row);
    ASSERT_TRUE(waitFor([&] { return row->status == vendors::im::MsgStatus_Succ; }));
    reopenList();
    const std::vector<std::string> shown = texts();
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "留在打开的聊天里"), 1) << nlohmann::json(shown).dump();
}

// The player deletes its own messages while they are sending. A photo still
// uploading to a slow service and a text waiting for the link go with their
// rows, with no toast, and never reach the group, the text not even once the
// link is back. A text whose request is on the wire keeps its row, turning,
// and the player is told why; once answered it shows sent.
TEST_F(MessageListLinkTest, AMessageDeletedWhileSendingGoesWithItsRowOnlyWhileItHasNotLeft)
{
    const std::string photoPath = home / "photo.jpg";
    const auto picture = ui::Image::imageWithColor(ui::Color(0.2, 0.6, 0.3, 1), { 300, 200 });
    const std::vector<uint8_t> jpeg = ui::imageJPEGRepresentation(*picture, 0.75);
    std::ofstream(photoPath, std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()),
        static_cast<std::streamsize>(jpeg.size()));
    const auto listed = [&](const std::shared_ptr<MessageCellData>& row) {
        return std::find(list->uiMsgs().begin(), list->uiMsgs().end(), row) != list->uiMsgs().end();
    };
    const auto deleteFromMenu = [&](const std::shared_ptr<MessageCellData>& row) {
        list->onLongPressMessage(*cellFor(row));
        list->onDelete();
    };
    const auto storedTexts = [&] {
        std::vector<std::string> found;
        for (const nlohmann::json& message : storedMessages()) {
            if (message.value("sender", "") == "me")
                found.push_back(message.value("elemType", "") + ":" + message.value("text", ""));
        }
        return found;
    };
    openList();
    ASSERT_EQ(im->control("delay", R"({"op":"upload","userId":"me","ms":600000})"), 200u);
    ASSERT_EQ(im->control("delay", R"({"op":"sendMessage","userId":"me","ms":600000})"), 200u);
    auto photo = std::make_shared<ImageMessageCellData>(vendors::im::MsgDirectionOutgoing);
    photo->path = photoPath;
    list->sendMessage(photo);
    auto onItsWay = sendText("已在路上");
    settle(std::chrono::milliseconds(1100));
    ASSERT_EQ(photo->status, vendors::im::MsgStatus_Sending_2);

    deleteFromMenu(photo);
    ASSERT_TRUE(waitFor([&] { return !listed(photo); }));
    EXPECT_TRUE(panelToasts().empty()) << nlohmann::json(panelToasts()).dump();
    deleteFromMenu(onItsWay);
    ASSERT_TRUE(waitFor([&] { return !panelToasts().empty(); }));
    EXPECT_EQ(panelToasts(), std::vector<std::string> { "消息正在发送，发送完成后才能删除" });
    EXPECT_TRUE(listed(onItsWay));
    EXPECT_EQ(onItsWay->status, vendors::im::MsgStatus_Sending_2);
    ASSERT_TRUE(waitFor([&] { return im->state()["delayed"].size() == 2; })) << "both calls reached the service";
    ASSERT_EQ(im->control("release", R"({"op":"sendMessage","userId":"me"})"), 200u);
    ASSERT_TRUE(waitFor([&] { return onItsWay->status == vendors::im::MsgStatus_Succ; }));
    ASSERT_EQ(im->control("release", R"({"op":"upload","userId":"me"})"), 200u);
    imRoundTrip();

    holdLink(true);
    auto waiting = sendText("等网的");
    deleteFromMenu(waiting);
    ASSERT_TRUE(waitFor([&] { return !listed(waiting); }));
    holdLink(false);
    // Sent after it, a text that goes once the link is back: the deleted
    // one would have gone first.
    auto after = sendText("回来以后");
    ASSERT_TRUE(settleUntil([&] { return after->status == vendors::im::MsgStatus_Succ; }));
    EXPECT_EQ(storedTexts(), (std::vector<std::string> { "text:已在路上", "text:回来以后" }));
    EXPECT_TRUE(listed(onItsWay));
    EXPECT_FALSE(listed(photo));
    EXPECT_FALSE(listed(waiting));
}
