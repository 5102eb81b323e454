/*
 * Drives the plan page as a player would, through taps, typed text and a dragged finger, and
 * checks the result in the plan object, on the controls and in the requests sent. The fixture
 * stacks a root page, a home page and the plan page, and gives the continuous manager a window, so
 * a test can tell which page a close returns to and whether the window went too. It also records
 * the two plan notifications. Edits reach the shared plan object directly, and saving sends that
 * object.
 */
#include "TouchToolsTestSupport.h"

#include "platform/core/HVNotificationNames.h"
#include "platform/touch_tools/HVBaseInputAccessoryView.h"
#include "platform/touch_tools/HVPointTouchPlan.h"
#include "platform/touch_tools/HVTouchPlanSettingView.h"
#include "platform/touch_tools/HVTouchPoint.h"
#include "platform/touch_tools/HVTouchPointCycleView.h"
#include "platform/touch_tools/HVTouchPointGroup.h"
#include "platform/touch_tools/HVTouchPointSettingCell.h"
#include "platform/touch_tools/HVTouchPointSettingView.h"
#include "platform/touch_tools/HVTouchSegmentSwitch.h"
#include "platform/usercenter/HVContinuousManager.h"
#include "platform/usercenter/HVTouchToolWindow.h"

#include "os/foundation/NotificationCenter.h"
#include "os/ui/Application.h"
#include "os/ui/Button.h"
#include "os/ui/Label.h"
#include "os/ui/PagerView.h"
#include "os/ui/TableView.h"
#include "os/ui/TextField.h"
#include "os/ui/TitleBar.h"
#include "os/ui/Touch.h"

#include <any>
#include <limits>

namespace {

using namespace platformtest;
using namespace std::chrono_literals;
using nlohmann::json;

// Opens the page on a plan and keeps that plan in m_plan, against which the notifications and
// points() are checked. The notification centre, the first responder and the manager are shared by
// the whole process, so TearDown() has to undo what a test did to them.
class HVTouchPlanSettingViewTest : public TouchToolsTest {
protected:
    void SetUp() override
    {
        TouchToolsTest::SetUp();
        auto& center = foundation::NotificationCenter::defaultCenter();
        for (const char* name : { HVNotification_TouchPoint_AddNew, HVNotification_TouchPoint_Setting_Reload }) {
            m_tokens.push_back(center.addObserver(name, [this](const foundation::Notification& note) {
                // any_cast on a pointer gives null when the object is of another type; the name is
                // then recorded without a suffix. A plan other than m_plan gets one and so fails
                // the comparison in the test.
                const auto* plan = std::any_cast<std::shared_ptr<HVPointTouchPlan>>(&note.object);
                posted.push_back(note.name + (plan && *plan != m_plan ? " (another object)" : ""));
                // Runs inside the post, which lets a test look at the page as an observer of the
                // notification would find it.
                if (m_onPost)
                    m_onPost();
            }));
        }
    }
    void TearDown() override
    {
        // The observers go first: they capture this fixture, and nothing that the rest of the
        // clean-up might post should reach them.
        for (const auto& token : m_tokens)
            foundation::NotificationCenter::defaultCenter().removeObserver(token);
        if (ui::View* responder = ui::Application::shared().firstResponder())
            responder->resignFirstResponder();
        HVContinuousManager::sharedInstance().setPointTouchWindow(nullptr);
        TouchToolsTest::TearDown();
    }

    // A point plan of `points` points (tap count 1, 80 ms, 1000 ms) whose
    // x is 10, 20, … in order.
    static std::shared_ptr<HVPointTouchPlan> pointPlan(size_t points, int64_t runCount = -1)
    {
        auto plan = HVPointTouchPlan::pointTouchPlan();
        // The empty name marks the starting point for the save tests, where the plan receives one.
        plan->name = "";
        plan->setRunCount(runCount);
        auto group = std::make_shared<HVTouchPointGroup>();
        for (size_t i = 0; i < points; ++i) {
            auto point = HVTouchPoint::touchPoint();
            // Distinct positions let points be told apart, as their other values are equal.
            point->pointX = 10.0 * static_cast<double>(i + 1);
            group->addTouchPoint(point);
        }
        plan->groups = { group };
        return plan;
    }

