/*
 * Checks what a chat cell shows for a message, from badges and bubble to avatar and read receipt,
 * and which taps it hands to its delegate. Most messages come in through the test's IM service
 * with their sender's claims as JSON in cloudCustomData; the shared MessageDataProvider turns them
 * into cell data, which then fills a cell. Claims of power show only after a SenderBadgeCheck for
 * the group has confirmed the sender, and its answer comes later, so tests wait for it before they
 * read the cell. Other claims, such as the level title, need no such answer.
 */
#include "ChatCellsTestSupport.h"

#include "platform/core/HVSDKResource.h"
#include "platform/im_chat/BubbleMessageCell.h"
#include "platform/im_chat/BubbleMessageCellData.h"
#include "platform/im_chat/ImKitImages.h"
#include "platform/im_chat/KitMessageCellData.h"
#include "platform/im_chat/KitMessageCells.h"
#include "platform/im_chat/SenderBadgeCheck.h"

#include "os/ui/ActivityIndicator.h"
#include "os/ui/Automation.h"
#include "os/ui/GestureRecognizer.h"
#include "os/ui/ImageView.h"
#include "os/ui/Label.h"
#include "os/ui/Window.h"

#include <map>
#include <string>

namespace {

using chatcellstest::ChatCellsTest;

// Which picture an image view shows, by the bundle image it equals.
std::string badgePictureName(const std::shared_ptr<const ui::Image>& image)
{
    if (!image)
        return "none";
    // Compares pixels, not pointers, so another loaded copy of the same picture still matches. A
    // picture that is neither badge gives "other", so a test that expects "none" fails on it.
    for (const char* name : { "chat_super", "chat_admin" }) {
        const auto known = hv_imagePathForResource(name);
        if (known && known->rgba() == image->rgba())
            return name;
    }
    return "other";
}

// The name line as text, the manager tag written as "[tag]".
std::string badgeNameLine(const ui::Label& label)
{
    std::string line;
    // A run with an attachment counts as the tag and its own text is dropped, so an attachment
    // followed by " 平台管理" reads "[tag] 平台管理". The place of the tag in the line is thereby checked
    // too.
    for (const ui::TextRun& run : label.attributedText().runs())
        line += run.attachment ? "[tag]" : run.text;
    return line;
}

// Records the taps the cell hands on.
class RecordingCellDelegate final : public MessageCellDelegate {
public:
    void onLongPressMessage(MessageCell&) override { calls.push_back("longPressMessage"); }
    void onRetryMessage(MessageCell&) override { calls.push_back("retry"); }
    void onSelectMessage(MessageCell&) override { calls.push_back("selectMessage"); }
    void onSelectMessageAvatar(MessageCell&) override { calls.push_back("selectAvatar"); }
    void onLongPressMessageAvatar(MessageCell&) override { calls.push_back("longPressAvatar"); }
    void onClickLevelLabel(MessageCell&) override { calls.push_back("level"); }
    // One list for all kinds of calls, so a comparison also catches a wrong order, a repeat or an
    // extra call.
    std::vector<std::string> calls;
};

class MessageCellTest : public ChatCellsTest {
protected:
    // A text cell of the chat filled with the message, once the chat's check
    // answered about its sender (the cell itself asks only about claims).
    std::shared_ptr<TextMessageCell> shownCell(const std::shared_ptr<vendors::im::V2TIMMessage>& message)
    {
        // Asked outright, because the wait below needs an answer even for a sender whose message
        // claims nothing.
        check->check(message->sender);
        auto cell = std::make_shared<TextMessageCell>("text");
        cell->setBadgeCheck(check);
        cell->setFrame(ui::Rect(0, 0, 390, 120));
        cell->fillWithData(MessageDataProvider::shareInstance().getCellData(message));
        const std::string sender = message->sender;
        // A value here means the check has answered, not that it granted anything: an ordinary
        // member ends the wait as well. EXPECT is used because ASSERT can't stand in a function
        // that returns a value.
        EXPECT_TRUE(waitFor([&] {
            return check->confirmedRole(sender).has_value() && check->confirmedAdministrator(sender).has_value();
        })) << sender;
        // Laid out only now, since the answer can fill the cell again.
        cell->layoutIfNeeded();
        return cell;
    }

