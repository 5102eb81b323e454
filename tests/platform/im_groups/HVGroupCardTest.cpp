/*
 * Runs the group card, the request page and the chat page against a test server, from the first
 * lookup to the page a tap leads to. A card is opened over the host view, its action button is
 * tapped, and the tests look for the resulting page among the host's subviews. What reached the
 * server is read from recorded requests, member lists and a second client. Timed waits matter
 * here, because cards and pages leave the host some time after the action that closes them.
 */
#include "GroupPagesTestSupport.h"

#include "platform/core/HVTextView.h"
#include "platform/im_groups/HVGameChatView.h"
#include "platform/im_groups/HVGroupApplyView.h"
#include "platform/im_groups/HVGroupEnterView.h"
#include "platform/core/HVTouchDownButton.h"

#include "os/ui/Label.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class HVGroupCardTest : public grouptest::GroupPagesTest {
protected:
    // A card over the host, once it has drawn itself.
    std::shared_ptr<HVGroupEnterView> openCard(const std::string& groupId)
    {
        auto card = HVGroupEnterView::showOverView(*host, groupId);
        // The button is null until the group's data has been drawn, so it serves as the sign that
        // the card is ready. EXPECT is used because ASSERT cannot appear in a function that
        // returns a value.
        EXPECT_TRUE(waitFor([&] { return card->okButton() != nullptr; })) << groupId;
        settle(std::chrono::milliseconds(400));
        return card->okButton() ? card : nullptr;
    }
    // Returns the first subview of the wanted type, or null. A page left over from an earlier step
    // would be found too, so tests remove pages before opening the next card.
    template<class Page>
    std::shared_ptr<Page> pageOnHost() const
    {
        for (const auto& view : host->subviews()) {
            if (auto page = std::dynamic_pointer_cast<Page>(view))
                return page;
        }
        return nullptr;
    }
    // Taps the card's action button as a finger would.
    static void tapAction(HVGroupEnterView& card) { ASSERT_TRUE(ui::Automation::tap(*card.okButton())); }
    // Lists the type of each updateUser request recorded so far. Nothing here clears the record,
    // so results add up within a test.
    std::vector<std::string> statusTypes() const
    {
        std::vector<std::string> types;
        for (const auto& request : requestsTo("v1/ChatTools/updateUser"))
            types.push_back(request["parameters"]["type"]);
        return types;
    }
};

TEST_F(HVGroupCardTest, AMemberSeesEnterAndGoesStraightIntoTheChat)
{
    auto card = openCard("@GAME#123_2");
    ASSERT_TRUE(card);
    EXPECT_TRUE(card->isJoined());
    EXPECT_EQ(card->okButton()->state(), ui::ControlState::Selected);
    EXPECT_EQ(card->nameLabel()->text(), "官方二群");
    EXPECT_EQ(card->memberCountLabel()->text(), "2");
    EXPECT_EQ(card->introductionView()->text(), "群主很懒什么也没有留下～");

    tapAction(*card);
    auto chat = pageOnHost<HVGameChatView>();
    ASSERT_TRUE(chat);
    ASSERT_TRUE(chat->conversationData());
    // The conversation id is the group id with "group_" in front.
    EXPECT_EQ(chat->conversationData()->conversationID, "group_@GAME#123_2");
    EXPECT_TRUE(statusTypes().empty()) << "a member enters without a request";
    // The card outlives the tap: it is still on the host after 400 ms and gone by 600 ms, with the
    // chat already open.
    settle(std::chrono::milliseconds(400));
    EXPECT_EQ(card->superview(), host.get());
    settle(std::chrono::milliseconds(200));
    EXPECT_EQ(card->superview(), nullptr);
    chat->backEvent();
}