    // The page over a home page, with a point window held by the manager.
    std::shared_ptr<HVTouchPlanSettingView> open(const std::shared_ptr<HVPointTouchPlan>& plan,
        const json& replies = json::object(), bool freshScenario = true)
    {
        // Passing false keeps the service as it is, which a test needs when it reopens a plan it
        // saved earlier.
        if (freshScenario)
            service->loadScenario(touchScenario(nullptr, replies));
        // Set before the page exists, because the observers compare against it.
        m_plan = plan;
        m_window = std::make_shared<HVTouchToolWindow>();
        m_window->setHidden(false);
        HVContinuousManager::sharedInstance().setPointTouchWindow(m_window);
        // Root, home, then the page: closing the page leads to home, while its back button leads
        // to the root. With fewer pages the two would look the same.
        controller->setRootView(std::make_shared<HVBaseView>());
        m_home = std::make_shared<HVBaseView>();
        controller->pushView(m_home, false);
        auto page = std::make_shared<HVTouchPlanSettingView>();
        page->setPlan(m_plan);
        controller->pushView(page, false);
        settle(100ms);
        panel->layoutIfNeeded();
        return page;
    }

    // Leaves the field focused, holding just `text`, put there by editing. The "x" gives the
    // single backspace something to delete, whatever the field held before. An empty `text` stops
    // after that deletion and so stands for a field the player has cleared.
    static void typeInto(ui::TextField& field, const std::string& text)
    {
        field.becomeFirstResponder();
        field.setText("x");
        ui::Application::shared().deleteBackward();
        if (!text.empty())
            ui::Application::shared().insertText(text);
    }

    // Lays the list out first, so that rows changed just before have their cells. Returns null
    // when the table has no cell for the row or it is of another type, so callers assert the
    // result where it is in doubt.
    std::shared_ptr<HVTouchPointSettingCell> cellAt(HVTouchPlanSettingView& page, size_t row)
    {
        page.pointSettingView()->layoutIfNeeded();
        return std::dynamic_pointer_cast<HVTouchPointSettingCell>(
            page.pointSettingView()->tableView()->cellForRowAtIndexPath({ 0, row }));
    }
    // A reference to the plan's own list, which changes with each edit. To compare with an earlier
    // state, copy it first.
    const HVTouchPointGroup::TouchPoints& points() const { return m_plan->groups.at(0)->touchPoints(); }

    // Closing has two halves, and both must have happened: the manager has let go of the window
    // and the window is hidden.
    bool windowClosed() const { return !HVContinuousManager::sharedInstance().pointTouchWindow() && m_window->isHidden(); }

    std::shared_ptr<HVPointTouchPlan> m_plan;
    std::shared_ptr<HVTouchToolWindow> m_window;
    std::shared_ptr<HVBaseView> m_home;
    std::vector<std::string> posted;
    std::function<void()> m_onPost;

private:
    std::vector<foundation::ObserverToken> m_tokens;
};

// Digits with an optional point are taken and cut to the integer part: "2.9" gives 2 and "." gives
// 0. A comma, a sign or an empty text is refused and leaves the value alone. Thirty nines exceed
// 64 bits and end at UINT64_MAX.
TEST_F(HVTouchPlanSettingViewTest, PointFieldsTakeTheIntegerPartOfDigitTextsOnly)
{
    auto page = open(pointPlan(1));
    auto cell = cellAt(*page, 0);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->numberLabel()->text(), "1");
    EXPECT_EQ(cell->textField(HVTouchPointSettingCell::TapDuration)->placeholder(), "80");

