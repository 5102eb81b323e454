/*
 * Drives the kit's input area mostly through its buttons and text view, and checks both the area's
 * own state and what it hands to its delegate. The fixture builds the area around the chat's bar
 * inside the host screen, while a recording delegate keeps the calls in order, so a test can
 * compare the latest height or the whole list of messages. The face panel, the keyboard, the more
 * panel and voice input share one status, and a reset brings the area back to the bare bar's
 * height of 49.
 */
#include "ChatInputTestSupport.h"

#include "platform/im_chat/ImKitImages.h"

#include "vendors/im/kit/InputController.h"

#include "os/ui/Button.h"
#include "os/ui/Keyboard.h"

namespace chatinputtest {
namespace {

// Everything the input area tells the chat screen.
class InputAreaRecordingDelegate final : public vendors::im::InputControllerDelegate {
public:
    void inputControllerDidChangeHeight(vendors::im::InputController&, double height) override
    {
        heights.push_back(height);
    }
    void inputControllerDidSendMessage(vendors::im::InputController&, const vendors::im::InputMessage& message) override
    {
        messages.push_back(message);
    }
    void inputControllerDidSelectMoreCell(vendors::im::InputController&, vendors::im::InputMoreCell& cell) override
    {
        // Keeps the key and not the cell, because setMoreMenus can replace the cells before the
        // test compares the record.
        moreKeys.push_back(cell.data().key);
    }
    void inputControllerDidInputAt(vendors::im::InputController&) override { ++atTyped; }
    void inputControllerDidDeleteAt(vendors::im::InputController&, const std::string& text) override
    {
        deleted.push_back(text);
    }

    // Appended to and never overwritten, so tests read back() for the latest height and don't
    // depend on how many changes came before.
    std::vector<double> heights;
    std::vector<vendors::im::InputMessage> messages;
    std::vector<std::string> moreKeys;
    int atTyped = 0;
    std::vector<std::string> deleted;
};

// The kit's input area with the chat's bar, at the bottom of the fixture's
// window, as the chat screen places it.
class InputControllerTest : public ChatInputFixture {
protected:
    void SetUp() override
    {
        ChatInputFixture::SetUp();
        // The first factory makes the kit build the chat's bar instead of its own, and the second
        // supplies the pictures. The unchecked cast of inputBar() below holds only because of the
        // first.
        input = std::make_shared<vendors::im::InputController>(
            [](const ui::Rect& frame) { return std::make_shared<ChatInputBar>(frame); },
            [](const std::string& name) { return imKitImage(name); });
        // Handed over by address; as a fixture member the delegate outlives the area, which
        // TearDown drops.
        input->setDelegate(&areaDelegate);
        host->addChildViewController(input);
        input->view()->setFrame({ 0, 320, 812, 49 });
        host->view()->addSubview(input->view());
        input->didMoveToParentViewController(host.get());
        chatBar = std::static_pointer_cast<ChatInputBar>(input->inputBar());
    }
    void TearDown() override
    {
        // Gives up focus while the bar and the area still exist, since the keyboard is shared and
        // would otherwise stay up into the next test. The area then leaves the host before the
        // base fixture tears down.
        chatBar->inputTextView()->resignFirstResponder();
        chatBar.reset();
        input->view()->removeFromSuperview();
        input->removeFromParentViewController();
        input.reset();
        ChatInputFixture::TearDown();
    }
    // A face button carries its token as its accessibility identifier. The result is null when no
    // face has the token, so callers assert before tapping.
    std::shared_ptr<ui::Button> faceButton(const std::string& token) const
    {
        for (const auto& button : input->faceView()->faceButtons()) {
            if (button->accessibilityIdentifier() == token)
                return button;
        }
        return nullptr;
    }