    std::shared_ptr<vendors::im::V2TIMMessage> textFrom(const std::string& sender, const std::string& badges)
    {
        // The claims go in as the raw JSON text, so a test can send a number, a quoted number or
        // nonsense for the same key.
        return receive({ { "sender", sender }, { "groupID", chatcellstest::kChatGroup }, { "elemType", "text" },
            { "text", "你好" }, { "cloudCustomData", badges } });
    }

    std::shared_ptr<SenderBadgeCheck> check = SenderBadgeCheck::create(chatcellstest::kChatGroup);
};

TEST_F(MessageCellTest, PowerBadgesShowOnlyWhereTheChatConfirmsThem)
{
    struct Row {
        const char* sender;
        const char* badges;
        const char* roleBadge;
        const char* name;
    };
    // A role badge needs a claim that equals the confirmed role: admin1 gets the picture for 300,
    // but claiming 400 gives no badge at all rather than the lower one. The claim may be a number
    // or a numeric text, while "abc" counts as none. The manager tag needs both sides as well:
    // mgr1 loses it with isManager 0, and member1 doesn't get it with isManager 1.
    const Row rows[] = {
        { "owner", R"({"ownerRole":"400"})", "chat_super", "群主" },
        { "owner", R"({"ownerRole":400})", "chat_super", "群主" },
        { "member1", R"({"ownerRole":400})", "none", "群名片" },
        { "admin1", R"({"ownerRole":200})", "none", "管理" },
        { "admin1", R"({"ownerRole":300})", "chat_admin", "管理" },
        { "admin1", R"({"ownerRole":400})", "none", "管理" },
        { "admin1", R"({"ownerRole":"abc"})", "none", "管理" },
        { "mgr1", R"({"isManager":1})", "none", "[tag] 平台管理" },
        { "member1", R"({"isManager":1})", "none", "群名片" },
        { "mgr1", R"({"isManager":0})", "none", "平台管理" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.sender) + " " + row.badges);
        const auto message = textFrom(row.sender, row.badges);
        ASSERT_TRUE(message);
        // A new cell for each row, so nothing shown for an earlier row can carry over.
        const auto cell = shownCell(message);
        EXPECT_EQ(badgePictureName(cell->identityImageView().image()), row.roleBadge);
        // The picture and the hidden flag are checked apart: the view must be hidden exactly where
        // no badge is expected.
        EXPECT_EQ(cell->identityImageView().isHidden(), std::string(row.roleBadge) == "none");
        EXPECT_EQ(badgeNameLine(cell->nameLabel()), row.name);
    }
}

TEST_F(MessageCellTest, UntilTheCheckAnswersNoPowerBadgeShowsAndTheAnswerFillsTheCellAgain)
{
    // Doesn't use shownCell, which would wait for the answer and so pass over the state this test
    // is about.
    const auto message = textFrom("owner", R"({"ownerRole":400})");
    ASSERT_TRUE(message);
    auto cell = std::make_shared<TextMessageCell>("text");
    cell->setBadgeCheck(check);
    cell->fillWithData(MessageDataProvider::shareInstance().getCellData(message));
    // Read straight after the fill, before the test waits for anything.
    EXPECT_TRUE(cell->identityImageView().isHidden());
    // The test doesn't fill the cell a second time; the badge can only come from the cell filling
    // itself once the check has answered.
    ASSERT_TRUE(waitFor([&] { return !cell->identityImageView().isHidden(); }));
    EXPECT_EQ(badgePictureName(cell->identityImageView().image()), "chat_super");

    // A cell without a check shows no power badge at all.
    auto unchecked = std::make_shared<TextMessageCell>("text");
    // Uses the same message, whose sender has been confirmed by now, so the missing check is the
    // only reason for the hidden badge.
    unchecked->fillWithData(MessageDataProvider::shareInstance().getCellData(message));
    EXPECT_TRUE(unchecked->identityImageView().isHidden());
}