    // Differs from all accepted results in the table, so an untouched value can be recognised.
    constexpr uint64_t kUnchanged = 77;
    const std::vector<std::pair<std::string, uint64_t>> rows = { { "0", 0 }, { "2.9", 2 }, { ".", 0 },
        { "1,5", kUnchanged }, { "", kUnchanged }, { "-3", kUnchanged }, { std::string(30, '9'), UINT64_MAX } };
    for (const auto& [typed, expected] : rows) {
        for (size_t field = 0; field < 3; ++field) {
            const auto which = static_cast<HVTouchPointSettingCell::Field>(field);
            auto& point = *points()[0];
            // Indexed by the number that is also cast to Field, so the order here has to match
            // that enum.
            uint64_t* values[] = { &point.tapNumbers, &point.tapDuration, &point.tapInterval };
            *values[field] = kUnchanged;
            auto& text = *cell->textField(which);
            // The value was just changed behind the page's back, so the placeholder still shows
            // the earlier one. After a refusal it must be this text, not "77".
            const std::string shown = text.placeholder();
            typeInto(text, typed);
            // The value is checked after the field gives up focus, which ends the editing.
            text.resignFirstResponder();
            EXPECT_EQ(*values[field], expected) << typed << " in field " << field;
            EXPECT_EQ(text.placeholder(), expected == kUnchanged ? shown : std::to_string(expected)) << typed;
            // A taken value empties the field; a refused text stays.
            EXPECT_EQ(text.text(), expected == kUnchanged ? typed : "") << typed;
        }
    }
}

// On focus the bar shows the stored value, here 80, though the field holds no text yet. Typing
// then replaces it, and the unit follows the field: 毫秒 for the duration, 次 for the tap count.
TEST_F(HVTouchPlanSettingViewTest, TheBarOverTheKeyboardShowsTheValueThenWhatIsTypedWithItsUnit)
{
    auto page = open(pointPlan(1));
    auto cell = cellAt(*page, 0);
    ASSERT_TRUE(cell);
    auto& duration = *cell->textField(HVTouchPointSettingCell::TapDuration);
    duration.becomeFirstResponder();
    EXPECT_EQ(cell->accessoryView()->label()->attributedText().string(), "80  毫秒");
    ui::Application::shared().insertText("120");
    EXPECT_EQ(cell->accessoryView()->label()->attributedText().string(), "120  毫秒");
    duration.resignFirstResponder();
    EXPECT_EQ(points()[0]->tapDuration, 120u);

    cell->textField(HVTouchPointSettingCell::TapNumbers)->becomeFirstResponder();
    EXPECT_EQ(cell->accessoryView()->label()->attributedText().string(), "1  次");
}

TEST_F(HVTouchPlanSettingViewTest, LongPressMovesTheThirdRowToTheTopAndPostsTheReloadOnceAfterTheListShowsIt)
{
    auto page = open(pointPlan(3));
    // A copy, since points() itself is reordered by the drag.
    const auto before = points();
    bool listShowedMoveWhenPosted = false;
    // Judges the list at the moment of posting: the top cell must already show the moved point and
    // carry number 1.
    m_onPost = [&] {
        auto top = cellAt(*page, 0);
        listShowedMoveWhenPosted = top && top->point() == before[2] && top->numberLabel()->text() == "1";
    };
    auto third = cellAt(*page, 2);
    auto first = cellAt(*page, 0);
    ASSERT_TRUE(third && first);
    // The finger on the row number, held, dragged to the top row and lifted.
    const ui::Point from = third->numberLabel()->convertPoint({ 10, 10 }, nullptr);
    // Both positions are taken before the drag, while the rows are still in their places.
    const ui::Point to = first->numberLabel()->convertPoint({ 10, 10 }, nullptr);
    auto finger = [](ui::TouchPhase phase, ui::Point at) {
        // The time comes from the same clock that settle() moves on, so the hold below is visible
        // in the touch times too.
        const double now = std::chrono::duration<double>(foundation::clock().now().time_since_epoch()).count();
        ui::Application::shared().sendTouch(77, phase, at, now);
    };
    finger(ui::TouchPhase::Began, from);
    // Holding still for this long turns the touch into a long press; the moves after it drag the
    // row.
    settle(700ms);
    finger(ui::TouchPhase::Moved, { from.x, (from.y + to.y) / 2 });
    finger(ui::TouchPhase::Moved, to);
    finger(ui::TouchPhase::Ended, to);
    // Nothing may be posted during the lift itself. The notification follows within the next 50
    // ms.
    EXPECT_TRUE(posted.empty());
    settle(50ms);

    // Moved, not swapped: the third point goes to the top and the other two slide down in their
    // old order.
    EXPECT_EQ(points(), (HVTouchPointGroup::TouchPoints { before[2], before[0], before[1] }));
    EXPECT_EQ(posted, (std::vector<std::string> { HVNotification_TouchPoint_Setting_Reload }));
    EXPECT_TRUE(listShowedMoveWhenPosted);
    for (size_t row = 0; row < 3; ++row) {
        auto cell = cellAt(*page, row);
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->numberLabel()->text(), std::to_string(row + 1));
        EXPECT_EQ(cell->point(), points()[row]);
    }
}

