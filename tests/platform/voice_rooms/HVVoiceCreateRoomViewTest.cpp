/*
 * Drives the room creation form by typing and tapping, and checks the form as well as the requests
 * and rooms that reach the service. Each test starts on the form, which the fixture reaches
 * through the preparation page. A test enters a name, submits it and waits for the outcome: either
 * a room screen on the preparation page or a submit button that works again. After a success the
 * button stays disabled, so its return marks only replies that opened no room.
 */
#include "VoicePagesTestSupport.h"

#include "platform/voice_rooms/HVVoiceCreateRoomView.h"
#include "platform/voice_rooms/HVVoicePrepareView.h"

#include "os/ui/Button.h"
#include "os/ui/Label.h"

#include <gtest/gtest.h>

namespace {

// The creation form as "501", who may open rooms, reaches it: from the
// voice page's add button through the preparation page.
class HVVoiceCreateRoomViewTest : public voicepagetest::VoicePageShownTest {
protected:
    void SetUp() override
    {
        VoicePageShownTest::SetUp();
        // A fatal assertion leaves only the function it stands in, so a failure in the base set-up
        // has to be asked for here before its pages are used.
        if (HasFatalFailure())
            return;
        prepare = openPreparePage();
        ASSERT_TRUE(prepare);
        form = std::dynamic_pointer_cast<HVVoiceCreateRoomView>(prepare->showView());
        ASSERT_TRUE(form);
    }

    // Types the name into the emptied field.
    void enterName(const std::string& name)
    {
        // Without this a name left by an earlier call could run into the new one and change its
        // length.
        form->roomNameTextField()->setText("");
        ASSERT_TRUE(typeInto(*form->roomNameTextField(), name));
    }