TEST_F(MessageCellTest, ADemotedAdministratorsOldMessagesLoseTheBadgeInTheNextChat)
{
    const auto message = textFrom("admin1", R"({"ownerRole":300})");
    ASSERT_TRUE(message);
    EXPECT_EQ(badgePictureName(shownCell(message)->identityImageView().image()), "chat_admin");
    // The 200 inside the request is the new role; the 200u it is compared with is the result of
    // the control call.
    ASSERT_EQ(im->control("role",
                  nlohmann::json({ { "groupID", chatcellstest::kChatGroup }, { "userID", "admin1" }, { "role", 200 },
                      { "opUser", "owner" } })
                      .dump()),
        200u);
    // The message still claims 300. Only the answer of the new check differs, so the badge goes
    // without any change to the message.
    check = SenderBadgeCheck::create(chatcellstest::kChatGroup);
    EXPECT_TRUE(shownCell(message)->identityImageView().isHidden());
}

TEST_F(MessageCellTest, TheManagerTagSitsOnTheAvatarsSideOfTheName)
{
    // The flag is a quoted "1" here and a plain number in the own message below; both count as a
    // claim.
    const auto incoming = textFrom("mgr1", R"({"isManager":"1"})");
    ASSERT_TRUE(incoming);
    EXPECT_EQ(badgeNameLine(shownCell(incoming)->nameLabel()), "[tag] 平台管理");

    vendors::im::V2TIMMessage own = vendors::im::V2TIMManager::sharedInstance().createTextMessage("我");
    own.cloudCustomData = R"({"isManager":1,"ownerRole":200,"ownerIsVip":0})";
    const auto sent = sendOwn(own);
    ASSERT_TRUE(sent);
    const auto cell = shownCell(sent);
    EXPECT_EQ(cell->messageData()->direction, vendors::im::MsgDirectionOutgoing);
    // The name comes from the cell data, so the test needs no fixed name for the logged-in user.
    // The tag now follows the name, where the incoming message has it in front.
    EXPECT_EQ(badgeNameLine(cell->nameLabel()), cell->messageData()->name + " [tag]");
}

