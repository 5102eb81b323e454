/*
 * Tests the whole chat screen in a window: its layout, the keyboard and panels, sending, mentions,
 * drafts, avatar taps and the fan-out of events to listeners. A test usually registers listeners,
 * opens the chat with openChat and then acts through touches, typed text or direct calls to the
 * list. Messages travel through the in-process IM service, and some tests log in a second client
 * to see what was sent. Time is a manual clock, so animations move on only while settle or waitFor
 * runs the main loop. The listener registry, keyboard and menu are shared between chats, so
 * TearDown has to clear what a test left.
 */
#include "ChatCellsTestSupport.h"

#include "platform/im_chat/ChatController.h"
#include "platform/im_chat/ChatInputBar.h"
#include "platform/im_chat/KitMessageCellData.h"

#include "platform/core/HVConfigure.h"
#include "platform/core/HVGlobal.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVUserInfo.h"

#include "vendors/im/kit/GroupPendencyViewModel.h"
#include "vendors/im/kit/SelectGroupMemberViewController.h"

#include "os/foundation/Transcript.h"
#include "os/ui/Application.h"
#include "os/ui/Button.h"
#include "os/ui/Keyboard.h"
#include "os/ui/MenuController.h"
#include "os/ui/Screen.h"
#include "os/ui/TableView.h"
#include "os/ui/TextView.h"
#include "os/ui/ViewController.h"
#include "os/ui/VisualEffectView.h"
#include "os/ui/Window.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using vendors::im::InputMoreCellData;
using vendors::im::MessageCellData;
using vendors::im::V2TIMMessage;

namespace {

// Declared ahead because the fixture's receivedRow compares texts with it, while the definition
// follows the class.
std::string chatControllerTextOf(const V2TIMMessage& message);

// A chat listener that records what it is asked and answers as told.
class ChatControllerTestListener final : public ChatControllerListener {
public:
    // The log is borrowed, not owned. All listeners of a test write into the same one with their
    // name in front, so its entries show the order in which they were asked as well as what they
    // heard.
    explicit ChatControllerTestListener(std::string name, std::vector<std::string>* log)
        : m_name(std::move(name))
        , m_log(log)
    {
    }

    void chatControllerDidSendMessage(ChatController&, const std::shared_ptr<MessageCellData>& data) override
    {
        note("sent");
        // Keeps the shared pointer and not a copy, so a test can check that two listeners and the
        // list hold the very same object.
        sent.push_back(data);
    }
    std::shared_ptr<MessageCellData> chatControllerOnNewMessage(ChatController&,
        const std::shared_ptr<V2TIMMessage>&) override
    {
        note("newMessage");
        // Null, the default, means that this listener has no row of its own, and the next one is
        // asked.
        return newMessageData;
    }
    std::optional<std::vector<InputMoreCellData>> chatControllerOnRegisterMoreCell(ChatController&,
        int64_t& priority) override
    {
        if (!moreItems)
            return std::nullopt;
        // The priority is an in-out argument. Leaving it untouched keeps the chat's default
        // bucket, which the more-panel test checks with the item "two".
        if (morePriority)
            priority = *morePriority;
        return moreItems;
    }
    void chatControllerOnSelectMoreCell(ChatController&, vendors::im::InputMoreCell& cell) override
    {
        note("moreCell");
        // The flag is recorded before it is changed, so the entry shows the state this listener
        // found and not the one it left.
        sawDefaultDisabled.push_back(cell.disableDefaultSelectAction);
        if (takesMoreCell)
            cell.disableDefaultSelectAction = true;
    }
    bool chatControllerOnSelectMessageAvatar(ChatController&, MessageCell&) override
    {
        note("avatar");
        // True takes the tap, and listeners registered later are then not asked. The long press
        // below answers from the same switch.
        return takesAvatar;
    }
    bool chatControllerOnLongPressMessageAvatar(ChatController&, MessageCell&) override
    {
        note("avatarLongPress");
        return takesAvatar;
    }
    void chatControllerOnSelectMessageContent(ChatController&, MessageCell& cell) override
    {
        note("content");
        sawDefaultDisabled.push_back(cell.disableDefaultSelectAction());
        // Set on each call and without a switch, so a listener asked after this one finds the flag
        // already true.
        cell.setDisableDefaultSelectAction(true);
    }
    void chatControllerOnClickLevelLabel(ChatController&, MessageCell&) override { note("level"); }

    std::shared_ptr<MessageCellData> newMessageData;
    std::optional<std::vector<InputMoreCellData>> moreItems;
    std::optional<int64_t> morePriority;
    bool takesMoreCell = false;
    bool takesAvatar = false;
    std::vector<std::shared_ptr<MessageCellData>> sent;
    // Content taps and more-panel items both add to this list, so a test that looks at one kind
    // has to clear it after the other.
    std::vector<bool> sawDefaultDisabled;

private:
    void note(const std::string& call) { m_log->push_back(m_name + ":" + call); }

    std::string m_name;
    std::vector<std::string>* m_log;
};

// The chat screen with its more-panel items' own action counted instead of
// run.
class ChatControllerCountingActions final : public ChatController {
public:
    // Filled only when no listener disabled the item's default action, so a key missing here shows
    // that the item was taken.
    std::vector<std::string> moreActions;

protected:
    void runMoreItemAction(const InputMoreCellData& item) override { moreActions.push_back(item.key); }
};

// Receives what a second client of the IM service gets.
class ChatControllerPeerInbox final : public vendors::im::V2TIMAdvancedMsgListener {
public:
    // Copies each message, so what was received can still be read after the callback has returned.
    void onRecvNewMessage(const V2TIMMessage& message) override { messages.push_back(message); }
    std::vector<V2TIMMessage> messages;
};

// The chat screen in the panel as its chat page holds it: the panel window's
// root stands for the panel navigator, a page view fills it, and the chat's
// view lies at the page's bottom, sized to it. The IM stand-in's clock
// follows the manual clock; "me" is a member of the game group.
class ChatControllerTest : public chatcellstest::ChatCellsTest {
protected:
    void SetUp() override
    {
        ChatCellsTest::SetUp();
        if (HasFatalFailure())
            return;
        // The service counts in whole seconds, so messages need the clock moved on by at least one
        // second to get different times. The lambda reads this fixture's clock, and the base
        // TearDown destroys the service while the fixture still lives.
        im->service().setClock([this] {
            return std::chrono::duration_cast<std::chrono::seconds>(clock.wallNow().time_since_epoch()).count();
        });
        MessageListController::resetReadReportThrottleForTesting();
        auto user = std::make_shared<HVUserInfo>();
        user->userId = "me";
        HVGlobal::global().setUserInfo(user);
        // Mask 24 is the default for these tests, and with it the new-message pill stands 130 from
        // the right edge. The pill test replaces it to see the other placement.
        HVConfigure::setOrientationMask(24);
        panel->setWindowLevel(HVConfigure::interfaceWindowLevel());
        panel->setTag(static_cast<int>(HVConfigure::interfaceWindowTag()));
        panel->setRootViewController(navigator);
        panel->setHidden(false);
        // The navigator's view fills the 844 high window, while the page on it is only 700 high.
        // Tests that need the page to reach the screen's bottom set its frame to the panel's
        // bounds.
        navigator->view()->setFrame(panel->bounds());
        page->setFrame({ 0, 0, 390, 700 });
        navigator->view()->addSubview(page);
    }
    void TearDown() override
    {
        // The menu controller is shared, so a menu left visible would still be there for the next
        // test.
        ui::MenuController::shared().setMenuVisible(false, false);
        closeChat();
        // The registry belongs to the class and outlives the chat. A listener left in it would be
        // asked by the next test's chat and would write into a log that is gone.
        for (const auto& listener : listeners)
            ChatController::listenerRegistry().removeListener(listener.get());
        listeners.clear();
        // Iterates over a copy, because removing a child changes the navigator's own list during
        // the loop. What can be left here is a member picker that the test did not close.
        for (const auto& child : std::vector(navigator->childViewControllers())) {
            child->view()->removeFromSuperview();
            child->removeFromParentViewController();
        }
        panel->setHidden(true);
        panel->setRootViewController(nullptr);
        HVConfigure::setOrientationMask(0);
        HVGlobal::resetForTesting();
        MessageListController::resetReadReportThrottleForTesting();
        // Only the profile test opens the transcript. Closing it here also covers the case where
        // an assertion ended that test early.
        foundation::Transcript::shared().close();
        ChatCellsTest::TearDown();
    }

