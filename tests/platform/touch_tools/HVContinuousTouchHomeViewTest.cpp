/*
 * Exercises the plan list page: its first load, the empty state, running, renaming and deleting
 * rows, and the notifications that add or change plans. Tests load a scenario, often save plans to
 * the service first, then open the page and drive it by taps or by calling its event methods.
 * Results are read from the page's data source and cells, from the parameters the service
 * received, and from the tool windows held by the HVContinuousManager singleton. That singleton,
 * the page's static hooks and the input focus are shared between tests, so TearDown resets them
 * before the base class cleans up.
 */
#include "TouchToolsTestSupport.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVNetworkHelper.h"
#include "platform/core/HVNotification.h"
#include "platform/core/HVNotificationNames.h"
#include "platform/touch_tools/HVContinuousTouchHomeView.h"
#include "platform/touch_tools/HVPointTouchWindow.h"
#include "platform/touch_tools/HVTouchPlanSettingView.h"
#include "platform/touch_tools/HVContinuousVideoView.h"
#include "platform/touch_tools/HVPointTouchPlan.h"
#include "platform/core/HVTouchDownButton.h"
#include "platform/touch_tools/HVTouchPlanListCell.h"
#include "platform/touch_tools/HVTouchPlanListModel.h"
#include "platform/touch_tools/HVTouchPoint.h"
#include "platform/touch_tools/HVTouchPointGroup.h"
#include "platform/touch_tools/HVTouchRecordSettingView.h"
#include "platform/touch_tools/HVTouchRecordWindow.h"
#include "platform/usercenter/HVContinuousManager.h"
#include "platform/usercenter/HVTouchToolWindow.h"

#include "os/ui/Application.h"
#include "os/ui/Button.h"
#include "os/ui/Label.h"
#include "os/ui/Screen.h"
#include "os/ui/TextField.h"

namespace {

using namespace platformtest;
using namespace std::chrono_literals;
using nlohmann::json;

constexpr const char* kHomeListPath = "v1/MouseClicker/list";

// The home page on the panel against the stand-in's touch model, with the
// point auto-clicker's opener recording the plans it is handed. Plans are
// put on the stand-in with real saves before the page is made.
class HVContinuousTouchHomeViewTest : public TouchToolsTest {
protected:
    void SetUp() override
    {
        TouchToolsTest::SetUp();
        // The opener is static but captures this fixture, so TearDown has to clear it before the
        // fixture is destroyed.
        HVContinuousTouchHomeView::setPointToolOpener(
            [this](const std::shared_ptr<HVPointTouchPlan>& plan) { openedPointPlans.push_back(plan); });
        controller->setRootView(std::make_shared<HVBaseView>());
        // The application knows a window once it has been shown.
        ball->setHidden(false);
        ball->setHidden(true);
    }
    void TearDown() override
    {
        // A test may end with the rename field still focused; without this the shared application
        // would carry that focus into the next test.
        if (ui::View* responder = ui::Application::shared().firstResponder())
            responder->resignFirstResponder();
        HVContinuousTouchHomeView::setPointToolOpener(nullptr);
        HVContinuousTouchHomeView::setPointPlanSettingPageMaker(nullptr);
        // A window left in the singleton would be found by a later test, for example the one that
        // expects no record window after tapping a row without a plan.
        HVContinuousManager::sharedInstance().setRecordTouchWindow(nullptr);
        HVContinuousManager::sharedInstance().setPointTouchWindow(nullptr);
        home.reset();
        TouchToolsTest::TearDown();
    }

    static json homeVideoRecord()
    {
        // No test in this file starts the video, so nothing here depends on the clip being
        // reachable.
        return { { "touch", 1 }, { "touchSize", 0 },
            { "video", { { "url", "http://127.0.0.1:9/none.mp4" }, { "cover", "" } } } };
    }

