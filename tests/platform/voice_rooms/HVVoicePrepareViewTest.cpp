/*
 * Checks which view the preparation page shows for each answer of the permission check, and how
 * the page behaves when the check fails. A test first sets the answer of v1/Voice/power, then
 * opens the page from the host page and inspects showView(), which holds either the creation form
 * or a state view. Applying replaces that view within the same page, so the tests fetch showView()
 * again after each step.
 */
#include "VoicePagesTestSupport.h"

#include "platform/voice_rooms/HVVoiceCreateRoomView.h"
#include "platform/voice_rooms/HVVoicePrepareView.h"
#include "platform/voice_rooms/HVVoiceRoomStateView.h"

#include "os/ui/Button.h"
#include "os/ui/Label.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class HVVoicePrepareViewTest : public voicepagetest::VoicePageShownTest {
protected:
    // Stores the answer under user id 501, the id the tests expect in the page's requests. The
    // parameter is JSON, not an integer, so that both 1 and "1" can be sent. Call it before
    // opening the page.
    void setPower(const nlohmann::json& value)
    {
        nlohmann::json scenario = voiceScenario(nlohmann::json::array());
        scenario["voice"]["power"]["501"] = value;
        service->loadScenario(scenario);
    }
    bool toastShown(const std::string& text) const
    {
        const auto shown = toasts();
        return std::find(shown.begin(), shown.end(), text) != shown.end();
    }
};

TEST_F(HVVoicePrepareViewTest, EachPermissionValueShowsTheFormOrItsStateView)
{
    // Numbers and numeric strings count alike: 1 and "1" both open the form, and "2" shows the
    // review state. A value with no texts of its own, such as 5, still gets a state view, with
    // empty title, text and button.
    const struct {
        nlohmann::json power;
        bool form;
        const char* title;
        const char* text;
        const char* button;
    } cases[] = {
        { 1, true, "", "", "" },
        { "1", true, "", "", "" },
        { 0, false, "语音房申请", "您还没有开通语音房权限", "立即申请" },
        { "2", false, "语音房申请审核", "审核中", "" },
        { 3, false, "语音房申请审核", "审核失败", "重新申请" },
        { 5, false, "", "", "" },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.power.dump());
        setPower(row.power);
        auto prepare = openPreparePage();
        ASSERT_TRUE(prepare);
        // The latest request is the one this row's page has just sent.
        EXPECT_EQ(parametersTo("v1/Voice/power").back(), (nlohmann::ordered_json { { "userId", "501" } }));
        EXPECT_EQ(prepare->showView()->frame(), prepare->bounds());
        if (row.form) {
            EXPECT_TRUE(std::dynamic_pointer_cast<HVVoiceCreateRoomView>(prepare->showView()));
        } else {
            auto state = std::dynamic_pointer_cast<HVVoiceRoomStateView>(prepare->showView());
            ASSERT_TRUE(state);
            EXPECT_EQ(state->titleLabel()->text(), row.title);
            EXPECT_EQ(state->textLabel()->text(), row.text);
            EXPECT_EQ(state->doneButton()->title(), row.button);
            // Hidden exactly under review.
            EXPECT_EQ(state->doneButton()->isHidden(), state->state() == 2);
        }
        navigator->popViewAnimated(false);
        // The next row opens its page from the host, so the pop must be over by then; a wrong top
        // page ends the loop.
        settle(std::chrono::milliseconds(300));
        ASSERT_EQ(topPage(), host);
    }
}

TEST_F(HVVoicePrepareViewTest, ApplyingSendsTheRequestAndChecksAgainAndBackPops)
{
    setPower(0);
    auto prepare = openPreparePage();
    ASSERT_TRUE(prepare);
    EXPECT_TRUE(ui::Automation::isTextShown("立即申请开通语音房，和您的队员一起语音畅聊"));
    ASSERT_TRUE(tapText("立即申请"));
    // The state view is looked up on each try, because the one with the apply button is replaced
    // once the new answer arrives.
    ASSERT_TRUE(settleUntil([&] {
        auto state = std::dynamic_pointer_cast<HVVoiceRoomStateView>(prepare->showView());
        return state && state->state() == 2;
    }));
    EXPECT_EQ(parametersTo("v1/Voice/apply"), (std::vector<nlohmann::ordered_json> { { { "userId", "501" } } }));
    // One check came from opening the page and the second followed the application.
    EXPECT_EQ(requestsTo("v1/Voice/power").size(), 2u);
    EXPECT_TRUE(ui::Automation::isTextShown("审核中"));
    EXPECT_FALSE(ui::Automation::isTextShown("立即申请"));
    // The old state view has gone.
    EXPECT_EQ(prepare->subviews().size(), 1u);
    settle(std::chrono::milliseconds(500));

    ASSERT_TRUE(ui::Automation::tap(*std::static_pointer_cast<HVVoiceRoomStateView>(prepare->showView())->backButton()));
    settle(std::chrono::milliseconds(500));
    EXPECT_EQ(topPage(), host);
}

TEST_F(HVVoicePrepareViewTest, AFailedCheckPopsThePageOnlyWhileItIsOnTop)
{
    setReplies("v1/Voice/power", { { { "json", { { "code", 500 }, { "msg", "服务繁忙" } } } } });
    ASSERT_TRUE(tapAdd());
    ASSERT_TRUE(settleUntil([&] { return topPage() == host; }));
    EXPECT_TRUE(toastShown("服务繁忙"));
    clearToasts();

    // The player leaves the page before the refusal comes: the list under
    // it stays.
    setReplies("v1/Voice/power", { { { "delayMs", 300 }, { "json", { { "code", 500 }, { "msg", "晚到的拒绝" } } } } });
    auto prepare = tapAdd();
    ASSERT_TRUE(prepare);
    // The pop falls within the 300 ms delay, so the refusal reaches a page that has already left
    // the stack.
    navigator->popViewAnimated(false);
    ASSERT_TRUE(settleUntil([&] { return toastShown("晚到的拒绝"); }));
    // The toast alone does not prove that nothing gets popped, so a mistaken pop is given time to
    // show.
    settle(std::chrono::milliseconds(500));
    EXPECT_EQ(topPage(), host);
    EXPECT_EQ(navigator->views().size(), 1u);
}

} // namespace