    std::shared_ptr<ChatControllerTestListener> addListener(const std::string& name)
    {
        auto listener = std::make_shared<ChatControllerTestListener>(name, &calls);
        ChatController::listenerRegistry().addListener(listener);
        // The fixture keeps the pointer so that TearDown can take the listener out of the registry
        // again. The order of the addListener calls is the order in which the chat asks.
        listeners.push_back(listener);
        return listener;
    }

    static vendors::im::ConversationCellData groupConversation(const std::string& draft = {})
    {
        vendors::im::ConversationCellData conversation;
        conversation.conversationID = std::string("group_") + chatcellstest::kChatGroup;
        conversation.groupID = chatcellstest::kChatGroup;
        conversation.groupType = "Public";
        conversation.title = "游戏群";
        // The draft reaches the input bar through the conversation data, as it would from the
        // conversation's row. The default is empty, so the input starts blank.
        conversation.draftText = draft;
        return conversation;
    }
    static vendors::im::ConversationCellData peerConversation()
    {
        vendors::im::ConversationCellData conversation;
        conversation.conversationID = "c2c_member1";
        conversation.userID = "member1";
        conversation.title = "成员一";
        return conversation;
    }

    // Opens the chat as its page does and waits for the first history page.
    void openChat(const vendors::im::ConversationCellData& conversation)
    {
        // A chat the test made beforehand is kept, so its state before the opening can be checked
        // on the same object. Otherwise a new one is made.
        if (!chat)
            chat = std::make_shared<ChatControllerCountingActions>();
        chat->setConversationData(conversation);
        navigator->addChildViewController(chat);
        page->insertSubview(chat->view(), 0);
        chat->view()->setFrame(page->bounds());
        chat->didMoveToParentViewController(navigator.get());
        // Messages the test sends after this point are appended to a list that has finished its
        // first load, so they cannot mix with that page. An ASSERT here ends only this helper, not
        // the calling test.
        ASSERT_TRUE(waitFor([&] { return !chat->messageController()->isLoadingMsg(); }));
    }
    // Closes it as its page does: the notice, then off the navigator.
    void closeChat()
    {
        // Makes a second call harmless, which matters because TearDown calls this even after a
        // test has closed the chat itself.
        if (!chat)
            return;
        // A chat that was made but never opened has no parent, so it gets no leaving notice and is
        // simply released.
        if (chat->parentViewController()) {
            chat->willMoveToParentViewController(nullptr);
            chat->view()->removeFromSuperview();
            chat->removeFromParentViewController();
        }
        chat.reset();
    }

    // A second client of the IM service, logged in as "member1", whose
    // inbox gets what reaches it.
    void loginPeer(vendors::im::V2TIMManager& peer, ChatControllerPeerInbox& peerInbox)
    {
        // The assertions return only from this helper. Callers therefore check HasFatalFailure
        // before they go on, as they would otherwise wait for messages to a client that is not
        // logged in.
        ASSERT_TRUE(peer.initSDK(HVConfigure::TIMAppId(), {}));
        peer.addAdvancedMsgListener(&peerInbox);
        bool loggedIn = false;
        // The signature is made from the secret that the service's scenario holds.
        peer.login("member1", standin::ImService::signatureFor(chatcellstest::kChatSecret, "member1"),
            [&] { loggedIn = true; }, [](int, const std::string&) {});
        ASSERT_TRUE(waitFor([&] { return loggedIn; }));
    }

    std::shared_ptr<ChatInputBar> bar() const
    {
        // The cast is unchecked and chat is used without a null test, so a chat must exist and its
        // input bar must be a ChatInputBar.
        return std::static_pointer_cast<ChatInputBar>(chat->inputController()->inputBar());
    }
    std::shared_ptr<MessageCell> cellFor(const std::shared_ptr<MessageCellData>& data)
    {
        // The cell is not one of the table's. It is filled with the same row data and passed to
        // the list's handlers by hand, which spares the test from scrolling to the row and finding
        // the right spot in it.
        auto cell = std::make_shared<MessageCell>();
        cell->setFrame({ 0, 0, 390, 80 });
        page->addSubview(cell);
        cell->fillWithData(data);
        return cell;
    }
    // A received member message as the list shows it.
    std::shared_ptr<MessageCellData> receivedRow(const std::string& text)
    {
        // Arrival in the test's inbox does not prove that the list has its row yet, hence the
        // second wait below. That wait matches the last row by its text, so each call should use a
        // text that differs from the row before it.
        EXPECT_TRUE(receive({ { "sender", "member1" }, { "groupID", chatcellstest::kChatGroup }, { "elemType", "text" },
            { "text", text } }));
        const auto& rows = chat->messageController()->uiMsgs();
        EXPECT_TRUE(waitFor([&] { return !rows.empty() && rows.back()->innerMessage
                                      && chatControllerTextOf(*rows.back()->innerMessage) == text; }));
        // The checks are EXPECTs because the function has to return a value. After a failed wait
        // the result may be null or an older row.
        return rows.empty() ? nullptr : rows.back();
    }
    void tapScreen(ui::Point point)
    {
        // Each touch event takes the next number as its time, so times keep rising over the whole
        // test and a later tap is not taken for an earlier one.
        ui::Application::shared().sendTouch(1, ui::TouchPhase::Began, point, ++touchTime);
        ui::Application::shared().sendTouch(1, ui::TouchPhase::Ended, point, ++touchTime);
    }
    // Hits the centre of the view in window coordinates and goes through hit testing, so a view
    // covered by another does not get the tap.
    void tapView(ui::View& view) { tapScreen(view.convertRect(view.bounds(), nullptr).center()); }
    std::string draftOnService(const std::string& conversationID)
    {
        // Stays empty until the service answers. A failure is turned into a text starting with
        // "failed: ", so that it cannot pass for an empty draft.
        std::optional<std::string> draft;
        vendors::im::V2TIMManager::sharedInstance().getConversation(conversationID,
            [&](const vendors::im::V2TIMConversation& conversation) { draft = conversation.draftText; },
            [&](int, const std::string& desc) { draft = "failed: " + desc; });
        EXPECT_TRUE(waitFor([&] { return draft.has_value(); }));
        return draft.value_or("");
    }
    std::shared_ptr<vendors::im::SelectGroupMemberViewController> shownPicker() const
    {
        const auto& children = navigator->childViewControllers();
        // Looks only at the last child. When that is the chat itself the cast gives null, so null
        // means that no picker lies on top.
        return children.empty()
            ? nullptr
            : std::dynamic_pointer_cast<vendors::im::SelectGroupMemberViewController>(children.back());
    }