    // Saves a plan of that type under the name as the settings pages do;
    // its server id.
    std::string savePlan(uint64_t type, const std::string& name)
    {
        // The type picks the factory here and the type string sent below: "clicker" for a point
        // plan, "recording" for any other value.
        auto plan = type == HVPointTouchPlan::kPointPlan ? HVPointTouchPlan::pointTouchPlan()
                                                         : HVPointTouchPlan::recordTouchPlan();
        plan->name = name;
        auto group = std::make_shared<HVTouchPointGroup>();
        group->addTouchPoint(HVTouchPoint::touchPoint());
        plan->groups = { group };
        std::string id;
        bool done = false;
        // The call waits for the reply, so plans saved one after another reach the service in that
        // order, which the newest-first checks rely on. Either callback ends the wait; after an
        // error `id` stays empty, and the caller gets an empty string instead of a server id.
        HVNetworkHelper::requestTocuhPlanSaveWithParameters(
            plan->saveParameters(type == HVPointTouchPlan::kPointPlan ? "clicker" : "recording"),
            [&](bool, int, const std::string&, const json&, const json& data) {
                id = data.value("schemeId", std::string());
                done = true;
            },
            [&](const HVError&) { done = true; });
        EXPECT_TRUE(settleUntil([&] { return done; }));
        return id;
    }

    // The page pushed on the panel, its first load over.
    void openHome()
    {
        home = std::make_shared<HVContinuousTouchHomeView>();
        // The list and the empty state both start hidden, and the end of the load shows one of
        // them. That change is the signal the wait below looks for, so it works for either
        // outcome.
        EXPECT_TRUE(home->collectionView()->isHidden());
        EXPECT_TRUE(home->videoView()->isHidden());
        controller->pushView(home, false);
        ASSERT_TRUE(settleUntil([&] { return !home->collectionView()->isHidden() || !home->videoView()->isHidden(); }));
        settle(100ms);
        home->layoutIfNeeded();
    }

    std::shared_ptr<HVTouchPlanListCell> row(size_t index) const
    {
        // Null when the collection view has no cell for the index, or when the cell is of another
        // type.
        return std::dynamic_pointer_cast<HVTouchPlanListCell>(home->collectionView()->cellForItemAtIndexPath({ 0, index }));
    }
    std::vector<std::string> rowNames() const
    {
        std::vector<std::string> names;
        for (size_t index = 0; index < home->collectionView()->numberOfItemsInSection(0); ++index) {
            auto cell = row(index);
            // A missing cell is entered as "?", which keeps one name per item, so a failed
            // comparison shows which row had no cell.
            names.push_back(cell ? cell->nameLabel()->text() : "?");
        }
        return names;
    }
    // Taps the run button, or the rename button when `rename` is set. In delete mode the run
    // button is the one that deletes, so the delete tests use this call too. True means that the
    // tap landed, not that it had an effect; the half second gives an alert or a page time to
    // appear.
    bool tapRow(size_t index, bool rename = false)
    {
        auto cell = row(index);
        if (!cell || !ui::Automation::tap(rename ? *cell->renameButton() : *cell->runButton()))
            return false;
        settle(500ms);
        return true;
    }

    // Types into the focused field as the player does: cleared, then the text.
    static void typeIntoFocused(const std::string& text)
    {
        auto* field = dynamic_cast<ui::TextField*>(ui::Application::shared().firstResponder());
        ASSERT_TRUE(field);
        // Setting one character and deleting it empties the field through a key press, so even an
        // empty `text` goes through as an edit.
        field->setText("x");
        ui::Application::shared().deleteBackward();
        if (!text.empty())
            ui::Application::shared().insertText(text);
    }

