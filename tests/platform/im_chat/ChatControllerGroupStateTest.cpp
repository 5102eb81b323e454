/*
 * Drives an open chat screen through the state of its group: the all-mute cover over the input
 * bar, the tip that counts join requests, and the notice sent through the platform API. SetUp
 * builds the window, navigator and page, and openChat then puts a chat into them. Changes go
 * through the IM service or straight to ImKitEntry, and the tests read the result from the chat's
 * views. Answers arrive over loopback, so expected changes are polled with waitFor, while checks
 * that nothing changed first let a short time pass with settle.
 */
#include "ChatCellsTestSupport.h"

#include "platform/im_chat/ChatController.h"
#include "platform/im_chat/ChatInputBar.h"
#include "platform/im_chat/HVResetApiHelper.h"
#include "platform/im_chat/HVResetApiMsg.h"
#include "platform/im_chat/MessageListController.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVGlobal.h"
#include "platform/core/HVPageRoute.h"
#include "platform/core/HVUserInfo.h"

#include "vendors/im/kit/GroupPendencyViewModel.h"

#include "os/ui/Application.h"
#include "os/ui/Button.h"
#include "os/ui/Label.h"
#include "os/ui/ViewController.h"
#include "os/ui/Window.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

// The chat screen of the game group in the panel, as its page holds it, for
// the group state: "me" may be made an administrator so that join requests
// reach it.
class ChatControllerGroupStateTest : public chatcellstest::ChatCellsTest {
protected:
    void SetUp() override
    {
        // An ASSERT that fails in the base SetUp returns only from that function, so the fatal
        // failure has to be looked up before the rest builds on a login that did not happen.
        ChatCellsTest::SetUp();
        if (HasFatalFailure())
            return;
        // The throttle is reset through the class, not through a chat object, so it would carry
        // over from an earlier test. It is reset here and again in TearDown.
        MessageListController::resetReadReportThrottleForTesting();
        auto user = std::make_shared<HVUserInfo>();
        user->userId = "me";
        HVGlobal::global().setUserInfo(user);
        panel->setWindowLevel(HVConfigure::interfaceWindowLevel());
        panel->setRootViewController(navigator);
        panel->setHidden(false);
        navigator->view()->setFrame(panel->bounds());
        page->setFrame({ 0, 0, 390, 700 });
        navigator->view()->addSubview(page);
    }
    void TearDown() override
    {
        // A test that opens no chat, such as the one for the reset API helper, leaves this null.
        // Otherwise the chat gets its leaving notice while it still has a parent and a view, and
        // is released before the window loses its root.
        if (chat) {
            chat->willMoveToParentViewController(nullptr);
            chat->view()->removeFromSuperview();
            chat->removeFromParentViewController();
            chat.reset();
        }
        HVPageRoute::reset();
        panel->setHidden(true);
        panel->setRootViewController(nullptr);
        HVGlobal::resetForTesting();
        MessageListController::resetReadReportThrottleForTesting();
        // The base comes last because it ends the IM session and takes the manual clock away, and
        // closing the chat above still happens with both in place.
        ChatCellsTest::TearDown();
    }

    void openChat(const vendors::im::ConversationCellData& conversation)
    {
        // The conversation is set before the view is first asked for, and the move notice comes
        // only once the view lies in the page with its size. The wait at the end lets the first
        // history load finish, so that rows arriving later come from the test itself.
        chat = std::make_shared<ChatController>();
        chat->setConversationData(conversation);
        navigator->addChildViewController(chat);
        page->insertSubview(chat->view(), 0);
        chat->view()->setFrame(page->bounds());
        chat->didMoveToParentViewController(navigator.get());
        ASSERT_TRUE(waitFor([&] { return !chat->messageController()->isLoadingMsg(); }));
    }
    static vendors::im::ConversationCellData groupConversation()
    {
        vendors::im::ConversationCellData conversation;
        conversation.conversationID = std::string("group_") + chatcellstest::kChatGroup;
        conversation.groupID = chatcellstest::kChatGroup;
        conversation.groupType = "Public";
        return conversation;
    }
    void makeMeAdministrator()
    {
        // Role 300 is the one the scenario gives "admin1", and the owner is named as the acting
        // user. The tests call this before openChat, so the chat opens with the new role already
        // set on the service.
        ASSERT_EQ(im->control("role",
                      nlohmann::json({ { "groupID", chatcellstest::kChatGroup }, { "opUser", "owner" },
                          { "userID", "me" }, { "role", 300 } })
                          .dump()),
            200u);
    }
    bool coverShown() const
    {
        // The cast is unchecked, so it relies on the chat's input bar being a ChatInputBar. A chat
        // must be open, since the pointer is used without a null test.
        auto bar = std::static_pointer_cast<ChatInputBar>(chat->inputController()->inputBar());
        return !bar->allMuteButton()->isHidden();
    }
    // Pushes REST custom data to the group's members as the platform server
    // does, and waits until the cover shows as expected.
    bool pushUntilCover(const std::string& data, bool shown)
    {
        if (im->control("groupCustomData",
                nlohmann::json({ { "groupID", chatcellstest::kChatGroup }, { "data", data } }).dump())
            != 200)
            return false;
        // The wait ends as soon as the cover matches, so a push that asks for the state already
        // shown would pass without having done anything. Callers have to alternate the expected
        // state.
        return waitFor([&] { return coverShown() == shown; });
    }