    std::shared_ptr<ui::Window> panel = std::make_shared<ui::Window>(ui::Rect(0, 0, 390, 844));
    std::shared_ptr<ui::ViewController> navigator = std::make_shared<ui::ViewController>();
    std::shared_ptr<ui::View> page = std::make_shared<ui::View>();
    std::shared_ptr<ChatControllerCountingActions> chat;
    std::vector<std::shared_ptr<ChatControllerTestListener>> listeners;
    // Shared by all listeners of the test. Tests clear it right before an action, so that calls
    // made while the chat was opening do not count.
    std::vector<std::string> calls;
    double touchTime = 0;
};

std::string chatControllerTextOf(const V2TIMMessage& message)
{
    // A message without a text element gives an empty string, so custom messages can be compared
    // without a null check.
    return message.textElem ? message.textElem->text : std::string();
}

std::vector<std::string> chatControllerKeys(const std::vector<InputMoreCellData>& items)
{
    std::vector<std::string> keys;
    for (const InputMoreCellData& item : items)
        keys.push_back(item.key);
    return keys;
}

} // namespace

TEST_F(ChatControllerTest, MorePanelPutsListenerItemsIntoTheirBucketsAfterTheKitsFour)
{
    struct Registration {
        const char* key;
        std::optional<int64_t> priority;
    };
    // Left alone a listener's items go into bucket 2; 5 and an item without
    // a key drop that listener's items only.
    for (const Registration& row : { Registration { "two", std::nullopt }, Registration { "zero", 0 },
             Registration { "three", 3 }, Registration { "five", 5 }, Registration { "", 1 },
             Registration { "one", 1 }, Registration { "zero-later", 0 } }) {
        // The row's key serves as the listener's name, the item's key and its title. Each listener
        // therefore adds exactly one item that can be told apart in the result.
        auto listener = addListener(row.key);
        listener->moreItems = std::vector<InputMoreCellData> { { row.key, row.key, "more_file" } };
        listener->morePriority = row.priority;
    }
    // This listener offers nothing and returns nullopt, which must neither add an item nor stop
    // the others.
    addListener("silent");

    chat = std::make_shared<ChatControllerCountingActions>();
    chat->setConversationData(groupConversation());
    // The kit's own four come first, then the buckets in rising order. "zero" and "zero-later"
    // share bucket 0 and keep their registration order, and "two" lands between "one" and "three"
    // without having named a priority. "five" and the item without a key are missing.
    EXPECT_EQ(chatControllerKeys(chat->moreMenus()),
        (std::vector<std::string> { "photo", "picture", "video", "file", "zero", "zero-later", "one", "two", "three" }));
    // The request model exists as soon as a group conversation is set, before the view is shown.
    ASSERT_TRUE(chat->pendencyViewModel());
    EXPECT_EQ(chat->pendencyViewModel()->groupId(), chatcellstest::kChatGroup);

    // The page keeps album and camera; the panel follows every new list.
    chat->setMoreMenus({ chat->moreMenus()[0], chat->moreMenus()[1] });
    openChat(groupConversation());
    // openChat hands the conversation over a second time, so the list is cut once more before the
    // panel's cells are counted.
    chat->setMoreMenus({ chat->moreMenus()[0], chat->moreMenus()[1] });
    ASSERT_EQ(chat->inputController()->moreView()->cells().size(), 2u);
    chat->setMoreMenus({ InputMoreCellData::fileData() });
    ASSERT_EQ(chat->inputController()->moreView()->cells().size(), 1u);
    EXPECT_EQ(chat->inputController()->moreView()->cells()[0]->data().key, "file");

    // Closing drops the chat object, so the next openChat makes a new one and nothing of the group
    // chat carries over.
    closeChat();
    openChat(peerConversation());
    EXPECT_EQ(chat->pendencyViewModel(), nullptr);
}

TEST_F(ChatControllerTest, SetUpPlacesTheListOverTheInputAreaAndKeepsThemThereWhenResized)
{
    openChat(groupConversation());
    const double width = page->bounds().width();
    const double height = page->bounds().height();
    // With a page 700 high the list gets 700 - 49 - 6 = 645. The input area follows from 645 to
    // 694, and a gap of 6 remains at the bottom.
    EXPECT_EQ(chat->messageController()->view()->frame(), (ui::Rect { 0, 0, width, height - 49 - 6 }));
    EXPECT_EQ(chat->messageController()->tableView()->frame(), (ui::Rect { 0, 0, width, height - 49 - 6 }));
    EXPECT_EQ(chat->inputController()->view()->frame(), (ui::Rect { 0, height - 49 - 6, width, 49 }));
    EXPECT_TRUE(chat->toBottomButton()->isHidden());
    EXPECT_EQ(chat->toBottomButton()->superview(), chat->view().get());

    // Only the view's frame changes here. The list shrinks to 600 - 49 - 6 = 545, and the input
    // area has to follow without a new opening.
    chat->view()->setFrame({ 0, 0, width, height - 100 });
    EXPECT_EQ(chat->messageController()->view()->frame().height(), height - 100 - 49 - 6);
    EXPECT_EQ(chat->inputController()->view()->frame().minY(), height - 100 - 49 - 6);

    // A page narrower than the screen the chat was made on: the bar's
    // buttons stay at its right edge, inside the page, and the field and
    // the panels narrow with it.
    chat->view()->setFrame({ 0, 0, 310, height });
    auto bar = std::static_pointer_cast<ChatInputBar>(chat->inputController()->inputBar());
    EXPECT_EQ(bar->frame().width(), 310);
    // At a width of 310 the more button covers 274 to 304 and the face button 238 to 268, and the
    // text field ends at 232, which is 6 before the face button.
    EXPECT_EQ(bar->moreButton()->frame(), (ui::Rect { 310 - 30 - 6, 9.5, 30, 30 }));
    EXPECT_EQ(bar->faceButton()->frame(), (ui::Rect { 310 - 72, 9.5, 30, 30 }));
    EXPECT_EQ(bar->inputTextView()->frame().maxX(), 310 - 72 - 6);
    EXPECT_EQ(bar->allMuteButton()->frame().width(), 310 - 12);
    EXPECT_EQ(chat->inputController()->moreView()->frame().width(), 310);
}