TEST_F(HVGroupCardTest, TheJoinOptionChoosesBetweenTheRequestPageAndJoining)
{
    auto approval = openCard("@GAME#123_3");
    ASSERT_TRUE(approval);
    EXPECT_EQ(approval->okButton()->state(), ui::ControlState::Normal);
    tapAction(*approval);
    EXPECT_TRUE(pageOnHost<HVGroupApplyView>());
    EXPECT_TRUE(statusTypes().empty());
    approval->removeFromSuperview();
    pageOnHost<HVGroupApplyView>()->removeFromSuperview();

    // Option 0 takes the join path too; the server refuses and the card
    // stays as it was.
    auto closed = openCard("@GAME#123_4");
    ASSERT_TRUE(closed);
    tapAction(*closed);
    ASSERT_TRUE(waitFor([&] { return statusTypes().size() == 1; }));
    // Waits as long as a card needs to vanish after a successful entry, so finding it still there
    // means that no removal was started.
    settle(std::chrono::milliseconds(600));
    EXPECT_EQ(closed->superview(), host.get());
    EXPECT_FALSE(pageOnHost<HVGameChatView>());
    closed->removeFromSuperview();

    // Option 2 joins, and a second tap while the join runs does nothing.
    auto open = openCard("@GAME#123_1");
    ASSERT_TRUE(open);
    tapAction(*open);
    tapAction(*open);
    ASSERT_TRUE(waitFor([&] { return pageOnHost<HVGameChatView>() != nullptr; }));
    // One join comes from the refused group above and one from this group. A third entry would
    // mean that the second tap had sent its own request.
    EXPECT_EQ(statusTypes(), (std::vector<std::string> { "join", "join" }));
    // Asks the server's member list, so the join is proved beyond the page that opened.
    const auto members = membersOf("@GAME#123_1");
    EXPECT_NE(std::find(members.begin(), members.end(), "me"), members.end());
    pageOnHost<HVGameChatView>()->backEvent();
}

TEST_F(HVGroupCardTest, AGroupThatDoesNotLoadLeavesNoCard)
{
    struct Row {
        const char* what;
        std::string groupId;
        bool failLookup;
    };
    const std::vector<Row> rows = {
        { "no id", "", false },
        { "an unknown group", "@GAME#123_99", false },
        { "a failed lookup", "@GAME#123_1", true },
    };
    for (const Row& row : rows) {
        if (row.failLookup) {
            // Makes the server answer the lookup with an error; its desc text is what the toast
            // must show.
            ASSERT_EQ(im->control("fail", R"({"op": "getGroupsInfo", "code": 424242, "desc": "查询失败"})"), 200u);
        }
        // Drops toasts from earlier rows, so the comparison below sees only this row's.
        clearToasts();
        auto card = HVGroupEnterView::showOverView(*host, row.groupId);
        // showOverView hands back a card even when the lookup will fail; the card then takes
        // itself off the host without ever getting a button.
        EXPECT_TRUE(waitFor([&] { return card->superview() == nullptr; })) << row.what;
        EXPECT_FALSE(card->okButton()) << row.what;
        if (row.failLookup) {
            EXPECT_EQ(toasts(), (std::vector<std::string> { "查询失败" }));
        }
    }
}

TEST_F(HVGroupCardTest, WithoutAPhoneEveryTapShowsTheBindingAlert)
{
    auto card = openCard("@GAME#123_2");
    ASSERT_TRUE(card);
    // Cleared after the card is open, so the phone number has to be checked at the tap. This user
    // is already a member, which shows that entering needs a phone as well as joining.
    setMobile("");
    tapAction(*card);
    settle(std::chrono::milliseconds(500));
    EXPECT_TRUE(ui::Automation::isTextShown(grouptest::kJoinPhoneText));
    EXPECT_FALSE(pageOnHost<HVGameChatView>());
    ASSERT_TRUE(tapText("等会"));
    settle(std::chrono::milliseconds(500));
    EXPECT_FALSE(ui::Automation::isTextShown(grouptest::kJoinPhoneText));
    // Dismissing the alert is not remembered: the next tap must bring it back.
    tapAction(*card);
    settle(std::chrono::milliseconds(500));
    EXPECT_TRUE(ui::Automation::isTextShown(grouptest::kJoinPhoneText));
}

// The request page over a card of the approval group.
class HVGroupApplyTest : public HVGroupCardTest {
protected:
    // Leaves both the card and the request page in the fixture, because sending a request changes
    // the two together.
    void openApply()
    {
        card = openCard("@GAME#123_3");
        ASSERT_TRUE(card);
        tapAction(*card);
        apply = pageOnHost<HVGroupApplyView>();
        ASSERT_TRUE(apply);
        settle(std::chrono::milliseconds(400));
    }
    std::shared_ptr<HVGroupEnterView> card;
    std::shared_ptr<HVGroupApplyView> apply;
};