    std::shared_ptr<ui::Window> panel = std::make_shared<ui::Window>(ui::Rect(0, 0, 390, 844));
    std::shared_ptr<ui::ViewController> navigator = std::make_shared<ui::ViewController>();
    std::shared_ptr<ui::View> page = std::make_shared<ui::View>();
    std::shared_ptr<ChatController> chat;
};

TEST_F(ChatControllerGroupStateTest, ResetApiHelperSendsTheTipToEveryMemberWithAnEmptyTarget)
{
    HVResetApiMsg tip;
    tip.resetApiType = "groupTips";
    tip.data = { { "sender", "me" }, { "role", 400 }, { "allmute", true } };
    bool answered = false;
    HVResetApiHelper::resetApiSendGroupSystemTipsWithGroupId(chatcellstest::kChatGroup, tip,
        [&](bool, int, const std::string&, const nlohmann::json&, const nlohmann::json&) { answered = true; });
    ASSERT_TRUE(waitFor([&] { return answered; }));
    const auto sent = requestsTo("v1/ChatTools/sendSystemNotice");
    ASSERT_EQ(sent.size(), 1u);
    const auto& parameters = sent[0]["parameters"];
    EXPECT_EQ(parameters["groupId"], chatcellstest::kChatGroup);
    EXPECT_EQ(parameters["toUser"], "");
    // The content travels as a string holding JSON, not as a nested object, so it is parsed again
    // before it is compared. The comparison covers the whole object, so an additional key would
    // fail it too.
    ASSERT_TRUE(parameters["content"].is_string());
    EXPECT_EQ(nlohmann::json::parse(parameters["content"].get<std::string>()),
        nlohmann::json({ { "resetApiType", "groupTips" }, { "data", tip.data } }));
}

TEST_F(ChatControllerGroupStateTest, GroupRestPushesSwitchTheAllMuteCoverByInnerAllmute)
{
    // The cover starts hidden, which makes the first row's true a real change.
    openChat(groupConversation());
    ASSERT_FALSE(coverShown());
    // The rows pin down how the flag is read. It counts only inside "data": the fourth row has
    // allmute 1 at the top level and still turns the cover off. True, 1, "true" and "1" turn it
    // on; 0, "no" and text that is not JSON turn it off. The resetApiType plays no part, as
    // "other" and a missing type both work.
    struct Row {
        const char* data;
        bool shown;
    };
    // Each row flips the cover, so each one is seen to act.
    const Row rows[] = {
        { R"({"resetApiType":"groupTips","data":{"allmute":true}})", true },
        { R"({"resetApiType":"groupTips","data":{"allmute":0}})", false },
        { R"({"resetApiType":"groupTips","data":{"allmute":"true","role":400}})", true },
        { R"({"allmute":1})", false },
        { R"({"resetApiType":"other","data":{"allmute":"1","role":300}})", true },
        { R"({"resetApiType":"groupTips","data":{"allmute":"no"}})", false },
        { R"({"data":{"allmute":1}})", true },
        { "not json", false },
    };
    for (const Row& row : rows)
        EXPECT_TRUE(pushUntilCover(row.data, row.shown)) << row.data;

    // Another group's push leaves the open group's cover as it was.
    ImKitEntry::sharedInstance().onReceiveRESTCustomData("@GAME#123_2", R"({"data":{"allmute":true}})");
    // There is no event to wait for when nothing should happen, so the main loop runs for 100 ms
    // to give a wrong change the time to show up.
    settle(std::chrono::milliseconds(100));
    EXPECT_FALSE(coverShown());
}

TEST_F(ChatControllerGroupStateTest, OneToOneChatHasNoTipAndIgnoresGroupPushes)
{
    vendors::im::ConversationCellData conversation;
    conversation.conversationID = "c2c_member1";
    conversation.userID = "member1";
    openChat(conversation);
    // The join-request tip belongs to group chats, so here the view is not created at all instead
    // of being merely hidden.
    EXPECT_EQ(chat->tipsView(), nullptr);
    ImKitEntry::sharedInstance().onReceiveRESTCustomData(chatcellstest::kChatGroup, R"({"data":{"allmute":true}})");
    settle(std::chrono::milliseconds(100));
    EXPECT_FALSE(coverShown());
}