TEST_F(ChatControllerTest, InputHeightChangesMoveTheListOnlyWhileTheScreenShows)
{
    // Thirty messages make the list longer than the screen, so that scrolling to its end later has
    // an effect. They are sent before a chat exists and come in as history.
    for (int i = 0; i < 30; ++i) {
        clock.advance(std::chrono::seconds(1));
        ASSERT_TRUE(receive({ { "sender", "member1" }, { "groupID", chatcellstest::kChatGroup },
            { "elemType", "text" }, { "text", "earlier " + std::to_string(i) } }));
    }
    // Not yet on screen: a height report moves nothing.
    chat = std::make_shared<ChatControllerCountingActions>();
    chat->setConversationData(groupConversation());
    // The view is loaded and sized but never added to the page, and the chat has no parent, so it
    // counts as not shown.
    chat->view()->setFrame(page->bounds());
    EXPECT_FALSE(chat->responseKeyboard());
    const ui::Rect restingInput = chat->inputController()->view()->frame();
    bar()->moreButton()->sendTouchUpInside();
    settle(std::chrono::milliseconds(500));
    EXPECT_EQ(chat->inputController()->view()->frame(), restingInput);
    // This chat was never put into the navigator, so it can be dropped directly without the steps
    // of closeChat.
    chat.reset();

    openChat(groupConversation());
    ASSERT_TRUE(chat->responseKeyboard());
    const double height = page->bounds().height();
    const double moreHeight = 49 + vendors::im::InputMoreView::kHeight;
    ui::TableView& table = *chat->messageController()->tableView();
    bar()->moreButton()->sendTouchUpInside();
    settle(std::chrono::milliseconds(150));
    // After 150 ms the input area is still above the place it moves to, which proves that the
    // change is animated. The 300 ms that follow bring it to its end.
    EXPECT_GT(chat->inputController()->view()->frame().minY(), height - moreHeight - 6) << "still on its way";
    settle(std::chrono::milliseconds(300));
    // The more panel adds its own height to the 49 of the bar, and the list loses the same amount,
    // so the two areas still meet without a gap.
    const double listHeight = height - moreHeight - 6;
    EXPECT_EQ(chat->messageController()->view()->frame(), (ui::Rect { 0, 0, page->bounds().width(), listHeight }));
    EXPECT_EQ(table.frame().height(), listHeight);
    EXPECT_EQ(chat->inputController()->view()->frame(),
        (ui::Rect { 0, listHeight, page->bounds().width(), moreHeight }));
    // The largest offset is the content's height less the visible height. The list was shortened
    // from below, so without a scroll its newest rows would now lie under the panel.
    EXPECT_DOUBLE_EQ(table.contentOffset().y, table.contentSize().height - listHeight) << "the list shows its end";
    EXPECT_EQ(chat->toBottomButton()->frame(),
        (ui::Rect { HVInterfaceHelper::hv_interfaceWidth() - 130, listHeight - 6 - 33, 60, 32 }));

    // Typing hides the pill before the keyboard's room is made.
    chat->messageControllerHiddenToBottomButton(*chat->messageController(), false);
    ASSERT_FALSE(chat->toBottomButton()->isHidden());
    ASSERT_TRUE(bar()->inputTextView()->becomeFirstResponder());
    EXPECT_TRUE(chat->toBottomButton()->isHidden());
    settle(std::chrono::milliseconds(500));
    const ui::Rect keyboard = ui::Keyboard::shared().frame();
    // The page starts at the top of the window, so its height is also the position of its lower
    // edge. The input area grows by what the keyboard covers of the page: at least nothing, at
    // most the keyboard's height.
    EXPECT_EQ(chat->inputController()->view()->frame().height(),
        49 + std::clamp(height - keyboard.minY(), 0.0, keyboard.height()));

    // From the moment it begins to disappear nothing moves.
    chat->beginAppearanceTransition(false, false);
    EXPECT_FALSE(chat->responseKeyboard());
    EXPECT_FALSE(bar()->inputTextView()->isFirstResponder()) << "the keyboard went";
    const ui::Rect keptInput = chat->inputController()->view()->frame();
    bar()->moreButton()->sendTouchUpInside();
    settle(std::chrono::milliseconds(500));
    EXPECT_EQ(chat->inputController()->view()->frame(), keptInput);
    chat->endAppearanceTransition();
}

// The keyboard covers only the lower part of a chat that ends above the
// screen's bottom: the input area grows by that part alone, so the bar
// sits just above the keyboard and the list keeps the rest, showing its
// last message right over the bar.
TEST_F(ChatControllerTest, TypingMakesRoomForThePartOfTheKeyboardOverTheChat)
{
    constexpr double kKeyboardHeight = 200;
    ui::Keyboard::shared().setHeight(kKeyboardHeight);
    const ui::Rect screen = ui::Screen::mainScreen().bounds();
    // The keyboard's place is worked out from the screen and the height set above, so the page can
    // be sized to reach exactly 60 below the keyboard's top edge.
    const ui::Rect keyboard { 0, screen.maxY() - kKeyboardHeight, screen.width(), kKeyboardHeight };
    page->setFrame({ 0, 0, 390, keyboard.minY() + 60 });
    openChat(groupConversation());
    const std::shared_ptr<MessageCellData> last = receivedRow("最后一条");
    ASSERT_TRUE(bar()->inputTextView()->becomeFirstResponder());
    settle(std::chrono::milliseconds(500));

    const ui::Rect input = chat->inputController()->view()->convertRect(
        chat->inputController()->view()->bounds(), nullptr);
    // Only the 60 that the keyboard covers are added to the bar's 49, which gives 109 and not 49 +
    // 200.
    EXPECT_EQ(input.height(), 49 + 60);
    const ui::Rect field = bar()->inputTextView()->convertRect(bar()->inputTextView()->bounds(), nullptr);
    EXPECT_LE(field.maxY(), keyboard.minY());
    // Together with the check above, this keeps the text field inside the 49 directly over the
    // keyboard, so it is neither covered nor left floating higher up.
    EXPECT_GE(field.minY(), keyboard.minY() - 49);
    ui::TableView& table = *chat->messageController()->tableView();
    const size_t lastRow = chat->messageController()->uiMsgs().size() - 1;
    // The table has cells only for rows on screen, so a null here means that the last message was
    // scrolled out of sight.
    const auto cell = table.cellForRowAtIndexPath({ 0, lastRow });
    ASSERT_TRUE(cell) << "the last message is on screen";
    const ui::Rect shown = cell->convertRect(cell->bounds(), nullptr);
    EXPECT_GE(shown.minY(), 0);
    EXPECT_LE(shown.maxY(), field.minY());
    bar()->inputTextView()->resignFirstResponder();
    // The keyboard is shared, so the height of 200 must not stay set for the tests that follow.
    ui::Keyboard::shared().setHeight(0);
}