    InputAreaRecordingDelegate areaDelegate;
    std::shared_ptr<vendors::im::InputController> input;
    std::shared_ptr<ChatInputBar> chatBar;
};

TEST_F(InputControllerTest, EmojiPanelTypesTokensDeletesThemWholeAndSends)
{
    ASSERT_NE(chatBar, nullptr);
    EXPECT_EQ(chatBar->frame(), ui::Rect(0, 0, 812, 49));
    chatBar->faceButton()->sendTouchUpInside();
    EXPECT_EQ(input->status(), vendors::im::InputStatus::InputFace);
    EXPECT_FALSE(input->faceView()->isHidden());
    // The panel starts right under the bar, so its top equals the bar's height and the reported
    // height is the sum of the two.
    EXPECT_EQ(input->faceView()->frame().origin.y, 49);
    EXPECT_EQ(areaDelegate.heights.back(), 49 + vendors::im::InputFaceView::kHeight);
    ASSERT_EQ(input->faceView()->faceButtons().size(), 16u);
    ASSERT_TRUE(input->faceView()->faceButtons()[0]->image().has_value()) << "the bundle draws the emoji";

    const auto smile = faceButton("[微笑]");
    ASSERT_NE(smile, nullptr);
    // The two taps append to the text already there. One delete then takes a whole token, from
    // "hi[微笑][微笑]" to "hi[微笑]", and not just the closing bracket.
    chatBar->inputTextView()->setText("hi");
    smile->sendTouchUpInside();
    smile->sendTouchUpInside();
    EXPECT_EQ(chatBar->getInput(), "hi[微笑][微笑]");
    input->faceView()->deleteButton()->sendTouchUpInside();
    EXPECT_EQ(chatBar->getInput(), "hi[微笑]");
    input->faceView()->sendButton()->sendTouchUpInside();
    ASSERT_EQ(areaDelegate.messages.size(), 1u);
    EXPECT_EQ(areaDelegate.messages[0].kind, vendors::im::InputMessage::Kind::Text);
    // The message carries the token as plain text, not a picture, and sending empties the bar.
    EXPECT_EQ(areaDelegate.messages[0].text, "hi[微笑]");
    EXPECT_EQ(chatBar->getInput(), "");

    input->reset();
    EXPECT_TRUE(input->faceView()->isHidden());
    EXPECT_FALSE(chatBar->faceButton()->isHidden());
    EXPECT_EQ(areaDelegate.heights.back(), 49);
}

TEST_F(InputControllerTest, TypingClosesThePanelAndMakesRoomForTheKeyboard)
{
    chatBar->faceButton()->sendTouchUpInside();
    ASSERT_EQ(input->status(), vendors::im::InputStatus::InputFace);
    // Focus alone switches the status from face to keyboard; no button is pressed to close the
    // panel.
    ASSERT_TRUE(chatBar->inputTextView()->becomeFirstResponder());
    EXPECT_EQ(input->status(), vendors::im::InputStatus::InputKeyboard);
    EXPECT_TRUE(input->faceView()->isHidden());
    EXPECT_FALSE(chatBar->faceButton()->isHidden());
    EXPECT_EQ(areaDelegate.heights.back(), 49 + ui::Keyboard::shared().frame().height());

    input->reset();
    EXPECT_FALSE(chatBar->inputTextView()->isFirstResponder());
    EXPECT_EQ(input->status(), vendors::im::InputStatus::Input);
    EXPECT_EQ(areaDelegate.heights.back(), 49);
}

TEST_F(InputControllerTest, PickedMentionsFollowTheTypedAtSign)
{
    chatBar->inputTextView()->becomeFirstResponder();
    chatBar->inputTextView()->insertText("hi ");
    chatBar->inputTextView()->insertText("@");
    EXPECT_EQ(areaDelegate.atTyped, 1);
    chatBar->inputTextView()->resignFirstResponder();
    input->appendPickedMentions({ "A", "B" });
    // The typed "@" serves the first name and the second brings its own. Each name is followed by
    // a blank and one more blank ends the text: "hi @" + "A " + "@B " + " ".
    EXPECT_EQ(chatBar->getInput(), "hi @A @B  ");
    EXPECT_TRUE(chatBar->inputTextView()->isFirstResponder());

    // The chat hands the bar the mentioned names; deleting back over the
    // blanks removes the mentions whole and reports each.
    chatBar->setMentionNames({ "A", "B" });
    // The first delete takes only the extra last blank. The second meets the blank that belongs to
    // "@B " and removes that mention whole, and the third does the same to "@A ".
    chatBar->inputTextView()->deleteBackward();
    chatBar->inputTextView()->deleteBackward();
    EXPECT_EQ(chatBar->getInput(), "hi @A ");
    chatBar->inputTextView()->deleteBackward();
    EXPECT_EQ(chatBar->getInput(), "hi ");
    EXPECT_EQ(areaDelegate.deleted, std::vector<std::string>({ "@B ", "@A " }));
}

TEST_F(InputControllerTest, SendKeyHandsOnTextAndMorePanelReportsItsItems)
{
    chatBar->inputTextView()->setText(" hello ");
    // A line break acts as the send key: it sends the text and is not part of it, while the blanks
    // around "hello" stay.
    chatBar->inputTextView()->insertText("\n");
    ASSERT_EQ(areaDelegate.messages.size(), 1u);
    EXPECT_EQ(areaDelegate.messages[0].text, " hello ");

    input->setMoreMenus({ vendors::im::InputMoreCellData::photoData(), vendors::im::InputMoreCellData::pictureData(),
        vendors::im::InputMoreCellData::videoData(), vendors::im::InputMoreCellData::fileData() });
    ASSERT_EQ(input->moreView()->cells().size(), 4u);
    EXPECT_EQ(input->moreView()->cells()[0]->data().title, "相册");
    chatBar->moreButton()->sendTouchUpInside();
    EXPECT_EQ(input->status(), vendors::im::InputStatus::InputMore);
    EXPECT_EQ(areaDelegate.heights.back(), 49 + vendors::im::InputMoreView::kHeight);
    input->moreView()->cells()[3]->button()->sendTouchUpInside();
    // A second call replaces the items and doesn't add to them, so two cells remain, not six.
    // Index 3 was the file item before, and index 0 is the photo item now.
    input->setMoreMenus({ vendors::im::InputMoreCellData::photoData(), vendors::im::InputMoreCellData::pictureData() });
    ASSERT_EQ(input->moreView()->cells().size(), 2u);
    input->moreView()->cells()[0]->button()->sendTouchUpInside();
    EXPECT_EQ(areaDelegate.moreKeys, std::vector<std::string>({ "file", "photo" }));
}

TEST_F(InputControllerTest, VoiceRecordingIsHandedOnWithItsLength)
{
    chatBar->clickVoiceBtn();
    EXPECT_EQ(input->status(), vendors::im::InputStatus::InputTalk);
    chatBar->recordBtnDown();
    // Records for 2.6 seconds, which must be reported as 3: the length comes in whole seconds and
    // is not cut down to 2.
    settle(2600ms);
    chatBar->recordBtnUp();
    ASSERT_EQ(areaDelegate.messages.size(), 1u);
    EXPECT_EQ(areaDelegate.messages[0].kind, vendors::im::InputMessage::Kind::Voice);
    EXPECT_TRUE(std::filesystem::exists(areaDelegate.messages[0].voicePath));
    EXPECT_EQ(areaDelegate.messages[0].voiceDuration, 3);
}

} // namespace
} // namespace chatinputtest
