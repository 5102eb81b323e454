/*
 * Opens the recording settings page on the panel, works it by taps and typed text, and checks the
 * plan, the save requests and the closing of page and recorder. open() builds a new plan, puts a
 * visible recorder window in the shared manager and pushes the page, so m_plan and m_recorder
 * belong to the page opened last. Edits go straight into m_plan; a save goes to the scripted
 * service, whose answer comes back as a toast and, on success, a notification carrying the plan
 * and a delayed close.
 */
#include "TouchToolsTestSupport.h"

#include "platform/touch_tools/HVBaseInputAccessoryView.h"
#include "platform/touch_tools/HVPointTouchPlan.h"
#include "platform/touch_tools/HVTouchPoint.h"
#include "platform/touch_tools/HVTouchPointGroup.h"
#include "platform/touch_tools/HVTouchRecordSettingView.h"
#include "platform/touch_tools/HVTouchSegmentSwitch.h"
#include "platform/usercenter/HVContinuousManager.h"
#include "platform/usercenter/HVTouchToolWindow.h"

#include "os/foundation/NotificationCenter.h"
#include "os/ui/Application.h"
#include "os/ui/Button.h"
#include "os/ui/Keyboard.h"
#include "os/ui/Label.h"
#include "os/ui/ScrollView.h"
#include "os/ui/TextField.h"

#include <any>

namespace {

using namespace platformtest;
using namespace std::chrono_literals;
using nlohmann::json;

class HVTouchRecordSettingViewTest : public TouchToolsTest {
protected:
    void SetUp() override
    {
        TouchToolsTest::SetUp();
        auto& center = foundation::NotificationCenter::defaultCenter();
        for (const char* name : { "HVNotification_RecordPoint_AddNew", "HVNotification_RecordPoint_Update" }) {
            // The observer captures this, hence its removal in TearDown. The pointer form of
            // any_cast gives null for another type instead of throwing, and a note whose object is
            // not the current plan gets a suffix, so a comparison with posted checks name and
            // object together.
            m_tokens.push_back(center.addObserver(name, [this](const foundation::Notification& note) {
                const auto* plan = std::any_cast<std::shared_ptr<HVPointTouchPlan>>(&note.object);
                posted.push_back(note.name + (plan && *plan == m_plan ? "" : " (another object)"));
            }));
        }
    }
    void TearDown() override
    {
        for (const auto& token : m_tokens)
            foundation::NotificationCenter::defaultCenter().removeObserver(token);
        // A field may still have the keyboard and the shared manager the window; both are let go
        // so that the next test starts without them.
        if (ui::View* responder = ui::Application::shared().firstResponder())
            responder->resignFirstResponder();
        HVContinuousManager::sharedInstance().setRecordTouchWindow(nullptr);
        TouchToolsTest::TearDown();
    }

    // The page over a home page, with a recorder window held by the manager.
    // The scenario is loaded afresh unless told: the plans saved so far go.
    std::shared_ptr<HVTouchRecordSettingView> open(int64_t runCount, const std::string& planId = "",
        const json& replies = json::object(), bool freshScenario = true)
    {
        // Keeping the old scenario lets a test save the same plan twice and find both requests in
        // the service's log.
        if (freshScenario)
            service->loadScenario(touchScenario(nullptr, replies));
        m_plan = HVPointTouchPlan::recordTouchPlan();
        m_plan->setRunCount(runCount);
        // An empty id stands for a plan not saved yet. With an id the page sends it along on a
        // save and quits without asking.
        m_plan->planID = planId;
        auto group = std::make_shared<HVTouchPointGroup>();
        group->firstPointTime = 300;
        group->setTouchPoints({ HVTouchPoint::touchPoint(), HVTouchPoint::touchPoint() });
        m_plan->groups = { group };
        m_recorder = std::make_shared<HVTouchToolWindow>();
        // Shown here because recorderClosed() takes a hidden window as half of its proof.
        m_recorder->setHidden(false);
        HVContinuousManager::sharedInstance().setRecordTouchWindow(m_recorder);
        controller->setRootView(std::make_shared<HVBaseView>());
        auto page = std::make_shared<HVTouchRecordSettingView>();
        page->setPlan(m_plan);
        controller->pushView(page, false);
        settle(100ms);
        panel->layoutIfNeeded();
        return page;
    }

    // Types into the field as the player does: cleared, then each text.
    static void typeInto(ui::TextField& field, const std::string& text)
    {
        field.becomeFirstResponder();
        // One character is put in and deleted, so the field is emptied by an edit whatever it held
        // before. For an empty text that deletion is the whole of the typing.
        field.setText("x");
        ui::Application::shared().deleteBackward();
        if (!text.empty())
            ui::Application::shared().insertText(text);
    }

    bool recorderClosed() const
    {
        // The manager must have let go of the window and the window must be hidden. m_recorder
        // keeps it alive for the second check.
        return !HVContinuousManager::sharedInstance().recordTouchWindow() && m_recorder->isHidden();
    }