// With the keyboard up, text that wraps grows the bar upwards from the
// keyboard's top, line by line up to its highest, and sending brings it back
// to one line. At every rest the bar ends just above the keyboard with its
// emoji and more buttons on the screen, the list ends at the bar and shows
// its newest message whole, and the new-message pill stands above the bar.
// What the bar reports is where its animation goes, not a step on the way,
// so no rest lags a line behind.
TEST_F(ChatControllerTest, TextThatWrapsGrowsTheBarUpFromTheKeyboardAndSendingBringsItBack)
{
    // The page reaches the screen's bottom here, so the keyboard lies over its lower part.
    page->setFrame(panel->bounds());
    for (int i = 0; i < 12; ++i) {
        clock.advance(std::chrono::seconds(1));
        ASSERT_TRUE(receive({ { "sender", "member1" }, { "groupID", chatcellstest::kChatGroup },
            { "elemType", "text" }, { "text", "earlier " + std::to_string(i) } }));
    }
    openChat(groupConversation());
    receivedRow("上一条");
    ui::TextView& text = *bar()->inputTextView();
    ASSERT_TRUE(text.becomeFirstResponder());
    settle(std::chrono::milliseconds(500));
    const auto onScreen = [](const ui::View& view) { return view.convertRect(view.bounds(), nullptr); };
    const double keyboardTop = ui::Keyboard::shared().frame().minY();
    // The bar ends above whichever comes first from the top, the page's lower edge or the
    // keyboard's top edge, less the fixed gap. This value stays the same for all steps, since the
    // bar grows only upwards.
    const double barBottom = std::min(onScreen(*page).maxY(), keyboardTop) - ChatController::kBottomGap;

    // The same set of checks runs at each rest. An ASSERT in here leaves only the lambda, so the
    // later steps still run and report under their own names.
    const auto expectAtRest = [&](double barHeight, const std::string& step) {
        SCOPED_TRACE(step);
        const ui::Rect barRect = onScreen(*bar());
        EXPECT_DOUBLE_EQ(barRect.height(), barHeight);
        EXPECT_DOUBLE_EQ(barRect.maxY(), barBottom);
        for (const auto& button : { bar()->faceButton(), bar()->moreButton() }) {
            const ui::Rect at = onScreen(*button);
            EXPECT_FALSE(button->isHidden());
            EXPECT_GE(at.minY(), barRect.minY());
            EXPECT_LE(at.maxY(), barBottom);
        }
        EXPECT_LE(onScreen(text).maxY(), barBottom);
        const ui::Rect listRect = onScreen(*chat->messageController()->view());
        // Exact equality means that the list and the bar touch: an overlap would hide part of the
        // newest message, and a gap would show the page behind.
        EXPECT_DOUBLE_EQ(listRect.maxY(), barRect.minY());
        const size_t lastRow = chat->messageController()->uiMsgs().size() - 1;
        const auto cell = chat->messageController()->tableView()->cellForRowAtIndexPath({ 0, lastRow });
        ASSERT_TRUE(cell) << "the newest message shows";
        const ui::Rect shown = onScreen(*cell);
        EXPECT_GE(shown.minY(), listRect.minY());
        EXPECT_NEAR(shown.maxY(), barRect.minY(), 0.5) << "the list ends with it, right over the bar";
        // The pill takes its place whenever the list shows or hides it.
        chat->messageControllerHiddenToBottomButton(*chat->messageController(), true);
        // The call above hides the pill but still places it, so its frame can be measured while it
        // is not visible.
        const ui::Rect pill = onScreen(*chat->toBottomButton());
        EXPECT_GE(pill.minY(), listRect.minY());
        EXPECT_LE(pill.maxY(), barRect.minY());
    };
    expectAtRest(49, "one line");

    text.insertText("这一段文字比输入框还要宽一些，所以会折到第二行");
    settle(std::chrono::milliseconds(500));
    // The height of two lines is measured and not written down. It only has to lie strictly
    // between one line, 49, and the highest bar, 92.
    const double twoLines = onScreen(*bar()).height();
    EXPECT_GT(twoLines, 49);
    EXPECT_LT(twoLines, 92);
    // The bar's height is compared with its own measurement here, so this step really tests the
    // positions around it: bar bottom, buttons, list and pill.
    expectAtRest(twoLines, "two lines");

    text.insertText("，再多写一些就到了第三行，然后还有第四行和第五行，输入框不再长高，只在里面滚动");
    settle(std::chrono::milliseconds(500));
    expectAtRest(92, "highest");

    text.insertText("\n");
    const auto& rows = chat->messageController()->uiMsgs();
    // The row is in the list before the service has answered, so its success status is awaited as
    // well. Only then is the layout after sending final.
    ASSERT_TRUE(waitFor([&] {
        return !rows.empty() && rows.back()->direction == vendors::im::MsgDirectionOutgoing
            && rows.back()->status == vendors::im::MsgStatus_Succ;
    }));
    settle(std::chrono::milliseconds(500));
    EXPECT_EQ(text.text(), "");
    EXPECT_TRUE(text.isFirstResponder());
    expectAtRest(49, "sent");
    text.resignFirstResponder();
    settle(std::chrono::milliseconds(2000));
}

// The emoji panel of a chat narrower than the screen it was made on keeps
// its faces and keys inside itself: every face types its token when
// tapped where it is drawn, the delete key takes one away and the send key
// sends the text, all through the window's touch dispatch.
TEST_F(ChatControllerTest, TheEmojiPanelsFacesAndKeysAreTappableInsideIt)
{
    auto listener = addListener("page");
    openChat(groupConversation());
    tapView(*bar()->faceButton());
    settle(std::chrono::milliseconds(500));
    const auto& faces = chat->inputController()->faceView();
    ASSERT_FALSE(faces->isHidden());
    EXPECT_EQ(faces->frame().width(), page->bounds().width());
    const ui::Rect panelOnScreen = faces->convertRect(faces->bounds(), nullptr);
    // Fixes the number of faces, so the loop below cannot pass with an empty or partly filled
    // panel.
    ASSERT_EQ(faces->faceButtons().size(), 16u);
    std::string typed;
    for (const auto& face : faces->faceButtons()) {
        const ui::Rect at = face->convertRect(face->bounds(), nullptr);
        // The centre is tested against the panel as drawn, since a face outside it would be
        // visible nowhere or not reachable by a touch.
        EXPECT_TRUE(panelOnScreen.containsPoint(at.center())) << face->accessibilityIdentifier();
        tapView(*face);
        // The identifier of a face is also the token it types, so the expected input is built up
        // from the buttons themselves.
        typed += face->accessibilityIdentifier();
    }
    EXPECT_EQ(bar()->getInput(), typed);
    for (const auto& key : { faces->deleteButton(), faces->sendButton() })
        EXPECT_TRUE(panelOnScreen.containsPoint(key->convertRect(key->bounds(), nullptr).center()));
    tapView(*faces->deleteButton());
    // A token starts with "[", so cutting at the last one removes exactly one whole token:
    // "[a][b]" becomes "[a]". The delete key must not take away just the closing character.
    EXPECT_EQ(bar()->getInput(), typed.substr(0, typed.rfind('[')));
    tapView(*faces->sendButton());
    // No wait is needed, because the listeners are told within the send itself and not after the
    // service's answer.
    ASSERT_EQ(listener->sent.size(), 1u);
    const auto* sent = dynamic_cast<const TextMessageCellData*>(listener->sent[0].get());
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->content, typed.substr(0, typed.rfind('[')));
    EXPECT_FALSE(faces->isHidden()) << "the keys keep the panel open";
}

TEST_F(ChatControllerTest, ThePillSitsByTheGamesOrientationAndScrollsTheListDown)
{
    for (int i = 0; i < 30; ++i) {
        clock.advance(std::chrono::seconds(1));
        ASSERT_TRUE(receive({ { "sender", "member1" }, { "groupID", chatcellstest::kChatGroup },
            { "elemType", "text" }, { "text", "earlier " + std::to_string(i) } }));
    }
    // Each row holds an orientation mask and the place that goes with it: the distance of the
    // pill's left edge from the right side, and how far it is lifted above its lowest position.
    struct Row {
        uint64_t mask;
        double fromRight;
        double lift;
    };
    for (const Row& row : { Row { 24, 130, 0 }, Row { 2, 100, 50 } }) {
        SCOPED_TRACE(row.mask);
        HVConfigure::setOrientationMask(row.mask);
        openChat(groupConversation());
        // The pill is placed from the interface's size and not from the page's. 49 and 6 are the
        // bar and its gap, and 33 leaves 1 under a pill that is 32 high.
        const ui::Rect expected { HVInterfaceHelper::hv_interfaceWidth() - row.fromRight,
            HVInterfaceHelper::hv_interfaceHeight() - 49 - 6 - 33 - row.lift, 60, 32 };
        EXPECT_EQ(chat->toBottomButton()->frame(), expected);

        // A message far from the end shows the pill; its touch takes the
        // list down, whose arrival hides it again.
        ui::TableView& table = *chat->messageController()->tableView();
        // From the very top the end is far away, so the new message must not pull the list down
        // but has to bring up the pill.
        table.setContentOffset({ 0, 0 });
        receivedRow("far up " + std::to_string(row.mask));
        ASSERT_FALSE(chat->toBottomButton()->isHidden());
        EXPECT_EQ(chat->toBottomButton()->frame(), expected);
        const ui::Point pill = chat->toBottomButton()->convertRect(chat->toBottomButton()->bounds(), nullptr).center();
        ui::Application::shared().sendTouch(1, ui::TouchPhase::Began, pill, ++touchTime);
        settle(std::chrono::milliseconds(600));
        // Nothing settles after this event, so the list must already have reached its end while
        // the finger was still down.
        ui::Application::shared().sendTouch(1, ui::TouchPhase::Ended, pill, ++touchTime);
        EXPECT_DOUBLE_EQ(table.contentOffset().y, table.contentSize().height - table.bounds().height());
        EXPECT_TRUE(chat->toBottomButton()->isHidden());

        // An input-height change places it as in a landscape game.
        bar()->moreButton()->sendTouchUpInside();
        settle(std::chrono::milliseconds(500));
        // For mask 2 this moves the pill from 100 to 130 from the right edge. For mask 24 the
        // horizontal place stays as it was.
        EXPECT_EQ(chat->toBottomButton()->frame().minX(), HVInterfaceHelper::hv_interfaceWidth() - 130);
        // The next row sets another mask, and the pill is placed for it when a new chat opens.
        closeChat();
    }
}