    std::shared_ptr<HVContinuousTouchHomeView> home;
    // Plans in the order the opener received them, kept as shared pointers so that tests can check
    // they are the very objects the rows hold.
    std::vector<std::shared_ptr<HVPointTouchPlan>> openedPointPlans;
};

TEST_F(HVContinuousTouchHomeViewTest, TheFirstLoadAsksForPageOneAndTheSettingsThenShowsTheEmptyState)
{
    // `videoLoaded` tells whether the settings reply gives the empty state something to show. In
    // the second case only the settings fail; the list still loads, so the page must finish
    // loading all the same.
    struct Case {
        const char* name;
        json replies;
        bool videoLoaded;
    };
    const Case cases[] = {
        { "settings taken", json::object(), true },
        { "settings refused", { { "v1/MouseClicker/config", json::array({ { { "json", { { "code", 500 }, { "msg", "繁忙" } } } } }) } },
            false },
    };
    for (const Case& c : cases) {
        service->loadScenario(touchScenario(homeVideoRecord(), c.replies));
        // The log may already hold list requests, so the count before opening is the base and
        // exactly one more is expected.
        const size_t lists = requestsTo(kHomeListPath).size();
        openHome();
        const auto sent = parametersTo(kHomeListPath);
        ASSERT_EQ(sent.size(), lists + 1) << c.name;
        // An ordered_json keeps its keys in the order written and compares that order too, so this
        // checks the sequence of the parameters as well as their values.
        EXPECT_EQ(sent.back(), (nlohmann::ordered_json { { "userId", "u1" }, { "gameId", gameId() }, { "page", 1 } })) << c.name;
        EXPECT_FALSE(parametersTo("v1/MouseClicker/config").empty()) << c.name;
        EXPECT_TRUE(home->collectionView()->isHidden()) << c.name;
        EXPECT_FALSE(home->videoView()->isHidden()) << c.name;
        // The empty state stays blank without the settings.
        const auto& hint = home->videoView()->hintLabel();
        // The hint label is null while the view has not been filled, so its presence alone tells
        // the two cases apart.
        EXPECT_EQ(hint != nullptr, c.videoLoaded) << c.name;
        if (hint) {
            EXPECT_EQ(hint->text(), "暂未检测到有可用的连点器方案\n快创建新的点击方案吧");
            EXPECT_FALSE(home->videoView()->videoCoverImageView()->isHidden());
            EXPECT_FALSE(home->videoView()->playButton()->isHidden());
        }
        // Both cases use the same controller, so the first page is removed and released before the
        // next one is opened.
        controller->popViewAnimated(false);
        home.reset();
    }
}

TEST_F(HVContinuousTouchHomeViewTest, RowsShowThePlansNewestFirstAndDeleteModeTurnsTheirButtons)
{
    service->loadScenario(touchScenario(homeVideoRecord()));
    // The recording is saved second, so it must come out as row 0.
    savePlan(HVPointTouchPlan::kPointPlan, "连点一");
    const std::string recorded = savePlan(HVPointTouchPlan::kRecordPlan, "录制二");
    openHome();
    EXPECT_FALSE(home->collectionView()->isHidden());
    EXPECT_TRUE(home->videoView()->isHidden());
    ASSERT_EQ(rowNames(), (std::vector<std::string> { "录制二", "连点一" }));
    EXPECT_EQ(home->dataSource()[0]->type, "recording");
    EXPECT_EQ(home->dataSource()[0]->plan()->planID, recorded);
    // The button's colour tells the kinds of plan apart: #44A2E7 for the recording in row 0,
    // #DB7035 for the point plan in row 1.
    EXPECT_EQ(row(0)->runButton()->titleColor(), hv_colorWithHexString("#44A2E7"));
    EXPECT_EQ(row(1)->runButton()->titleColor(), hv_colorWithHexString("#DB7035"));
    EXPECT_EQ(row(1)->runButton()->title(), "启用");

    ASSERT_TRUE(ui::Automation::tap(*home->deleteButotn()));
    settle(100ms);
    EXPECT_TRUE(home->isEditting());
    for (const auto& button : { home->deleteButotn(), home->recordButotn(), home->touchButotn(), home->settingButotn() })
        EXPECT_TRUE(button->isHidden());
    // Delete mode reuses the run button with a new title and colour and takes the rename button
    // away, so a row then offers nothing but deletion.
    for (size_t index : { 0u, 1u }) {
        EXPECT_EQ(row(index)->runButton()->title(), "删除");
        EXPECT_EQ(row(index)->runButton()->titleColor(), ui::Color::redColor());
        EXPECT_TRUE(row(index)->renameButton()->isHidden());
    }
    // Back leaves delete mode, not the page.
    home->backEvent();
    settle(100ms);
    EXPECT_FALSE(home->isEditting());
    EXPECT_EQ(controller->topView(), home);
    EXPECT_FALSE(home->touchButotn()->isHidden());
    EXPECT_EQ(row(0)->runButton()->title(), "启用");
    EXPECT_FALSE(row(0)->renameButton()->isHidden());
}

TEST_F(HVContinuousTouchHomeViewTest, RunningRowsOpensTheirToolWithTheRowsOwnPlan)
{
    service->loadScenario(touchScenario(homeVideoRecord()));
    savePlan(HVPointTouchPlan::kPointPlan, "连点");
    savePlan(HVPointTouchPlan::kRecordPlan, "录制");
    openHome();
    ASSERT_EQ(rowNames(), (std::vector<std::string> { "录制", "连点" }));

    // A recorded plan: the recorder, ready to replay, pushes its settings page.
    ASSERT_TRUE(tapRow(0));
    auto recorder = std::dynamic_pointer_cast<HVTouchRecordWindow>(HVContinuousManager::sharedInstance().recordTouchWindow());
    ASSERT_TRUE(recorder);
    // This compares pointers: the recorder must work on the row's own plan object and not on a
    // copy.
    EXPECT_EQ(recorder->plan(), home->dataSource()[0]->plan());
    EXPECT_EQ(recorder->state(), HVTouchRecordWindowStateRecorded);
    // Opening a tool puts the panel away and brings up the ball, so each later step shows the
    // panel again before it uses the page.
    EXPECT_TRUE(panel->isHidden());
    EXPECT_FALSE(ball->isHidden());
    EXPECT_TRUE(topAs<HVTouchRecordSettingView>());
    EXPECT_TRUE(openedPointPlans.empty());

    // A point plan goes to the point auto-clicker with the row's plan object.
    controller->popToView(home, false);
    panel->setHidden(false);
    ASSERT_TRUE(tapRow(1));
    ASSERT_EQ(openedPointPlans.size(), 1u);
    EXPECT_EQ(openedPointPlans[0], home->dataSource()[1]->plan());
    EXPECT_TRUE(panel->isHidden());

    // "创建连点": a new endless point plan, unnamed, with one default point.
    panel->setHidden(false);
    home->touchButtonEvent();
    ASSERT_EQ(openedPointPlans.size(), 2u);
    const auto& created = openedPointPlans[1];
    EXPECT_EQ(created->type, HVPointTouchPlan::kPointPlan);
    EXPECT_EQ(created->runCount(), -1);
    EXPECT_EQ(created->name, "");
    EXPECT_TRUE(created->planID.empty());
    ASSERT_EQ(created->groups.size(), 1u);
    ASSERT_EQ(created->groups[0]->touchPoints().size(), 1u);
    const ui::Rect screen = ui::Screen::mainScreen().bounds();
    // The default point lies at 60% of the width and 20% of the height; on a screen of 1000 by 500
    // that is (600, 100).
    EXPECT_EQ(created->groups[0]->touchPoints()[0]->pointX, 0.6 * screen.size.width);
    EXPECT_EQ(created->groups[0]->touchPoints()[0]->pointY, 0.2 * screen.size.height);

    // Without a test's opener, the plan's settings page goes on the panel
    // navigator and the point window opens with marker 1 where the plan has
    // its point.
    HVContinuousTouchHomeView::setPointToolOpener(nullptr);
    panel->setHidden(false);
    controller->popToView(home, false);
    home->touchButtonEvent();
    auto pointWindow = std::dynamic_pointer_cast<HVPointTouchWindow>(HVContinuousManager::sharedInstance().pointTouchWindow());
    ASSERT_TRUE(pointWindow);
    EXPECT_FALSE(pointWindow->isHidden());
    auto pointSettings = topAs<HVTouchPlanSettingView>();
    ASSERT_TRUE(pointSettings);
    // The page and the window must share one plan object, or edits made on the page would not
    // reach the plan the window runs.
    EXPECT_EQ(pointSettings->plan(), pointWindow->plan());
    ASSERT_EQ(pointWindow->plan()->groups.size(), 1u);
    EXPECT_EQ(pointWindow->plan()->groups[0]->touchPoints()[0]->pointX, 0.6 * screen.size.width);
    EXPECT_TRUE(panel->isHidden());
    HVContinuousManager::sharedInstance().setPointTouchWindow(nullptr);

    // "创建录屏": a recorder on its start bar, no page pushed.
    panel->setHidden(false);
    controller->popToView(home, false);
    home->recordButotnEvent();
    // The window is read from the manager again, since the pointer from the first part belongs to
    // the recorder opened for row 0, which had a plan.
    recorder = std::dynamic_pointer_cast<HVTouchRecordWindow>(HVContinuousManager::sharedInstance().recordTouchWindow());
    ASSERT_TRUE(recorder);
    EXPECT_FALSE(recorder->plan());
    EXPECT_EQ(controller->topView(), home);
}

TEST_F(HVContinuousTouchHomeViewTest, ARowWhoseContentHeldNoPlanRunsAndRenamesNothing)
{
    // The list has two bad entries. The object whose content is not JSON still becomes a row,
    // without a plan and with its number 12 turned into the text "12"; the bare 7 is dropped,
    // which leaves one row.
    const json broken = { { "json",
        { { "code", 200 }, { "msg", "成功" },
            { "data", { { "list", json::array({ { { "id", 12 }, { "name", "坏的" }, { "type", "clicker" }, { "content", "not json" } }, 7 }) } } } } } };
    service->loadScenario(touchScenario(homeVideoRecord(), { { kHomeListPath, json::array({ broken }) } }));
    openHome();
    ASSERT_EQ(home->dataSource().size(), 1u);
    EXPECT_EQ(home->dataSource()[0]->id, "12");
    EXPECT_FALSE(home->dataSource()[0]->plan());
    // Both buttons can still be tapped on such a row, so the taps succeed; the checks after them
    // show that no tool, rename field or hidden panel followed.
    ASSERT_TRUE(tapRow(0));
    ASSERT_TRUE(tapRow(0, true));
    EXPECT_TRUE(openedPointPlans.empty());
    EXPECT_FALSE(HVContinuousManager::sharedInstance().recordTouchWindow());
    EXPECT_FALSE(home->renameTextField());
    EXPECT_FALSE(panel->isHidden());
}

TEST_F(HVContinuousTouchHomeViewTest, DeletingTheLastRowShowsTheEmptyStateAndEndsDeleteMode)
{
    service->loadScenario(touchScenario(homeVideoRecord()));
    const std::string id = savePlan(HVPointTouchPlan::kPointPlan, "唯一");
    openHome();
    home->deleteButtonEventWithSender();
    settle(100ms);

    // "取消" keeps the row.
    ASSERT_TRUE(tapRow(0));
    ASSERT_TRUE(ui::Automation::isTextShown("确认要删除当前方案吗？"));
    ASSERT_TRUE(tapText("取消"));
    settle(500ms);
    EXPECT_TRUE(parametersTo("v1/MouseClicker/delete").empty());
    EXPECT_EQ(home->dataSource().size(), 1u);

    // The same tap brings up the question again, so cancelling has left delete mode on.
    ASSERT_TRUE(tapRow(0));
    ASSERT_TRUE(tapText("确定"));
    ASSERT_TRUE(settleUntil([&] { return toastShown("删除成功"); }));
    EXPECT_EQ(parametersTo("v1/MouseClicker/delete").back(), (nlohmann::ordered_json { { "userId", "u1" }, { "schemeId", id } }));
    // The toast shows that the deletion was answered; the extra time lets the list finish its
    // change before the views are checked.
    settle(500ms);
    EXPECT_TRUE(home->dataSource().empty());
    EXPECT_TRUE(home->collectionView()->isHidden());
    EXPECT_FALSE(home->videoView()->isHidden());
    // With no rows left there is nothing to delete, so the page leaves delete mode by itself. Its
    // four buttons must come back, as they are the way to create the next plan.
    EXPECT_FALSE(home->isEditting());
    for (const auto& button : { home->deleteButotn(), home->recordButotn(), home->touchButotn(), home->settingButotn() })
        EXPECT_FALSE(button->isHidden());
}

TEST_F(HVContinuousTouchHomeViewTest, APlanSavedWhileADeleteRunsLeavesTheRightRowDeleted)
{
    service->loadScenario(touchScenario(homeVideoRecord()));
    savePlan(HVPointTouchPlan::kPointPlan, "旧");
    const std::string doomed = savePlan(HVPointTouchPlan::kPointPlan, "要删");
    openHome();
    ASSERT_EQ(rowNames(), (std::vector<std::string> { "要删", "旧" }));
    home->deleteButtonEventWithSender();
    settle(100ms);
    ASSERT_TRUE(tapRow(0));
    ASSERT_TRUE(tapText("确定"));
    // Before the reply, a new plan is saved from the point window: it comes
    // first, pushing the doomed row down.
    auto saved = HVPointTouchPlan::pointTouchPlan();
    saved->name = "新的";
    // The data source grows to three at once, before the delete is answered, and the doomed row
    // moves from index 0 to index 1. Removing by the index noted at the tap would take out the new
    // plan, so the names below check that the right row went.
    HVNotification::postNotificationName(HVNotification_TouchPoint_AddNew, saved);
    EXPECT_EQ(home->dataSource().size(), 3u);
    ASSERT_TRUE(settleUntil([&] { return home->dataSource().size() == 2; }));
    settle(500ms);
    EXPECT_EQ(parametersTo("v1/MouseClicker/delete").back()["schemeId"], doomed);
    EXPECT_EQ(rowNames(), (std::vector<std::string> { "新的", "旧" }));
    EXPECT_EQ(home->dataSource()[0]->type, "clicker");
    // Rows remain, so delete mode stays on, unlike after the deletion of the last row.
    EXPECT_TRUE(home->isEditting());

    // The new row has no id yet: its delete names none.
    ASSERT_TRUE(tapRow(0));
    ASSERT_TRUE(tapText("确定"));
    // The count covers the whole test, so 2 includes the earlier delete of the doomed row.
    ASSERT_TRUE(waitForRequests("v1/MouseClicker/delete", 2));
    EXPECT_EQ(parametersTo("v1/MouseClicker/delete").back()["schemeId"], "");
}

TEST_F(HVContinuousTouchHomeViewTest, ANewPlanReplacesTheEmptyStateAndAnUpdateFindsOnlyItsOwnObject)
{
    service->loadScenario(touchScenario(homeVideoRecord()));
    openHome();
    ASSERT_FALSE(home->videoView()->isHidden());
    auto recorded = HVPointTouchPlan::recordTouchPlan();
    recorded->name = "录的";
    // This id must be carried over into the row's model, as checked below.
    recorded->planID = "88";
    HVNotification::postNotificationName(HVNotification_RecordPoint_AddNew, recorded);
    settle(100ms);
    EXPECT_TRUE(home->videoView()->isHidden());
    EXPECT_FALSE(home->collectionView()->isHidden());
    ASSERT_EQ(home->dataSource().size(), 1u);
    const auto& model = home->dataSource()[0];
    EXPECT_EQ(model->type, "recording");
    EXPECT_EQ(model->id, "88");
    // The row keeps a copy: an update of the posted object finds no row, an
    // update of the row's own plan redraws it.
    EXPECT_NE(model->plan(), recorded);
    // Changing the row's plan before the first post makes a wrong match visible: if the posted
    // object were taken for this row, the redraw would already show the new name.
    model->plan()->name = "改过";
    HVNotification::postNotificationName(HVNotification_RecordPoint_Update, recorded);
    settle(100ms);
    EXPECT_EQ(rowNames(), (std::vector<std::string> { "录的" }));
    HVNotification::postNotificationName(HVNotification_RecordPoint_Update, model->plan());
    settle(100ms);
    EXPECT_EQ(rowNames(), (std::vector<std::string> { "改过" }));
}

TEST_F(HVContinuousTouchHomeViewTest, RenamingCountsTheLengthSendsTheWholeNameAndRefusesAnEmptyOne)
{
    service->loadScenario(touchScenario(homeVideoRecord()));
    const std::string id = savePlan(HVPointTouchPlan::kRecordPlan, "原名");
    openHome();

    ASSERT_TRUE(tapRow(0, true));
    ASSERT_TRUE(home->renameTextField());
    // The field opens with the current name and the counter with its length, two characters of 15.
    EXPECT_EQ(home->renameTextField()->text(), "原名");
    EXPECT_EQ(home->renameCounterLabel()->text(), "2/15");
    typeIntoFocused("");
    ASSERT_TRUE(tapText("确定"));
    settle(500ms);
    EXPECT_TRUE(toastShown("请输入您的方案名"));
    // The setup has already sent a save, so the count is compared with itself a second later and
    // not with zero. It is also the base for the rename that follows.
    const size_t saves = parametersTo("v1/MouseClicker/save").size();
    settle(1s);
    EXPECT_EQ(parametersTo("v1/MouseClicker/save").size(), saves);
    EXPECT_EQ(rowNames(), (std::vector<std::string> { "原名" }));

    // Twenty characters, five more than the counter's 15. The counter goes by characters and not
    // by UTF-8 bytes, which would be 60, and it only informs: the name is sent uncut.
    const std::string longName = "一二三四五六七八九十一二三四五六七八九十";
    ASSERT_TRUE(tapRow(0, true));
    typeIntoFocused(longName);
    EXPECT_EQ(home->renameCounterLabel()->text(), "20/15");
    ASSERT_TRUE(tapText("确定"));
    ASSERT_TRUE(waitForRequests("v1/MouseClicker/save", saves + 1));
    const auto sent = parametersTo("v1/MouseClicker/save").back();
    EXPECT_EQ(sent["name"], longName);
    EXPECT_EQ(sent["schemeId"], id);
    EXPECT_EQ(sent["type"], "recording");
    // The name travels twice, as a field of the request and inside the plan that `content` holds
    // as JSON text. Both must change, or the list and the plan would disagree about it.
    EXPECT_EQ(json::parse(sent["content"].get<std::string>())["name"], longName);
    ASSERT_TRUE(settleUntil([&] { return rowNames() == std::vector<std::string> { longName }; }));
    // The label, the model and the plan each hold the name, so all three are checked.
    EXPECT_EQ(home->dataSource()[0]->name, longName);
    EXPECT_EQ(home->dataSource()[0]->plan()->name, longName);
}

TEST_F(HVContinuousTouchHomeViewTest, TheToolPagesAreTheHomePageWithTheRunningPointPlansSettingsOverIt)
{
    service->loadScenario(touchScenario(homeVideoRecord()));
    auto alone = HVContinuousTouchHomeView::touchToolPages();
    ASSERT_EQ(alone.size(), 1u);
    EXPECT_TRUE(std::dynamic_pointer_cast<HVContinuousTouchHomeView>(alone[0]));

    // With a point window open, the settings page of the plan it runs.
    auto pointWindow = std::make_shared<HVPointTouchWindow>(ui::Screen::mainScreen().bounds());
    pointWindow->setPlan(nullptr);
    HVContinuousManager::sharedInstance().setPointTouchWindow(pointWindow);
    // The pages come bottom first: the home page at index 0, the settings page to be shown over it
    // at index 1.
    auto both = HVContinuousTouchHomeView::touchToolPages();
    ASSERT_EQ(both.size(), 2u);
    EXPECT_TRUE(std::dynamic_pointer_cast<HVContinuousTouchHomeView>(both[0]));
    auto settings = std::dynamic_pointer_cast<HVTouchPlanSettingView>(both[1]);
    ASSERT_TRUE(settings);
    // The expected plan is the one the window reports after setPlan, so the page has to take it
    // from the window.
    EXPECT_EQ(settings->plan(), pointWindow->plan());
    settle(1s);
}

} // namespace
