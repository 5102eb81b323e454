/*
 * Drives the touch tools' views with synthetic touches on a 375 by 812 screen and checks what they
 * report, where they end up and how they look. Touches go out either as raw phases through the
 * shared application or as automation taps aimed at a text, and they arrive through a window that
 * declines its empty area. The bars report to a recording owner, the marker to a block. Time comes
 * from a manual clock, so delayed effects are checked after settling for a stated span.
 */
#include "platform/core/HVFont.h"
#include "platform/touch_tools/HVPointToolBar.h"
#include "platform/touch_tools/HVTouchEndView.h"
#include "platform/touch_tools/HVTouchGuideView.h"
#include "platform/touch_tools/HVTouchVisualizerView.h"

#include "../core/PlatformCoreTestSupport.h"

#include "os/foundation/Clock.h"
#include "os/foundation/RunLoop.h"
#include "os/foundation/SettleRunLoop.h"
#include "os/ui/Application.h"
#include "os/ui/Automation.h"
#include "os/ui/Button.h"
#include "os/ui/ImageView.h"
#include "os/ui/Label.h"
#include "os/ui/Window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace {

using namespace std::chrono_literals;
using platformtest::ScreenScope;

// A tool window: transparent but where its views are.
class ToolWindowStandIn : public ui::Window {
public:
    // The base hit test answers with the window itself when no subview takes the point; turning
    // that into null keeps the window from claiming touches on its bare area.
    ui::View* hitTest(ui::Point point, const ui::Event* event) override
    {
        ui::View* hit = ui::Window::hitTest(point, event);
        return hit == this ? nullptr : hit;
    }
};

class BarOwner : public HVPointToolBarDelegate {
public:
    // Both callbacks append without filtering, so a test can compare the order and number of
    // events as well as their codes. Tests that loop over rows clear the list they compare first.
    void touchToolBar(HVTouchToolBar&, int64_t event) override { drags.push_back(event); }
    void pointToolBar(HVPointToolBar&, uint64_t event) override { presses.push_back(event); }
    std::vector<int64_t> drags;
    std::vector<uint64_t> presses;
};

class HVTouchToolViewsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The clock goes in before the window exists, so that whatever the views schedule is timed
        // by it.
        foundation::setClock(&m_clock);
        m_window = std::make_shared<ToolWindowStandIn>();
        m_window->setHidden(false);
    }
    void TearDown() override
    {
        // The order matters: the window is let go first, the settled second lets leftover work run
        // on the manual clock, and only then is the clock withdrawn. It has to be withdrawn here,
        // since m_clock dies with the fixture.
        m_window.reset();
        settle(1s);
        foundation::setClock(nullptr);
    }
    void settle(std::chrono::milliseconds duration) { foundation::test::settleMainRunLoop(m_clock, duration); }
    // The fixed frame puts the centre at (100 + 180 / 2, 300 + 60 / 2) = (190, 330), the base of
    // the centres expected below. The window holds the bar too, so a caller must remove it before
    // adding another at the same spot.
    std::shared_ptr<HVPointToolBar> bar(uint64_t style)
    {
        auto made = std::make_shared<HVPointToolBar>(style);
        made->setFrame({ 100, 300, 180, 60 });
        made->setDelegate(&m_owner);
        m_window->addSubview(made);
        m_window->layoutIfNeeded();
        return made;
    }

    ScreenScope m_screen { { 375, 812 }, 2 };
    foundation::ManualClock m_clock;
    std::shared_ptr<ToolWindowStandIn> m_window;
    BarOwner m_owner;
};

TEST_F(HVTouchToolViewsTest, ABarFollowsTheFingerAndReportsTheDrag)
{
    // Finger movements from where the bar was grabbed.
    struct Row {
        const char* name;
        std::vector<ui::Point> moves;
        ui::TouchPhase last;
        std::vector<int64_t> reports;
        ui::Point center;
    };
    // Offsets count from the grab point, not from the previous move: the first row's last offset
    // (100, 100) takes the centre from (190, 330) to (290, 430). The reports read 0 for the touch
    // down, 1 for each move and 2 for the lift; a cancelled touch adds no closing report, yet the
    // bar stays where it was dragged. The last row shows that the position is not clamped to the
    // screen: 190 - 500 = -310.
    const Row rows[] = {
        { "a drag", { { 50, 20 }, { 100, 100 } }, ui::TouchPhase::Ended, { 0, 1, 1, 2 }, { 290, 430 } },
        { "a touch without movement", {}, ui::TouchPhase::Ended, { 0, 2 }, { 190, 330 } },
        { "a cancelled drag", { { 50, 20 } }, ui::TouchPhase::Cancelled, { 0, 1 }, { 240, 350 } },
        { "off the screen", { { -500, 0 } }, ui::TouchPhase::Ended, { 0, 1, 2 }, { -310, 330 } },
    };
    int64_t id = 300;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_owner.drags.clear();
        // The pause bar: one button in the middle, room to grab on its left.
        auto dragged = bar(1);
        auto& application = ui::Application::shared();
        const ui::Point grab { 110, 335 };
        application.sendTouch(++id, ui::TouchPhase::Began, grab, 1);
        ui::Point last = grab;
        for (const ui::Point& move : row.moves) {
            last = { grab.x + move.x, grab.y + move.y };
            application.sendTouch(id, ui::TouchPhase::Moved, last, 2);
        }
        // The closing phase repeats the last point, so it adds no movement of its own; with no
        // moves that point is the grab itself.
        application.sendTouch(id, row.last, last, 3);
        EXPECT_EQ(m_owner.drags, row.reports);
        EXPECT_EQ(dragged->center(), row.center);
        EXPECT_TRUE(m_owner.presses.empty());
        dragged->removeFromSuperview();
    }
}