TEST_F(ChatControllerTest, ListEventsFanOutToTheRegisteredListeners)
{
    auto first = addListener("first");
    auto second = addListener("second");
    openChat(groupConversation());
    MessageListController& list = *chat->messageController();

    // A new message: the first listener with a row wins.
    auto own = std::make_shared<SystemMessageCellData>(vendors::im::MsgDirectionIncoming);
    // A system row stands in for the text message, so the listener's row cannot be mistaken for
    // the one the kit would have made.
    own->content = "drawn by the listener";
    second->newMessageData = own;
    calls.clear();
    ASSERT_TRUE(receive({ { "sender", "member1" }, { "groupID", chatcellstest::kChatGroup }, { "elemType", "text" },
        { "text", "for the listener" } }));
    // Compares pointers: the list has to show the listener's own object and not a row made from
    // the same message.
    ASSERT_TRUE(waitFor([&] { return list.uiMsgs().back() == own; }));
    EXPECT_EQ(calls, (std::vector<std::string> { "first:newMessage", "second:newMessage" }));
    // Taken back, so that the following message gets the kit's ordinary row.
    second->newMessageData = nullptr;

    auto row = receivedRow("hello");
    ASSERT_TRUE(row);
    auto cell = cellFor(row);

    struct Case {
        const char* name;
        std::function<void()> act;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases {
        // Only the first listener that takes an avatar tap hears it.
        { "avatar taken by the second", [&] {
             // This switch stays on for the cases after it. In the next one the second listener
             // would still take the tap, so its absence from the log shows that the first one
             // ended the round.
             second->takesAvatar = true;
             list.onSelectMessageAvatar(*cell);
         }, { "first:avatar", "second:avatar" } },
        { "avatar taken by the first", [&] {
             first->takesAvatar = true;
             list.onSelectMessageAvatar(*cell);
             list.onLongPressMessageAvatar(*cell);
         }, { "first:avatar", "first:avatarLongPress" } },
        { "content, every listener", [&] { list.onSelectMessage(*cell); }, { "first:content", "second:content" } },
        { "level badge, every listener", [&] { list.onClickLevelLabel(*cell); }, { "first:level", "second:level" } },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        calls.clear();
        test.act();
        EXPECT_EQ(calls, test.expected);
    }
    // The content flag is reset before the listeners are asked.
    EXPECT_EQ(first->sawDefaultDisabled, (std::vector<bool> { false }));
    // The two listeners share the cell's flag. The first finds it false and sets it, so the
    // second, asked after it, finds it true.
    EXPECT_EQ(second->sawDefaultDisabled, (std::vector<bool> { true }));

    // Without a sender id avatar and badge taps ask nobody.
    auto anonymous = std::make_shared<TextMessageCellData>(vendors::im::MsgDirectionIncoming);
    // An empty message has no sender, which is all that sets this cell apart from the one used
    // above.
    anonymous->innerMessage = std::make_shared<V2TIMMessage>();
    auto anonymousCell = cellFor(anonymous);
    calls.clear();
    list.onSelectMessageAvatar(*anonymousCell);
    list.onLongPressMessageAvatar(*anonymousCell);
    list.onClickLevelLabel(*anonymousCell);
    EXPECT_TRUE(calls.empty());
    // The long press without a sender must not fall back to a mention either, so no member was
    // added.
    EXPECT_TRUE(chat->atUserList().empty());

    // More-panel items: every listener hears; the item's own action runs
    // unless one of them took it.
    first->sawDefaultDisabled.clear();
    bar()->moreButton()->sendTouchUpInside();
    // No listener offers items of its own, so the panel holds the kit's four: index 3 is the file
    // item and index 0 the photo item.
    chat->inputController()->moreView()->cells()[3]->button()->sendTouchUpInside();
    second->takesMoreCell = true;
    chat->inputController()->moreView()->cells()[0]->button()->sendTouchUpInside();
    // The first tap ran the file item's action. On the second tap the second listener set the
    // flag, so "photo" is missing although the first listener had let it pass.
    EXPECT_EQ(chat->moreActions, (std::vector<std::string> { "file" }));
    // The flag is false at the start of each tap, so an item taken once is offered afresh the next
    // time.
    EXPECT_EQ(first->sawDefaultDisabled, (std::vector<bool> { false, false }));
}

TEST_F(ChatControllerTest, SendingFromTheInputBarReachesASecondClientAndEveryListener)
{
    auto first = addListener("first");
    auto second = addListener("second");
    // A manager of its own, next to the shared instance that "me" uses, gives a separate login in
    // the same process.
    vendors::im::V2TIMManager peer;
    ChatControllerPeerInbox peerInbox;
    loginPeer(peer, peerInbox);
    if (HasFatalFailure())
        return;
    openChat(groupConversation());

    ASSERT_TRUE(bar()->inputTextView()->becomeFirstResponder());
    bar()->inputTextView()->insertText("你好 peer");
    // Typing a newline is the send key. It does not become part of the text, as the peer's copy
    // shows.
    bar()->inputTextView()->insertText("\n");
    ASSERT_TRUE(waitFor([&] { return !peerInbox.messages.empty(); }));
    EXPECT_EQ(chatControllerTextOf(peerInbox.messages.back()), "你好 peer");
    EXPECT_EQ(peerInbox.messages.back().sender, "me");
    ASSERT_EQ(first->sent.size(), 1u);
    ASSERT_EQ(second->sent.size(), 1u);
    // Both listeners get the same row object, which is also the one the list shows. A change made
    // by one of them is therefore seen by all.
    EXPECT_EQ(first->sent[0], second->sent[0]);
    EXPECT_TRUE(first->sent[0]->showName);
    EXPECT_EQ(chat->messageController()->uiMsgs().back(), first->sent[0]);
    EXPECT_EQ(bar()->getInput(), "");
    // The inbox is declared after the manager and so is destroyed before it. It has to be taken
    // out first, or the manager would hold a pointer to a dead listener.
    peer.removeAdvancedMsgListener(&peerInbox);
}

TEST_F(ChatControllerTest, MentionsPickedAfterAnAtSignAreTypedDroppedAndSent)
{
    vendors::im::V2TIMManager peer;
    ChatControllerPeerInbox peerInbox;
    loginPeer(peer, peerInbox);
    if (HasFatalFailure())
        return;
    // The panel's page is narrower than the screen the picker is made on.
    page->setFrame({ 0, 0, 310, 700 });
    openChat(groupConversation());
    ui::TextView& text = *bar()->inputTextView();
    ASSERT_TRUE(text.becomeFirstResponder());

    // "@" opens one picker over the page, on the panel navigator, laid out
    // in it: its bar and its list lie inside the page.
    text.insertText("@");
    auto picker = shownPicker();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->view()->superview(), page.get());
    EXPECT_EQ(picker->view()->frame(), page->bounds());
    const ui::Rect pageOnScreen = page->convertRect(page->bounds(), nullptr);
    // The casts give the two buttons and the table a common pointer type, without which the
    // initializer list has no single element type.
    for (ui::View* part : { static_cast<ui::View*>(picker->cancelButton()), static_cast<ui::View*>(picker->doneButton()),
             static_cast<ui::View*>(picker->tableView()) })
        EXPECT_TRUE(pageOnScreen.containsRect(part->convertRect(part->bounds(), nullptr)));
    // The first subview lies at the back, so the blur is under the picker's bar and list and does
    // not cover them.
    auto* blur = dynamic_cast<ui::VisualEffectView*>(picker->view()->subviews().front().get());
    ASSERT_TRUE(blur);
    EXPECT_EQ(blur->effectStyle(), ui::BlurEffectStyle::Dark);
    EXPECT_DOUBLE_EQ(blur->alpha(), 0.8);
    text.insertText("@");
    EXPECT_EQ(navigator->childViewControllers().size(), 2u) << "the chat and one picker";
    tapView(*picker->cancelButton());
    EXPECT_EQ(shownPicker(), nullptr);

    // Replaces the text with the two at signs from above, so the mentions below start from a known
    // input.
    text.setText("hi ");
    text.insertText("@");
    picker = shownPicker();
    ASSERT_TRUE(picker);
    // The five are the owner and the four members of the scenario. They arrive from the service
    // after the picker has opened.
    ASSERT_TRUE(waitFor([&] { return picker->members().size() == 5; }));
    // The table makes its cells during layout. Without this pass the rows just loaded may have no
    // cell to tap.
    picker->view()->layoutIfNeeded();
    // "member1" is picked before "admin1", and the mentions have to follow that order of picking.
    for (const char* userId : { "member1", "admin1" }) {
        size_t row = 0;
        while (row < picker->members().size() && picker->members()[row].userId != userId)
            ++row;
        ASSERT_LT(row, picker->members().size());
        tapView(*picker->tableView()->cellForRowAtIndexPath({ 0, row }));
    }
    tapView(*picker->doneButton());
    // The group name card wins over the nickname: "member1" has both and appears by the card,
    // while "admin1" has only a nickname. The picker also replaces the "@" that opened it, so no
    // second one is left in front.
    EXPECT_EQ(text.text(), "hi @群名片 @管理  ");
    ASSERT_EQ(chat->atUserList().size(), 2u);
    EXPECT_EQ(chat->atUserList()[1].userId, "admin1");
    EXPECT_TRUE(text.isFirstResponder());

    // The blank after the last mention takes it whole, and its member.
    text.deleteBackward();
    text.deleteBackward();
    EXPECT_EQ(text.text(), "hi @群名片 ");
    ASSERT_EQ(chat->atUserList().size(), 1u);
    EXPECT_EQ(chat->atUserList()[0].userId, "member1");

    text.insertText("\n");
    ASSERT_TRUE(waitFor([&] { return !peerInbox.messages.empty(); }));
    EXPECT_EQ(chatControllerTextOf(peerInbox.messages.back()), "hi @群名片 ");
    // The ids sent with the message match what is left in the text. The member whose mention was
    // deleted must not be notified.
    EXPECT_EQ(peerInbox.messages.back().groupAtUserList, (std::vector<std::string> { "member1" }));
    // Sending clears the list, or the next message would mention the same member again.
    EXPECT_TRUE(chat->atUserList().empty());
    peer.removeAdvancedMsgListener(&peerInbox);
}