    std::shared_ptr<HVVoicePrepareView> prepare;
    // Keeps the form alive after a test has taken it off the page, so that its button can still be
    // watched.
    std::shared_ptr<HVVoiceCreateRoomView> form;
};

TEST_F(HVVoiceCreateRoomViewTest, TheButtonFollowsTheNameLengthInUtf16Units)
{
    EXPECT_EQ(form->titleLabel()->text(), "创建语音房间");
    EXPECT_FALSE(form->submitButton()->isEnabled());
    // Names of 3 to 10 units pass. "😀😀" is two characters but four units, so it passes; "语" is one
    // unit, though three bytes in UTF-8, so it does not. Spaces count like other characters.
    const struct {
        const char* name;
        bool enabled;
    } cases[] = {
        { "ab", false },
        { "abc", true },
        { "abcdefghij", true },
        { "abcdefghijk", false },
        { "语音房", true },
        { "😀😀", true },
        { "   ", true },
        { "语", false },
    };
    for (const auto& row : cases) {
        enterName(row.name);
        EXPECT_EQ(form->submitButton()->isEnabled(), row.enabled) << "\"" << row.name << "\"";
    }
    // Also when editing ends.
    form->roomNameTextField()->setText("abcd");
    // The last row left the button disabled, so only the four units of "abcd" can have enabled it.
    form->roomNameTextField()->resignFirstResponder();
    EXPECT_TRUE(form->submitButton()->isEnabled());
}

TEST_F(HVVoiceCreateRoomViewTest, ACreatedRoomIsHandedToTheRoomScreenAsOwnerAndADoubleTapMakesOneRoom)
{
    enterName("   ");
    ui::Automation::type("\n");
    ASSERT_TRUE(form->submitButton()->isEnabled());
    ASSERT_TRUE(ui::Automation::tap(*form->submitButton()));
    // Disabled while the request runs: the second tap does nothing.
    EXPECT_FALSE(form->submitButton()->isEnabled());
    // The result is not checked; the single request found below shows that this tap sent nothing.
    ui::Automation::tap(*form->submitButton());
    std::shared_ptr<HVVoiceInteractionRoomView> screen;
    // The condition also stores the screen it finds, for the checks that follow.
    ASSERT_TRUE(settleUntil([&] { return (screen = roomScreenOn(*prepare)) != nullptr; }));

    // Ordered JSON objects compare their members in sequence, so this fixes the order of the
    // parameters as well as their values.
    EXPECT_EQ(parametersTo("v1/Voice/add"),
        (std::vector<nlohmann::ordered_json> { { { "userId", "501" }, { "gameId", "123" }, { "name", "   " },
            { "cover", avatarUrl() } } }));
    const VoiceRoomInfo& info = *screen->roomInfo();
    EXPECT_EQ(screen->role(), 0);
    EXPECT_EQ(info.roomID, 4242);
    EXPECT_EQ(info.room_id_show, 1001);
    EXPECT_EQ(info.ownerId, "501");
    EXPECT_EQ(info.ownerName, "Demo");
    EXPECT_EQ(info.coverUrl, avatarUrl());
    EXPECT_EQ(info.roomName, "   ");
    EXPECT_EQ(info.memberCount, 13);
    EXPECT_TRUE(info.needRequest);
    // The form makes no second room.
    EXPECT_FALSE(form->submitButton()->isEnabled());

    const nlohmann::json rooms = service->voiceRooms();
    ASSERT_EQ(rooms.size(), 1u);
    EXPECT_EQ(rooms[0]["room_id"], "4242");
    EXPECT_EQ(rooms[0]["room_id_show"], "1001");
    EXPECT_EQ(rooms[0]["owner"], "501");
    EXPECT_EQ(rooms[0]["cover"], avatarUrl());

    // The list shows it on its next refresh. (The room screen goes with the
    // page, before the room client, logged in nowhere here, gives up.)
    screen->removeFromSuperview();
    // The local pointer would otherwise keep the screen alive after it has left the page.
    screen.reset();
    navigator->popViewAnimated(false);
    page->pageDidShow();
    ASSERT_TRUE(settleUntil([&] { return list().dataSource().size() == 1 && !isLoading(); }));
    EXPECT_TRUE(ui::Automation::isTextShown("房间号：1001"));
}

TEST_F(HVVoiceCreateRoomViewTest, ARefusalKeepsTheFormAndAReplyAfterTheFormLeftOpensNothing)
{
    // One reply for each submit, in this order: a refusal, a success without "roomIdShow", and a
    // complete success. The last waits 300 ms, which leaves time to remove the form first.
    setReplies("v1/Voice/add", { { { "json", { { "code", 500 }, { "msg", "创建失败" } } } },
                                   { { "json", { { "code", 200 }, { "msg", "成功" }, { "data", { { "roomId", "7" } } } } } },
                                   { { "delayMs", 300 },
                                       { "json", { { "code", 200 }, { "msg", "成功" },
                                                     { "data", { { "roomId", "8" }, { "roomIdShow", "9" } } } } } } });
    enterName("房间名");
    ASSERT_TRUE(ui::Automation::tap(*form->submitButton()));
    // The request count alone would end the wait before the reply has been handled.
    ASSERT_TRUE(settleUntil([&] { return requestsTo("v1/Voice/add").size() == 1 && form->submitButton()->isEnabled(); }));
    EXPECT_EQ(form->roomNameTextField()->text(), "房间名");

    // Without "roomIdShow" nothing opens.
    ASSERT_TRUE(ui::Automation::tap(*form->submitButton()));
    ASSERT_TRUE(settleUntil([&] { return requestsTo("v1/Voice/add").size() == 2 && form->submitButton()->isEnabled(); }));
    EXPECT_FALSE(roomScreenOn(*prepare));

    ASSERT_TRUE(ui::Automation::tap(*form->submitButton()));
    form->removeFromSuperview();
    // The reply has been taken in once the button may be used again.
    ASSERT_TRUE(settleUntil([&] { return requestsTo("v1/Voice/add").size() == 3 && form->submitButton()->isEnabled(); }));
    // This reply was complete, so it is the form's removal that keeps the room screen from
    // opening.
    EXPECT_FALSE(roomScreenOn(*prepare));
}

TEST_F(HVVoiceCreateRoomViewTest, BackPopsThePreparationPage)
{
    ASSERT_TRUE(ui::Automation::tap(*form->backButton()));
    settle(std::chrono::milliseconds(500));
    EXPECT_EQ(topPage(), host);
}

} // namespace