TEST_F(HVTouchToolViewsTest, TheBarsButtonsReportTheirEventCodes)
{
    // The codes run on across the styles, so a code alone tells which button was pressed. Style 9
    // expects the same buttons and codes as style 0.
    const struct {
        uint64_t style;
        std::vector<std::string> titles;
        std::vector<uint64_t> codes;
    } rows[] = {
        { 0, { "播放", "增加", "设置" }, { 0, 1, 2 } },
        { 1, { "暂停" }, { 3 } },
        { 2, { "录制" }, { 4 } },
        { 9, { "播放", "增加", "设置" }, { 0, 1, 2 } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.style);
        m_owner.presses.clear();
        auto pressed = bar(row.style);
        for (const auto& title : row.titles)
            ASSERT_TRUE(ui::Automation::tap(ui::ViewQuery { ui::ViewQuery::By::Text, title })) << title;
        EXPECT_EQ(m_owner.presses, row.codes);
        pressed->removeFromSuperview();
    }
}

TEST_F(HVTouchToolViewsTest, ATapOnTheGuideOnlyDismissesIt)
{
    auto under = bar(0);
    auto guide = std::make_shared<HVTouchGuideView>(m_window->bounds());
    guide->setTipString("点击设置连点");
    m_window->addSubview(guide);
    m_window->layoutIfNeeded();
    EXPECT_TRUE(ui::Automation::isTextShown("点击设置连点"));
    EXPECT_TRUE(ui::Automation::isTextShown("拖拽至此\n可关闭悬浮窗"));

    // The button is looked up by its text, but the guide lies above it and takes the tap.
    ASSERT_TRUE(ui::Automation::tap(ui::ViewQuery { ui::ViewQuery::By::Text, "增加" }));
    settle(100ms);
    EXPECT_TRUE(m_owner.presses.empty());
    EXPECT_TRUE(m_owner.drags.empty());
    // The guide is still attached 100 ms after the tap and gone by 600 ms, so it leaves with a
    // delay. Its alpha reads 1 after removal, so adding the same guide again would not show it
    // faded.
    EXPECT_EQ(guide->superview(), m_window.get());
    settle(500ms);
    EXPECT_EQ(guide->superview(), nullptr);
    EXPECT_EQ(guide->alpha(), 1);

    ASSERT_TRUE(ui::Automation::tap(ui::ViewQuery { ui::ViewQuery::By::Text, "增加" }));
    EXPECT_EQ(m_owner.presses, std::vector<uint64_t>({ 1 }));
}

TEST_F(HVTouchToolViewsTest, AMarkerTakesTouchesOnlyWhenEnabledAndGrowsFromItsCorner)
{
    auto marker = std::make_shared<HVTouchVisualizerView>(ui::Point { 100, 100 }, dp(30));
    marker->setNumber("3");
    m_window->addSubview(marker);
    std::vector<ui::Point> moved;
    // The block receives the centre on each move: the two moves sent below give two entries, and
    // the lift at the same point adds none.
    marker->setMoveEndBlock([&](ui::Point center) { moved.push_back(center); });
    auto& application = ui::Application::shared();
    application.sendTouch(401, ui::TouchPhase::Began, { 100, 100 }, 1);
    application.sendTouch(401, ui::TouchPhase::Moved, { 120, 130 }, 2);
    application.sendTouch(401, ui::TouchPhase::Ended, { 120, 130 }, 3);
    EXPECT_TRUE(moved.empty());
    EXPECT_EQ(marker->center(), (ui::Point { 100, 100 }));

    marker->setHitEnable(true);
    application.sendTouch(402, ui::TouchPhase::Began, { 100, 100 }, 1);
    application.sendTouch(402, ui::TouchPhase::Moved, { 120, 130 }, 2);
    application.sendTouch(402, ui::TouchPhase::Moved, { 125, 130 }, 3);
    application.sendTouch(402, ui::TouchPhase::Ended, { 125, 130 }, 4);
    EXPECT_EQ(moved, (std::vector<ui::Point> { { 120, 130 }, { 125, 130 } }));

    // Resizing keeps the origin, so the centre shifts by half the growth: with diameters of 30 and
    // 40 points it would go from x = 125 to 130.
    const ui::Rect before = marker->frame();
    marker->updateDiameter(dp(40));
    EXPECT_EQ(marker->frame().origin, before.origin);
    EXPECT_EQ(marker->frame().size.width, dp(40));
    EXPECT_EQ(marker->cornerRadius(), dp(40) / 2);
    EXPECT_EQ(marker->center().x - 125, (dp(40) - dp(30)) / 2);
}

TEST_F(HVTouchToolViewsTest, TheDropZoneLightsUpAndGoesBackToWhite)
{
    HVTouchEndView zone(m_window->bounds());
    zone.layoutIfNeeded();
    EXPECT_LT(zone.circleImageView()->frame().origin.y + zone.circleImageView()->frame().size.height,
        zone.circleLabel()->frame().origin.y);
    zone.setHighlight(true);
    // White has a blue part of 1, so this one component is enough to tell the highlighted text
    // from the normal one.
    EXPECT_EQ(zone.circleLabel()->textColor().blue, 59 / 255.0);
    zone.setHighlight(false);
    EXPECT_EQ(zone.circleLabel()->textColor(), ui::Color::whiteColor());
}

} // namespace