    std::shared_ptr<HVPointTouchPlan> m_plan;
    std::shared_ptr<HVTouchToolWindow> m_recorder;
    std::vector<std::string> posted;

private:
    std::vector<foundation::ObserverToken> m_tokens;
};

TEST_F(HVTouchRecordSettingViewTest, RunCountFollowsTheSwitchAndTheTypedCount)
{
    auto endless = open(-1);
    EXPECT_EQ(endless->countSwitch()->selectedIndex(), 0u);
    EXPECT_TRUE(endless->countTextField()->isHidden());
    EXPECT_EQ(endless->scrollView()->contentSize().height, dp(210));

    auto page = open(5);
    EXPECT_EQ(page->countSwitch()->selectedIndex(), 1u);
    EXPECT_FALSE(page->countTextField()->isHidden());
    EXPECT_EQ(page->countTextField()->text(), "5");
    // The count field takes 50 of the page's height, which goes back to 210 when the field is
    // hidden.
    EXPECT_EQ(page->scrollView()->contentSize().height, dp(260));

    ASSERT_TRUE(tapText("无限"));
    EXPECT_EQ(m_plan->runCount(), -1);
    EXPECT_TRUE(page->countTextField()->isHidden());
    EXPECT_EQ(page->scrollView()->contentSize().height, dp(210));
    ASSERT_TRUE(tapText("有限"));
    // Coming back from endless gives 1, not the 5 the plan had before.
    EXPECT_EQ(m_plan->runCount(), 1);
    EXPECT_EQ(page->countTextField()->text(), "1");
    EXPECT_EQ(page->scrollView()->contentSize().height, dp(260));

    // Text that gives no count of at least 1 counts as 1, a fraction is cut off, and a number too
    // large stops at INT64_MAX. The -4 follows 12, so its 1 must have been written and is not left
    // over. The field itself keeps the text as typed.
    const std::vector<std::pair<std::string, int64_t>> typed = { { "0", 1 }, { "", 1 }, { "abc", 1 }, { "3.7", 3 },
        { "12", 12 }, { "-4", 1 }, { "99999999999999999999999", INT64_MAX } };
    for (const auto& [text, count] : typed) {
        typeInto(*page->countTextField(), text);
        EXPECT_EQ(m_plan->runCount(), count) << text;
        EXPECT_EQ(page->countTextField()->text(), text);
    }
}

TEST_F(HVTouchRecordSettingViewTest, TheBarOverTheKeyboardPreviewsWhatIsTyped)
{
    auto page = open(5);
    typeInto(*page->countTextField(), "3");
    EXPECT_EQ(ui::Keyboard::shared().inputAccessoryView(), page->countAccessoryView());
    EXPECT_EQ(page->countAccessoryView()->label()->attributedText().string(), "3  次");
    typeInto(*page->countTextField(), "");
    // The prompt replaces the number when the field is empty, although the plan's run count is 1
    // at that moment.
    EXPECT_EQ(page->countAccessoryView()->label()->attributedText().string(), "输入循环次数");

    typeInto(*page->nameTextField(), "跑图");
    EXPECT_EQ(ui::Keyboard::shared().inputAccessoryView(), page->nameAccessoryView());
    EXPECT_EQ(page->nameAccessoryView()->label()->attributedText().string(), "跑图");
    EXPECT_EQ(m_plan->name, "跑图");
    // An emptied name field keeps the last name in the plan.
    typeInto(*page->nameTextField(), "");
    EXPECT_EQ(m_plan->name, "跑图");
    // The bar shows the state of the field, not the name the plan keeps.
    EXPECT_EQ(page->nameAccessoryView()->label()->attributedText().string(), "输入方案名称");
}

TEST_F(HVTouchRecordSettingViewTest, SavingANewPlanCreatesItAndClosesPageAndRecorderAfterTheToast)
{
    auto page = open(-1);
    ASSERT_TRUE(tapText("保存方案"));
    // Tapped again with no settling in between: a save under way must block the second one, which
    // the single request below proves.
    ASSERT_TRUE(tapText("保存方案"));
    ASSERT_TRUE(settleUntil([&] { return toastShown("保存成功"); }));
    const auto sent = parametersTo("v1/MouseClicker/save");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["type"], "recording");
    EXPECT_EQ(sent[0]["userId"], "u1");
    EXPECT_EQ(sent[0]["gameId"], gameId());
    // A first save carries neither id nor name. Both come back in the answer and are written into
    // the plan, here with the name 方案1.
    EXPECT_FALSE(sent[0].contains("schemeId"));
    EXPECT_FALSE(sent[0].contains("name"));
    // content is JSON text inside the parameters, so it is parsed separately.
    const json content = json::parse(sent[0]["content"].get<std::string>());
    EXPECT_EQ(content["type"], 2);
    EXPECT_EQ(content["runCount"], -1);
    EXPECT_EQ(content["groups"][0]["firstPointTime"], 300);