// The side button has two meanings: it marks a row normally and deletes it in delete mode. The
// mode also hides the page's buttons and tabs, shows the title, stops sideways paging and lets the
// list reach down to the bottom inset.
TEST_F(HVTouchPlanSettingViewTest, DeleteModeDeletesRowsDownToAnEmptyGroupAndBackLeavesIt)
{
    auto page = open(pointPlan(2));
    // Outside the mode the side button only marks the row.
    ASSERT_TRUE(ui::Automation::tap(*cellAt(*page, 0)->sideButton()));
    EXPECT_EQ(points().size(), 2u);

    ASSERT_TRUE(ui::Automation::tap(*page->deleteButton()));
    panel->layoutIfNeeded();
    EXPECT_TRUE(page->isEditting());
    for (const auto& control : { page->deleteButton(), page->settingButton(), page->saveButton(), page->quitButton() })
        EXPECT_TRUE(control->isHidden());
    EXPECT_TRUE(page->categoryView()->isHidden());
    EXPECT_FALSE(page->titleLabel()->isHidden());
    EXPECT_FALSE(page->pagerView()->scrollView().isScrollEnabled());
    EXPECT_EQ(page->pagerView()->frame().maxY(), page->bounds().height() - page->listBottomInset());

    // Kept before the deletion, because afterwards this point sits at index 0.
    const auto second = points()[1];
    ASSERT_TRUE(ui::Automation::tap(*cellAt(*page, 0)->sideButton()));
    EXPECT_EQ(points(), (HVTouchPointGroup::TouchPoints { second }));
    EXPECT_EQ(cellAt(*page, 0)->numberLabel()->text(), "1");
    ASSERT_TRUE(ui::Automation::tap(*cellAt(*page, 0)->sideButton()));
    EXPECT_TRUE(points().empty());
    EXPECT_EQ(page->pointSettingView()->tableView()->numberOfRowsInSection(0), 0u);
    // One reload for each of the two deletions, including the one that empties the group.
    EXPECT_EQ(posted, (std::vector<std::string>(2, HVNotification_TouchPoint_Setting_Reload)));

    // Back leaves the mode, not the page.
    ASSERT_TRUE(ui::Automation::tap(*page->backButton()));
    EXPECT_FALSE(page->isEditting());
    EXPECT_FALSE(page->saveButton()->isHidden());
    EXPECT_TRUE(page->titleLabel()->isHidden());
    EXPECT_EQ(topAs<HVTouchPlanSettingView>(), page);
    // Back outside the mode: the panel's root page; the window stays.
    ASSERT_TRUE(ui::Automation::tap(*page->backButton()));
    settle(500ms);
    // Back goes past the home page to the root, unlike the close after a save or a quit.
    EXPECT_EQ(controller->topView(), controller->rootView());
    EXPECT_FALSE(windowClosed());
}

// Rows that vanish at the bottom shorten the content below the current scroll offset. The offset
// has to follow, or the table would look past its end and show nothing.
TEST_F(HVTouchPlanSettingViewTest, DeletingRowsFromAScrolledListKeepsTheRemainingRowsInSight)
{
    auto page = open(pointPlan(12));
    ASSERT_TRUE(ui::Automation::tap(*page->deleteButton()));
    panel->layoutIfNeeded();
    const auto& table = page->pointSettingView()->tableView();
    // Without this the offset could not be wrong and the test would prove nothing.
    ASSERT_GT(table->contentSize().height, table->bounds().height()) << "the list must scroll for this test";
    table->setContentOffset(table->maximumContentOffset());
    // Delete the rows from the bottom up, as a player at the end of the list
    // does, until three are left.
    while (points().size() > 3) {
        // Visible rows are known only after a layout, and the deletion before has changed them.
        page->pointSettingView()->layoutIfNeeded();
        const auto visible = table->indexPathsForVisibleItems();
        ASSERT_FALSE(visible.empty()) << points().size() << " points left and no row in sight";
        const auto cell = cellAt(*page, visible.back().row());
        ASSERT_TRUE(cell);
        ASSERT_TRUE(ui::Automation::tap(*cell->sideButton()));
    }
    page->pointSettingView()->layoutIfNeeded();
    // Three rows fit without scrolling, so the list must be back at its top.
    EXPECT_EQ(table->contentOffset().y, table->minimumContentOffset().y);
    for (size_t row = 0; row < 3; ++row) {
        const auto cell = cellAt(*page, row);
        ASSERT_TRUE(cell) << "row " << row << " out of sight";
        EXPECT_TRUE(table->bounds().intersects(cell->frame())) << "row " << row;
        EXPECT_EQ(cell->numberLabel()->text(), std::to_string(row + 1));
        EXPECT_EQ(cell->point(), points()[row]);
    }
    // 12 points down to 3 make nine deletions, with one notification each.
    EXPECT_EQ(posted, (std::vector<std::string>(9, HVNotification_TouchPoint_Setting_Reload)));
}