TEST_F(ChatControllerTest, OneToOneChatOpensNoPickerButAnAvatarLongPressMentions)
{
    openChat(peerConversation());
    ui::TextView& text = *bar()->inputTextView();
    ASSERT_TRUE(text.becomeFirstResponder());
    text.insertText("@");
    EXPECT_EQ(shownPicker(), nullptr);

    // The peer's message as its row carries it.
    auto row = std::make_shared<TextMessageCellData>(vendors::im::MsgDirectionIncoming);
    // The row is built by hand with just the fields a mention needs, so no message has to be
    // exchanged in this test.
    row->innerMessage = std::make_shared<V2TIMMessage>();
    row->innerMessage->sender = "member1";
    row->innerMessage->nickName = "成员一";
    row->innerMessage->userID = "member1";
    chat->messageController()->onLongPressMessageAvatar(*cellFor(row));
    // The "@" typed before stays, and the mention adds its own sign, the name and a blank. This
    // differs from the picker, which replaces the sign that opened it.
    EXPECT_EQ(text.text(), "@@成员一 ");
    ASSERT_EQ(chat->atUserList().size(), 1u);
    EXPECT_EQ(chat->atUserList()[0].userId, "member1");
}

TEST_F(ChatControllerTest, AnAvatarTapNoListenerTakesLooksTheProfileUp)
{
    testsupport::ScopedTempDir folder { "chat-transcript" };
    // The transcript goes to a file in the test's own folder, where the lookup leaves a line that
    // can be read back.
    ASSERT_TRUE(foundation::Transcript::shared().open(folder / "transcript.jsonl"));
    openChat(groupConversation());
    auto cell = cellFor(receivedRow("tap my face"));
    // No listener is registered in this test, so nobody takes the tap and the chat's default
    // handling runs.
    chat->messageController()->onSelectMessageAvatar(*cell);

    const auto profileLines = [&] {
        std::vector<nlohmann::json> lines;
        std::ifstream in(folder / "transcript.jsonl");
        for (std::string line; std::getline(in, line);) {
            // The file is read while it may still be written to. Parsing without exceptions turns
            // an incomplete line into a discarded value, which the next check skips, and the
            // following poll reads it again.
            const nlohmann::json entry = nlohmann::json::parse(line, nullptr, false);
            if (entry.is_object() && entry.value("kind", "") == "chat-profile")
                lines.push_back(entry);
        }
        return lines;
    };
    ASSERT_TRUE(waitFor([&] { return !profileLines().empty(); }));
    const nlohmann::json line = profileLines().front();
    EXPECT_EQ(line.value("page", ""), "user");
    EXPECT_EQ(line.value("userID", ""), "member1");
    // The fallback of -1 makes a missing field fail the comparison instead of throwing.
    EXPECT_EQ(line.value("actionType", -1), 1);
}

TEST_F(ChatControllerTest, TheDraftIsSavedTrimmedOnLeavingAndComesBackWithTheRow)
{
    openChat(groupConversation());
    // Blanks, tabs and line breaks stand at both ends, and blanks also between the words. Only
    // those at the ends may go.
    bar()->inputTextView()->setText("  \n draft to keep \t\n");
    closeChat();
    const std::string conversationID = groupConversation().conversationID;
    // Read back from the service and not from the chat, which no longer exists at this point.
    EXPECT_EQ(draftOnService(conversationID), "draft to keep");

    // The chat does not fetch the draft itself. It comes in with the conversation data, so the
    // stored text is passed along here.
    openChat(groupConversation(draftOnService(conversationID)));
    EXPECT_EQ(bar()->getInput(), "draft to keep");

    // An empty input clears the stored draft.
    bar()->clearInput();
    closeChat();
    // A failed request would give a text starting with "failed: ", so an empty string really means
    // that the draft was cleared.
    EXPECT_EQ(draftOnService(conversationID), "");
}