    EXPECT_EQ(posted, (std::vector<std::string> { "HVNotification_RecordPoint_AddNew" }));
    EXPECT_FALSE(m_plan->planID.empty());
    EXPECT_EQ(m_plan->name, "方案1");
    // Brackets the delay of the close: page and recorder still stand 1.3 s after the toast was
    // seen and are gone at 1.8 s.
    settle(1300ms);
    EXPECT_EQ(topAs<HVTouchRecordSettingView>(), page);
    EXPECT_FALSE(recorderClosed());
    settle(500ms);
    EXPECT_NE(topAs<HVTouchRecordSettingView>(), page);
    EXPECT_TRUE(recorderClosed());

    // Saved again from a new page: an update, no second notification.
    const std::string id = m_plan->planID;
    // A new plan object with the same id, and the scenario kept, so the update is the second
    // request in the log.
    page = open(2, id, json::object(), false);
    posted.clear();
    page->savePlan();
    ASSERT_TRUE(settleUntil([&] { return recorderClosed(); }));
    const auto again = parametersTo("v1/MouseClicker/save");
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[1]["schemeId"], id);
    EXPECT_EQ(posted, (std::vector<std::string> { "HVNotification_RecordPoint_Update" }));
}

TEST_F(HVTouchRecordSettingViewTest, AnswerWithoutIdPostsTheUpdateAndAClosePopsOnlyThisPage)
{
    // A success with empty data: the missing id in the answer makes it an update, even for a plan
    // that had no id before, and planID stays empty.
    auto page = open(-1, "",
        { { "v1/MouseClicker/save", json::array({ { { "json", { { "code", 200 }, { "msg", "已更新" }, { "data", json::object() } } } } }) } });
    page->savePlan();
    ASSERT_TRUE(settleUntil([&] { return toastShown("已更新"); }));
    EXPECT_EQ(posted, (std::vector<std::string> { "HVNotification_RecordPoint_Update" }));
    EXPECT_TRUE(m_plan->planID.empty());
    // The player opened another page meanwhile: it stays.
    auto above = std::make_shared<HVBaseView>();
    controller->pushView(above, false);
    // Outlasts the delay of the close. This page is no longer on top by then, so popping whatever
    // is on top would remove the wrong one.
    settle(2s);
    EXPECT_TRUE(recorderClosed());
    EXPECT_EQ(controller->topView(), above);
}

TEST_F(HVTouchRecordSettingViewTest, RefusedOrLostSavesKeepPageAndRecorder)
{
    // The answers are used in order: a refusal with code 500, a 502 with an empty body, then a
    // success with an id. The refusal shows its own message, the 502 a fixed text.
    auto page = open(-1, "",
        { { "v1/MouseClicker/save",
            json::array({ { { "json", { { "code", 500 }, { "msg", "保存失败" } } } }, { { "status", 502 }, { "raw", "" } },
                { { "json", { { "code", 200 }, { "msg", "保存成功" }, { "data", { { "schemeId", "77" }, { "name", "n" } } } } } } }) } });
    page->savePlan();
    ASSERT_TRUE(settleUntil([&] { return toastShown("保存失败"); }));
    // Longer than the delay after a good save, so a close set off by the refusal would have
    // happened by now. The next save must go out too: a failure lifts the block on repeated saves.
    settle(3s);
    page->savePlan();
    ASSERT_TRUE(waitForRequests("v1/MouseClicker/save", 2));
    ASSERT_TRUE(settleUntil([&] { return toastShown("请求失败！"); }));
    settle(3s);
    EXPECT_EQ(topAs<HVTouchRecordSettingView>(), page);
    EXPECT_FALSE(recorderClosed());
    EXPECT_TRUE(posted.empty());

    // The recording is still there to be saved.
    page->savePlan();
    ASSERT_TRUE(settleUntil([&] { return recorderClosed(); }));
    EXPECT_EQ(m_plan->planID, "77");
}

TEST_F(HVTouchRecordSettingViewTest, QuittingASavedPlanClosesAtOnceAndANewOneAsksFirst)
{
    auto saved = open(3, "42");
    ASSERT_TRUE(tapText("退出方案"));
    settle(500ms);
    EXPECT_TRUE(recorderClosed());
    EXPECT_NE(topAs<HVTouchRecordSettingView>(), saved);

    auto fresh = open(3);
    ASSERT_TRUE(tapText("退出方案"));
    settle(500ms);
    ASSERT_TRUE(ui::Automation::isTextShown("当前方案为保存，是否确认退出？"));
    EXPECT_FALSE(recorderClosed());
    ASSERT_TRUE(tapText("退出"));
    settle(500ms);
    EXPECT_TRUE(recorderClosed());
    EXPECT_NE(topAs<HVTouchRecordSettingView>(), fresh);
    // Confirming drops the recording; no save is sent on the way out.
    EXPECT_TRUE(parametersTo("v1/MouseClicker/save").empty());
}

} // namespace