// A run count of -1 selects the first segment and hides the field; a positive one, such as 7,
// selects the second and shows it in the field.
TEST_F(HVTouchPlanSettingViewTest, RunCountTabFollowsThePlanTheSwitchAndTheTypedCount)
{
    auto counted = open(pointPlan(1, 7));
    EXPECT_EQ(counted->cycleView()->myCategoryView()->selectedIndex(), 1u);
    EXPECT_EQ(counted->cycleView()->textField()->text(), "7");

    auto page = open(pointPlan(1, -1));
    auto cycle = page->cycleView();
    EXPECT_EQ(cycle->myCategoryView()->selectedIndex(), 0u);
    EXPECT_TRUE(cycle->textField()->isHidden());
    page->pagerView()->selectList(1, ui::ScrollAnimation::None);
    // Gives the page change time to finish; the delete button belongs to the list page and is
    // hidden on this one.
    settle(500ms);
    panel->layoutIfNeeded();
    EXPECT_TRUE(page->deleteButton()->isHidden());

    // Choosing the second segment turns -1 into 1, shows the field and focuses it, ready for
    // typing.
    ASSERT_TRUE(ui::Automation::tap(*cycle->myCategoryView()->segments()[1]));
    EXPECT_EQ(m_plan->runCount(), 1);
    EXPECT_EQ(cycle->textField()->text(), "1");
    EXPECT_FALSE(cycle->textField()->isHidden());
    EXPECT_EQ(ui::Application::shared().firstResponder(), cycle->textField().get());

    // After 25 sets the count, the other texts lead to 1: "1.9" is cut, and zero, an empty field
    // and letters are no usable count.
    const std::vector<std::pair<std::string, int64_t>> typed = { { "25", 25 }, { "1.9", 1 }, { "0", 1 }, { "", 1 },
        { "abc", 1 } };
    for (const auto& [text, count] : typed) {
        typeInto(*cycle->textField(), "");
        typeInto(*cycle->textField(), text);
        // Read while the field still has focus, so the count follows the typing and does not wait
        // for its end, unlike the checks on the point fields.
        EXPECT_EQ(m_plan->runCount(), count) << text;
    }
    // Ending the input with "abc" brings the toast and leaves the text in place; the plan keeps
    // its count of 1.
    cycle->textField()->resignFirstResponder();
    EXPECT_TRUE(toastShown("请输入有效次数！"));
    EXPECT_EQ(cycle->textField()->text(), "abc");

    ASSERT_TRUE(ui::Automation::tap(*cycle->myCategoryView()->segments()[0]));
    EXPECT_EQ(m_plan->runCount(), -1);
    EXPECT_TRUE(cycle->textField()->isHidden());
    // Switching to the first segment has also replaced the refused "abc" by "1".
    EXPECT_EQ(cycle->textField()->text(), "1");

    page->pagerView()->selectList(0, ui::ScrollAnimation::None);
    settle(500ms);
    EXPECT_FALSE(page->deleteButton()->isHidden());
}