TEST_F(MessageCellTest, TheClaimsWithoutPowerShowAsSentAndAReusedCellKeepsNothing)
{
    // Three messages from the most decorated to the plainest: a VIP with a level object, a level
    // given as bare text without VIP, and one without any claims. In this order, whatever a reused
    // cell failed to clear would still be visible in the next step.
    const auto vip = textFrom("member1",
        R"({"ownerIsVip":1,"RLevel":{"name":"王者","background":"#3366FF"},"ownerRole":200})");
    const auto textTitle = textFrom("member1", R"({"ownerIsVip":0,"RLevel":"王者"})");
    const auto plain = receive({ { "sender", "owner" }, { "groupID", chatcellstest::kChatGroup },
        { "elemType", "text" }, { "text", "无徽章" } });
    ASSERT_TRUE(vip && textTitle && plain);

    const auto cell = shownCell(vip);
    EXPECT_EQ(cell->bubbleStyle(), 1);
    EXPECT_FALSE(cell->avatarBoxView().isHidden());
    EXPECT_TRUE(cell->avatarBoxView().animatedImage());
    EXPECT_FALSE(cell->levelLabel().isHidden());
    EXPECT_EQ(cell->levelLabel().text(), "王者");
    // The blue part comes from the claimed "#3366FF", where FF is 255 of 255 and so 1.0. That
    // colour has no alpha digits; the 0.8 is the cell's own.
    EXPECT_NEAR(cell->levelLabel().backgroundColor().alpha, 0.8, 1e-9);
    EXPECT_NEAR(cell->levelLabel().backgroundColor().blue, 1.0, 1e-9);
    EXPECT_EQ(cell->bubbleView().image(), cell->bubbleData()->bubble_privilege);
    EXPECT_FALSE(cell->bubbleGifView().isHidden());
    EXPECT_TRUE(cell->bubbleGifView().animatedImage());

    // The same cell goes through all three messages, with prepareForReuse before each new fill,
    // the way a list recycles its rows.
    cell->prepareForReuse();
    cell->fillWithData(MessageDataProvider::shareInstance().getCellData(textTitle));
    EXPECT_EQ(cell->bubbleStyle(), 0);
    EXPECT_TRUE(cell->avatarBoxView().isHidden());
    // A level given as text, not as an object with a name and a background, shows no label.
    EXPECT_TRUE(cell->levelLabel().isHidden());

    cell->prepareForReuse();
    cell->fillWithData(MessageDataProvider::shareInstance().getCellData(plain));
    // The sender is the group's owner, but without a claim there is no badge to show. The 群主
    // expected at the end is the sender's name, not a tag.
    EXPECT_TRUE(cell->identityImageView().isHidden());
    EXPECT_TRUE(cell->avatarBoxView().isHidden());
    EXPECT_TRUE(cell->levelLabel().isHidden());
    EXPECT_EQ(cell->bubbleStyle(), 0);
    EXPECT_EQ(cell->bubbleView().image(), cell->bubbleData()->bubble);
    EXPECT_TRUE(cell->bubbleGifView().isHidden());
    EXPECT_EQ(badgeNameLine(cell->nameLabel()), "群主");
}

TEST_F(MessageCellTest, AFailedMessagesMarkAsksForTheResendAndOnlyThen)
{
    const auto message = textFrom("member1", R"({"ownerIsVip":0})");
    ASSERT_TRUE(message);
    auto data = MessageDataProvider::shareInstance().getCellData(message);
    auto delegate = std::make_shared<RecordingCellDelegate>();
    // Automation taps land on what lies at a spot on the screen, so the cell has to sit in a
    // visible window and be laid out before each tap.
    auto window = std::make_shared<ui::Window>(ui::Rect(0, 0, 390, 844));
    window->makeKeyAndVisible();
    auto cell = std::make_shared<TextMessageCell>("text");
    cell->setDelegate(delegate);
    cell->setFrame(ui::Rect(0, 100, 390, 120));
    window->addSubview(cell);

    // The status is set by hand on the data and reaches the screen only through the next
    // fillWithData, so every change of status is followed by a fill.
    data->status = vendors::im::MsgStatus_Fail;
    cell->fillWithData(data);
    window->layoutIfNeeded();
    ASSERT_TRUE(cell->retryView().image());
    EXPECT_EQ(cell->retryView().image(), imKitImage("msg_error"));
    EXPECT_FALSE(cell->indicator().isAnimating());
    ASSERT_TRUE(ui::Automation::tap(cell->retryView()));
    settle(std::chrono::milliseconds(50));
    EXPECT_EQ(delegate->calls, std::vector<std::string>({ "retry" }));

    data->status = vendors::im::MsgStatus_Sending_2;
    cell->fillWithData(data);
    window->layoutIfNeeded();
    EXPECT_TRUE(cell->indicator().isAnimating());
    EXPECT_FALSE(cell->retryView().image());
    // Taps the same spot while the message is sending. The short wait gives a wrong call time to
    // arrive, and the list must still hold just the one "retry".
    ASSERT_TRUE(ui::Automation::tap(cell->retryView()));
    settle(std::chrono::milliseconds(50));
    EXPECT_EQ(delegate->calls, std::vector<std::string>({ "retry" }));

    // The other taps reach their operations; a long press is told once.
    ASSERT_TRUE(ui::Automation::tap(cell->avatarView()));
    ASSERT_TRUE(ui::Automation::tap(cell->container()));
    const auto press = ui::Automation::beginPress(cell->container());
    ASSERT_TRUE(press);
    // Held long enough for the long press to fire. Letting go afterwards must not count as a tap,
    // so the list gains one "longPressMessage" and no second "selectMessage".
    settle(std::chrono::milliseconds(1500));
    ui::Automation::endPress(*press);
    settle(std::chrono::milliseconds(50));
    EXPECT_EQ(delegate->calls,
        std::vector<std::string>({ "retry", "selectAvatar", "selectMessage", "longPressMessage" }));
    // Hides the window so that it doesn't stay on screen for the tests that follow.
    window->setHidden(true);
}

// The rows lie in a list that puts the keyboard away on any tap beside the
// cells' own targets. The failure mark's spot takes a tap only while it
// shows the mark; on any other row the spot is empty and the tap goes to
// what lies under it: the list beside a text, a system tip's own body
// (which the list controller leaves alone) on a tip.
TEST_F(MessageCellTest, OnlyAFailedMessagesMarkTakesTapsAtItsSpot)
{
    const auto message = textFrom("member1", R"({"ownerIsVip":0})");
    ASSERT_TRUE(message);
    auto window = std::make_shared<ui::Window>(ui::Rect(0, 0, 390, 844));
    window->makeKeyAndVisible();
    auto list = std::make_shared<ui::View>(ui::Rect(0, 0, 390, 844));
    int listTaps = 0;
    auto listTap = std::make_shared<ui::TapGestureRecognizer>([&](ui::GestureRecognizer&) { ++listTaps; });
    // The list's recognizer doesn't cancel touches in the views below it, so it can watch for taps
    // without taking them away from the cells.
    listTap->setCancelsTouchesInView(false);
    list->addGestureRecognizer(listTap);
    window->addSubview(list);

    // Made directly, not through the provider, because a tip needs no message here. Its status in
    // the table is the initial one, so it never shows the mark.
    auto tip = std::make_shared<SystemMessageCellData>(vendors::im::MsgDirectionIncoming);
    tip->content = "小明 加入了群聊";
    struct Row {
        const char* name;
        std::shared_ptr<MessageCell> cell;
        std::shared_ptr<vendors::im::MessageCellData> data;
        vendors::im::MsgStatus status;
        std::vector<std::string> calls;
        int listTaps;
    };
    // In each row the tap ends in exactly one place: either the delegate gets one call and the
    // list counts 0, or the delegate gets none and the list counts 1.
    const Row rows[] = {
        { "failed text", std::make_shared<TextMessageCell>("text"), MessageDataProvider::shareInstance().getCellData(message),
            vendors::im::MsgStatus_Fail, { "retry" }, 0 },
        { "sending text", std::make_shared<TextMessageCell>("text"), MessageDataProvider::shareInstance().getCellData(message),
            vendors::im::MsgStatus_Sending, {}, 1 },
        { "still sending text", std::make_shared<TextMessageCell>("text"),
            MessageDataProvider::shareInstance().getCellData(message), vendors::im::MsgStatus_Sending_2, {}, 1 },
        { "sent text", std::make_shared<TextMessageCell>("text"), MessageDataProvider::shareInstance().getCellData(message),
            vendors::im::MsgStatus_Succ, {}, 1 },
        { "system tip", std::make_shared<SystemMessageCell>("system"), tip, vendors::im::MsgStatus_Init,
            { "selectMessage" }, 0 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto delegate = std::make_shared<RecordingCellDelegate>();
        row.cell->setDelegate(delegate);
        row.cell->setFrame(ui::Rect(0, 100, 390, 120));
        list->addSubview(row.cell);
        // Set right before the fill, since several rows ask the provider for data of the same
        // message. Each row thus shows its own status even if they should share one data object.
        row.data->status = row.status;
        row.cell->fillWithData(row.data);
        window->layoutIfNeeded();
        // The recognizer serves all rows, so its count starts again at zero for each, while the
        // delegate is new in every row.
        listTaps = 0;
        // Taps at the mark's place even where the mark is hidden; what receives the tap is the
        // point of the test.
        ASSERT_TRUE(ui::Automation::tap(row.cell->retryView()));
        settle(std::chrono::milliseconds(50));
        EXPECT_EQ(row.cell->retryView().isHidden(), row.status != vendors::im::MsgStatus_Fail);
        EXPECT_EQ(delegate->calls, row.calls);
        EXPECT_EQ(listTaps, row.listTaps);
        // The next row's cell gets the same frame, so this one must go or the two would lie on top
        // of each other.
        row.cell->removeFromSuperview();
    }
    window->setHidden(true);
}

TEST_F(MessageCellTest, AnOutgoingOneToOneMessageShowsItsReadReceiptLeftOfTheBody)
{
    // Built and marked as sent and read by hand, without the service. A userID with no groupID is
    // what makes it a one-to-one message.
    vendors::im::V2TIMMessage base = vendors::im::V2TIMManager::sharedInstance().createTextMessage("你好");
    base.isSelf = true;
    base.sender = "me";
    base.status = vendors::im::V2TIM_MSG_STATUS_SEND_SUCC;
    base.userID = "member1";
    base.isPeerRead = true;
    auto direct = std::make_shared<vendors::im::V2TIMMessage>(base);
    auto data = MessageDataProvider::shareInstance().getCellData(direct);
    ASSERT_TRUE(data);
    auto cell = std::make_shared<TextMessageCell>("text");
    cell->setFrame(ui::Rect(0, 0, 390, 120));
    cell->fillWithData(data);
    cell->layoutIfNeeded();
    EXPECT_FALSE(cell->readReceiptLabel().isHidden());
    EXPECT_EQ(cell->readReceiptLabel().text(), kitText("messageRead"));
    // The receipt's right edge may touch the body's left edge but not pass it.
    EXPECT_LE(cell->readReceiptLabel().frame().maxX(), cell->container().frame().minX());

    // Only the conversation changes; the message is still the user's own, sent and read. The
    // hidden label therefore depends on the group alone. The earlier message is a copy of base and
    // keeps its userID.
    base.userID.clear();
    base.groupID = chatcellstest::kChatGroup;
    auto inGroup = std::make_shared<vendors::im::V2TIMMessage>(base);
    auto groupCell = std::make_shared<TextMessageCell>("text");
    groupCell->fillWithData(MessageDataProvider::shareInstance().getCellData(inGroup));
    EXPECT_TRUE(groupCell->readReceiptLabel().isHidden());
}

TEST_F(MessageCellTest, TheAvatarFollowsItsUrlUntilTheCellIsReused)
{
    chatcellstest::CountingPictures pictures;
    ASSERT_TRUE(pictures.ready());
    const auto placeholder = imKitImage("hb");
    auto first = std::make_shared<TextMessageCellData>(vendors::im::MsgDirectionIncoming);
    first->avatarImage = placeholder;
    auto second = std::make_shared<TextMessageCellData>(vendors::im::MsgDirectionIncoming);
    auto cell = std::make_shared<TextMessageCell>("text");
    cell->fillWithData(first);
    EXPECT_EQ(cell->avatarView().image(), placeholder);

    first->setAvatarUrl(pictures.url("a.png"));
    // The URL is set on the data, not on the cell: a filled cell keeps following its data. The
    // wait asks for a picture that is neither the placeholder nor empty, so a gap between the two
    // doesn't end it early.
    ASSERT_TRUE(waitFor([&] { return cell->avatarView().image() != placeholder && cell->avatarView().image(); }));
    EXPECT_EQ(pictures.requests(), 1);

    cell->prepareForReuse();
    // Reuse also puts the receipt text back to unread, whatever the last message showed.
    EXPECT_EQ(cell->readReceiptLabel().text(), kitText("messageUnread"));
    cell->fillWithData(second);
    // The cell now belongs to the second data, so a new URL on the first must not load anything:
    // the count stays at 1. The second has neither URL nor picture, which leaves the avatar empty.
    first->setAvatarUrl(pictures.url("b.png"));
    // That no request comes can only be seen by waiting, so this gives a wrong one time to reach
    // the server.
    settle(std::chrono::milliseconds(200));
    EXPECT_EQ(pictures.requests(), 1);
    EXPECT_FALSE(cell->avatarView().image());
}

TEST_F(MessageCellTest, BubbleDataCopiesTheDefaultsOfItsDirectionAtCreation)
{
    const BubbleMessageCellData outgoing(vendors::im::MsgDirectionOutgoing);
    const BubbleMessageCellData incoming(vendors::im::MsgDirectionIncoming);
    // Stops the test if a picture is missing, because the checks below dereference these pointers.
    ASSERT_TRUE(outgoing.bubble && incoming.bubble && outgoing.bubble_privilege);
    EXPECT_EQ(outgoing.bubble->rgba(), imKitImage("SenderTextNodeBkg")->rgba());
    EXPECT_EQ(incoming.bubble->rgba(), imKitImage("ReceiverTextNodeBkg")->rgba());
    // Cap insets are compared apart from the pixels, as equal pixels say nothing about how the
    // bubble stretches.
    EXPECT_EQ(outgoing.bubble->capInsets(), (ui::EdgeInsets { 10, 10, 10, 10 }));
    EXPECT_EQ(incoming.bubble_privilege->rgba(), imKitImage("chat_bubble_privilege")->rgba());
    EXPECT_EQ(incoming.bubble_privilege->capInsets(), (ui::EdgeInsets { 18, 18, 15, 15 }));
    EXPECT_TRUE(outgoing.bubbleGif_privilege);
    EXPECT_EQ(outgoing.bubbleTop, 2);
    EXPECT_EQ(outgoing.bubbleTop_privilege, -2);

    // A default set later reaches only data made after it.
    BubbleMessageCellData::setOutgoingBubble(nullptr);
    const BubbleMessageCellData later(vendors::im::MsgDirectionOutgoing);
    EXPECT_FALSE(later.bubble);
    EXPECT_TRUE(outgoing.bubble);
}

} // namespace