TEST_F(HVGroupApplyTest, ThePrefilledGreetingSendsAndTheOwnerHearsIt)
{
    // Created before the request is sent, so that it is there to receive the application.
    grouptest::SecondClient& owner = secondClient("owner");
    openApply();
    EXPECT_EQ(apply->textView()->text(), "我是小明");
    // Characters are counted, not bytes: the four Chinese characters take twelve bytes in UTF-8
    // but count as 4.
    EXPECT_EQ(apply->numbersLabel()->text(), "4/30");
    EXPECT_TRUE(apply->sendButton()->isEnabled());

    ASSERT_TRUE(ui::Automation::tap(*apply->sendButton()));
    EXPECT_FALSE(apply->sendButton()->isEnabled()) << "no second request while one runs";
    // The tap on the disabled button still reports success, so the proof is the single "apply"
    // entry checked below.
    ASSERT_TRUE(ui::Automation::tap(*apply->sendButton()));
    ASSERT_TRUE(waitFor([&] { return !toasts().empty(); }));
    EXPECT_EQ(toasts(), (std::vector<std::string> { "入群申请发送成功！" }));
    EXPECT_EQ(statusTypes(), (std::vector<std::string> { "apply" }));
    ASSERT_TRUE(waitFor([&] { return !owner.applications.empty(); }));
    // Each entry reads group id, user id and greeting, joined by colons.
    EXPECT_EQ(owner.applications, (std::vector<std::string> { "@GAME#123_3:me:我是小明" }));

    // The page stays for at least 900 ms after the toast is seen and is gone 500 ms later. The
    // card's button stays enabled until then and ends up disabled, so the user cannot apply again
    // from this card.
    settle(std::chrono::milliseconds(900));
    EXPECT_EQ(apply->superview(), host.get());
    EXPECT_TRUE(card->okButton()->isEnabled());
    settle(std::chrono::milliseconds(500));
    EXPECT_EQ(apply->superview(), nullptr);
    EXPECT_FALSE(card->okButton()->isEnabled());
    EXPECT_EQ(card->okButton()->state(), ui::ControlState::Disabled);
}

TEST_F(HVGroupApplyTest, TheCounterCutsAtThirtyAndEditsNeedThreeCharacters)
{
    openApply();
    // Of 35 letters 30 are kept: the text itself is cut, not just the number shown.
    apply->textView()->setText(std::string(35, 'a'));
    EXPECT_EQ(apply->textView()->text(), std::string(30, 'a'));
    EXPECT_EQ(apply->numbersLabel()->text(), "30/30");
    // Two characters are one short of the minimum, so the button goes off and a tap sends nothing;
    // the third character turns it on again.
    apply->textView()->setText("ab");
    EXPECT_EQ(apply->numbersLabel()->text(), "2/30");
    EXPECT_FALSE(apply->sendButton()->isEnabled());
    ASSERT_TRUE(ui::Automation::tap(*apply->sendButton()));
    settle(std::chrono::milliseconds(200));
    EXPECT_TRUE(statusTypes().empty());
    apply->textView()->setText("abc");
    EXPECT_TRUE(apply->sendButton()->isEnabled());

    // A refused request gives the button back, with the text kept.
    ASSERT_EQ(im->control("fail", R"({"op": "joinGroup", "userId": "me", "code": 424242, "desc": "稍后再试"})"), 200u);
    ASSERT_TRUE(ui::Automation::tap(*apply->sendButton()));
    // The tap disables the button at once, so waiting for it to be enabled means waiting for the
    // refusal to arrive.
    ASSERT_TRUE(waitFor([&] { return apply->sendButton()->isEnabled(); }));
    EXPECT_EQ(apply->textView()->text(), "abc");
    EXPECT_EQ(apply->superview(), host.get());
}

TEST_F(HVGroupApplyTest, AMissingNicknameLeavesTheBareGreeting)
{
    // Must come before the page opens, since the greeting is filled in from the nickname at that
    // point.
    HVGlobal::global().userInfo()->nicename.clear();
    openApply();
    EXPECT_EQ(apply->textView()->text(), "我是");
    EXPECT_EQ(apply->numbersLabel()->text(), "2/30");
    // The two characters would be too few after an edit, but the minimum is not applied to the
    // prefilled text.
    EXPECT_TRUE(apply->sendButton()->isEnabled()) << "before the first edit";
}

} // namespace