// A new plan goes out without schemeId or name. Once saved it has an ID and the name 方案1, and the
// AddNew notification is posted. The close waits for the toast: still open 1.3 s after the toast
// was seen, closed at 1.8 s.
TEST_F(HVTouchPlanSettingViewTest, SavingANewPlanNamesItPostsOnceAndClosesPageAndWindowAfterTheToast)
{
    auto page = open(pointPlan(2));
    ASSERT_TRUE(tapText("保存方案"));
    // A second tap while the first save is under way must not send another request; the count of 1
    // below depends on it.
    ASSERT_TRUE(tapText("保存方案"));
    ASSERT_TRUE(settleUntil([&] { return toastShown("保存成功"); }));
    const auto sent = parametersTo("v1/MouseClicker/save");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["type"], "clicker");
    EXPECT_EQ(sent[0]["userId"], "u1");
    EXPECT_EQ(sent[0]["gameId"], gameId());
    EXPECT_FALSE(sent[0].contains("schemeId"));
    EXPECT_FALSE(sent[0].contains("name"));
    // The plan travels as JSON text inside a parameter, so it is parsed separately. The empty name
    // is in there, though not among the parameters.
    const json content = json::parse(sent[0]["content"].get<std::string>());
    EXPECT_EQ(content["type"], 1);
    EXPECT_EQ(content["name"], "");
    EXPECT_EQ(content["groups"][0]["touchPoints"].size(), 2u);

    EXPECT_EQ(posted, (std::vector<std::string> { HVNotification_TouchPoint_AddNew }));
    EXPECT_FALSE(m_plan->planID.empty());
    EXPECT_EQ(m_plan->name, "方案1");
    settle(1300ms);
    EXPECT_EQ(topAs<HVTouchPlanSettingView>(), page);
    EXPECT_FALSE(windowClosed());
    settle(500ms);
    EXPECT_EQ(controller->topView(), m_home);
    EXPECT_TRUE(windowClosed());

    // Saved again from a new page: both keys, no notification.
    const std::string id = m_plan->planID;
    // Same plan object and same service state, so the page now opens a plan that has an ID.
    page = open(m_plan, json::object(), false);
    // Drops the AddNew of the first save, so the final check covers the second alone.
    posted.clear();
    page->savePlan();
    ASSERT_TRUE(settleUntil([&] { return windowClosed(); }));
    const auto again = parametersTo("v1/MouseClicker/save");
    // The list includes the first save, so the new request is at index 1.
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[1]["schemeId"], id);
    EXPECT_EQ(again[1]["name"], "方案1");
    EXPECT_TRUE(posted.empty());
}

// The delayed close must work with whatever is on top by then: the window always goes, but a page
// opened above stays. Quitting depends on the plan: a saved one closes at once, a new one asks
// first.
TEST_F(HVTouchPlanSettingViewTest, ACloseAfterTheToastPopsOnlyThisPageAndQuitAsksOnlyForANewPlan)
{
    auto page = open(pointPlan(1));
    page->savePlan();
    ASSERT_TRUE(settleUntil([&] { return toastShown("保存成功"); }));
    // The player opened another page meanwhile: it stays.
    auto above = std::make_shared<HVBaseView>();
    controller->pushView(above, false);
    // Longer than the delay between toast and close, so the close has happened by the next check.
    settle(2s);
    EXPECT_TRUE(windowClosed());
    EXPECT_EQ(controller->topView(), above);

    // A saved plan quits at once, without a request.
    page = open(m_plan, json::object(), false);
    ASSERT_TRUE(tapText("退出方案"));
    settle(500ms);
    EXPECT_TRUE(windowClosed());
    // Still the one request from the start of this test, so quitting sent nothing.
    EXPECT_EQ(parametersTo("v1/MouseClicker/save").size(), 1u);

    // A new plan asks; "退出" closes without a request.
    page = open(pointPlan(1));
    // Counted after opening, which loads a new scenario, so the last check compares within the
    // same one.
    const size_t sentBefore = parametersTo("v1/MouseClicker/save").size();
    ASSERT_TRUE(tapText("退出方案"));
    settle(500ms);
    // The window being open after the wait shows that the page is asking and has not closed.
    EXPECT_FALSE(windowClosed());
    ASSERT_TRUE(tapText("退出"));
    settle(500ms);
    EXPECT_TRUE(windowClosed());
    EXPECT_EQ(controller->topView(), m_home);
    EXPECT_EQ(parametersTo("v1/MouseClicker/save").size(), sentBefore);
}

} // namespace