TEST_F(ChatControllerGroupStateTest, GroupMutedAtOpeningShowsTheCover)
{
    makeMeAdministrator();
    vendors::im::V2TIMGroupInfo info;
    info.groupID = chatcellstest::kChatGroup;
    info.allMuted = true;
    // Empty means that no answer has come yet, 0 stands for success and another value is the
    // service's failure code. The wait can thus end on a failure, and the assertion after it then
    // shows the code.
    std::optional<int> code;
    vendors::im::V2TIMManager::sharedInstance().setGroupInfo(info, [&] { code = 0; },
        [&](int failure, const std::string&) { code = failure; });
    ASSERT_TRUE(waitFor([&] { return code.has_value(); }));
    ASSERT_EQ(code, 0);

    openChat(groupConversation());
    // Opening alone leaves the cover hidden although the group is already muted. It appears after
    // checkGroupAllMute, and the wait allows for the answer coming later.
    EXPECT_FALSE(coverShown());
    chat->checkGroupAllMute();
    EXPECT_TRUE(waitFor([&] { return coverShown(); }));
}

TEST_F(ChatControllerGroupStateTest, JoinRequestTipFadesInWithTheCountAndOpensTheRequestList)
{
    makeMeAdministrator();
    openChat(groupConversation());
    // The tip exists from the opening on but is fully transparent, so its visibility is read from
    // alpha and not from a null view or the hidden flag.
    const std::shared_ptr<ui::View>& tips = chat->tipsView();
    ASSERT_NE(tips, nullptr);
    EXPECT_EQ(tips->alpha(), 0);

    for (const char* applicant : { "newbie1", "newbie2" }) {
        ASSERT_EQ(im->control("joinApplication",
                      nlohmann::json({ { "groupID", chatcellstest::kChatGroup }, { "fromUser", applicant },
                          { "requestMsg", "想加入" } })
                          .dump()),
            200u);
    }
    // The count is the sum of both applications, so waiting for 2 makes sure that neither is still
    // on its way when the label is read.
    ASSERT_TRUE(waitFor([&] { return chat->pendencyViewModel()->unReadCnt().value() == 2; }));
    EXPECT_EQ(chat->tipsLabel()->text(), "入群申请 2");
    settle(std::chrono::milliseconds(400));
    EXPECT_EQ(tips->alpha(), 1);
    // With a page 390 wide the tip's right edge lies at 390 - 30 = 360.
    EXPECT_EQ(tips->frame().maxX(), chat->view()->bounds().width() - 30);
    EXPECT_EQ(tips->frame().height(), ChatController::kTipsHeight);
    // The number stands out in the theme colour.
    const auto& runs = chat->tipsLabel()->attributedText().runs();
    ASSERT_FALSE(runs.empty());
    EXPECT_EQ(runs.back().text, "2");
    EXPECT_EQ(runs.back().color, hv_themeColor());
    EXPECT_EQ(runs.front().color, ui::Color::colorWithWhite(1, 0.8));

    // A tap opens the group's request list over the chat's page.
    std::vector<std::shared_ptr<vendors::im::GroupPendencyViewModel>> asked;
    auto list = std::make_shared<ui::View>();
    HVPageRoute::installGroupPendency([&](const std::shared_ptr<vendors::im::GroupPendencyViewModel>& model) {
        asked.push_back(model);
        return list;
    });
    // Converting to a null view gives window coordinates, which sendTouch takes. The panel's
    // origin is 0,0, so no further offset is needed.
    const ui::Point centre = tips->convertRect(tips->bounds(), nullptr).center();
    ui::Application::shared().sendTouch(1, ui::TouchPhase::Began, centre, 1);
    ui::Application::shared().sendTouch(1, ui::TouchPhase::Ended, centre, 2);
    ASSERT_EQ(asked.size(), 1u);
    // The route receives the chat's own model, not a copy, so requests answered in the list change
    // the count that the tip shows.
    EXPECT_EQ(asked[0], chat->pendencyViewModel());
    EXPECT_EQ(list->superview(), page.get());
    EXPECT_EQ(list->frame(), page->bounds());

    // Answering every request hides the tip at once.
    for (const auto& record : vendors::im::GroupPendencyViewModel::Records(chat->pendencyViewModel()->dataList().value()))
        chat->pendencyViewModel()->removeData(record);
    EXPECT_EQ(chat->pendencyViewModel()->unReadCnt().value(), 0);
    // No settle comes before this check, so the tip has to be transparent at once, without a fade
    // like the one that brought it in.
    EXPECT_EQ(tips->alpha(), 0);
}

} // namespace