// A tap on the message list puts away whatever is up under the bar (the
// keyboard, the emoji panel or the more panel) wherever it lands outside a
// message's own content: on the time tip's row, beside the player's own
// bubble, beside another's bubble on an upper row, on the border of two
// rows and below the last one. The taps go through the window's touch
// dispatch, as a finger's do.
TEST_F(ChatControllerTest, ATapOnTheListPutsAwayTheKeyboardAndThePanels)
{
    page->setFrame(panel->bounds());
    openChat(groupConversation());
    receivedRow("上面一条");
    ui::TextView& text = *bar()->inputTextView();
    ASSERT_TRUE(text.becomeFirstResponder());
    text.insertText("我的消息");
    text.insertText("\n");
    const auto& rows = chat->messageController()->uiMsgs();
    ASSERT_TRUE(waitFor([&] {
        return !rows.empty() && rows.back()->direction == vendors::im::MsgDirectionOutgoing
            && rows.back()->status == vendors::im::MsgStatus_Succ;
    }));
    // Sending leaves the keyboard up, so the input is put back to rest here. The heights below are
    // compared with this state.
    chat->inputController()->reset();
    settle(std::chrono::milliseconds(500));

    ui::TableView& table = *chat->messageController()->tableView();
    const auto rowOnScreen = [&](size_t row) {
        const auto cell = table.cellForRowAtIndexPath({ 0, row });
        // Without a cell the result is an empty rectangle, so a spot computed from it would lie
        // near the window's corner and not on the row.
        return cell ? cell->convertRect(cell->bounds(), nullptr) : ui::Rect {};
    };
    const auto rowOf = [&](const auto& matches) {
        const auto found = std::find_if(rows.begin(), rows.end(), matches);
        // A row that is not found gives the number of rows, which is one past the last index and
        // has no cell.
        return static_cast<size_t>(found - rows.begin());
    };
    struct Spot {
        const char* name;
        // A function and not a fixed point, because opening the keyboard or a panel moves the
        // rows. It is called after that movement has ended.
        std::function<ui::Point()> at;
    };
    const Spot spots[] = {
        { "on the time tip's row",
            [&] {
                const ui::Rect tip = rowOnScreen(rowOf([](const auto& row) {
                    return std::dynamic_pointer_cast<SystemMessageCellData>(row) != nullptr;
                }));
                // 15 from the edge keeps clear of the tip's centred text.
                return ui::Point { tip.minX() + 15, tip.midY() };
            } },
        { "beside the player's own bubble",
            [&] {
                const ui::Rect mine = rowOnScreen(rows.size() - 1);
                // The player's own bubble stands at the right, so the left end of its row is
                // empty. For another member's message it is the other way round, and the point is
                // taken near the right end.
                return ui::Point { mine.minX() + 15, mine.midY() };
            } },
        { "beside another's bubble on an upper row",
            [&] {
                const ui::Rect theirs = rowOnScreen(rowOf([](const auto& row) {
                    return row->innerMessage && chatControllerTextOf(*row->innerMessage) == "上面一条";
                }));
                return ui::Point { theirs.maxX() - 15, theirs.midY() };
            } },
        { "on the border of two rows", [&] { return ui::Point { 195, rowOnScreen(rows.size() - 1).minY() }; } },
        { "below the last row", [&] { return ui::Point { 195, rowOnScreen(rows.size() - 1).maxY() + 20 }; } },
    };
    struct Opener {
        const char* name;
        std::function<void()> open;
        std::function<bool()> isUp;
    };
    const auto& faces = chat->inputController()->faceView();
    const auto& more = chat->inputController()->moreView();
    const Opener openers[] = {
        { "keyboard", [&] { tapView(text); }, [&] { return text.isFirstResponder() && ui::Keyboard::shared().isVisible(); } },
        { "emoji panel", [&] { tapView(*bar()->faceButton()); }, [&] { return !faces->isHidden(); } },
        { "more panel", [&] { tapView(*bar()->moreButton()); }, [&] { return !more->isHidden(); } },
    };
    // The height of the list with nothing open. With the page as high as the panel it is 844 - 49
    // - 6 = 789, and each round has to come back to it.
    const double restingList = page->bounds().height() - 49 - ChatController::kBottomGap;
    ASSERT_EQ(chat->messageController()->view()->frame().height(), restingList);
    for (const Opener& opener : openers) {
        // Three openers and five spots give fifteen rounds in the same chat. Each round starts
        // from the rest state that the one before has just proved.
        for (const Spot& spot : spots) {
            SCOPED_TRACE(std::string(opener.name) + ", tap " + spot.name);
            opener.open();
            settle(std::chrono::milliseconds(500));
            ASSERT_TRUE(opener.isUp());
            // Shows that the keyboard or panel really took room from the list, so the return to
            // full height below means something.
            ASSERT_LT(chat->messageController()->view()->frame().height(), restingList);
            const ui::Point at = spot.at();
            // Guards the test itself: a point below the list would land on the bar or the panel,
            // and the tap would then prove nothing about the list.
            ASSERT_LT(at.y, chat->messageController()->view()->convertRect(
                                chat->messageController()->view()->bounds(), nullptr).maxY()) << "on the list";
            tapScreen(at);
            settle(std::chrono::milliseconds(500));
            EXPECT_FALSE(text.isFirstResponder());
            EXPECT_FALSE(ui::Keyboard::shared().isVisible());
            EXPECT_TRUE(faces->isHidden());
            EXPECT_TRUE(more->isHidden());
            EXPECT_EQ(chat->inputController()->status(), vendors::im::InputStatus::Input);
            EXPECT_FALSE(bar()->faceButton()->isHidden()) << "the bar is back to typing";
            EXPECT_EQ(chat->messageController()->view()->frame().height(), restingList);
        }
    }
}

TEST_F(ChatControllerTest, AMenuShownWhileTypingKeepsTheKeyboard)
{
    openChat(groupConversation());
    auto cell = cellFor(receivedRow("menu please"));
    MessageListController& list = *chat->messageController();
    ui::TextView& text = *bar()->inputTextView();

    // False tells the list that there is no focused input to preserve, so the menu can be shown in
    // the usual way.
    EXPECT_EQ(chat->messageControllerWillShowMenuInCell(list, *cell), std::optional<bool>(false));
    ASSERT_TRUE(text.becomeFirstResponder());
    EXPECT_EQ(chat->messageControllerWillShowMenuInCell(list, *cell), std::optional<bool>(true));
    // The text field stays first responder, which keeps the keyboard up, while the cell is put
    // next in the chain so that the menu's actions can find it.
    EXPECT_EQ(text.overrideNextResponder().get(), static_cast<ui::Responder*>(cell.get()));
    chat->didHideMenuInMessageController(list);
    // The link to the cell has to go with the menu, or the field would go on passing actions to a
    // row that no longer shows one.
    EXPECT_EQ(text.overrideNextResponder(), nullptr);

    // A tap on the list puts the keyboard away.
    chat->didTapInMessageController(list);
    EXPECT_FALSE(text.isFirstResponder());
    EXPECT_EQ(chat->inputController()->status(), vendors::im::InputStatus::Input);
}
