/*
 * Checks the recorder's views by reading what they hold: the arcs and strokes of the progress
 * ring, the text runs of the input bar, the frames of the header columns. The countdown and the
 * recording bar run on a manual clock that their fixture installs globally, so seconds of timer
 * work pass as a test settles the main loop. Both report to one owner object, which turns each
 * callback into a string in a list. Tests compare that list whole, so an extra, missing or
 * misordered call fails just as a wrong one does.
 */
#include "platform/core/HVColor.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/touch_tools/HVBaseInputAccessoryView.h"
#include "platform/touch_tools/HVCircleProgressView.h"
#include "platform/touch_tools/HVTocuhRecordTimeView.h"
#include "platform/touch_tools/HVTouchPointHeaderView.h"
#include "platform/touch_tools/HVTouchRecordingBar.h"

#include "../core/PlatformCoreTestSupport.h"

#include "os/foundation/Clock.h"
#include "os/foundation/RunLoop.h"
#include "os/foundation/SettleRunLoop.h"
#include "os/ui/AttributedString.h"
#include "os/ui/Automation.h"
#include "os/ui/Button.h"
#include "os/ui/Label.h"
#include "os/ui/Window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;
using platformtest::ScreenScope;

constexpr double kRingTestPi = std::numbers::pi;

// A clockwise arc starts at the top (3π/2) and stops 0.01 radian short of its share; a
// counter-clockwise one starts at the bottom (π/2) and takes its full share. At progress 0.25 that
// is π/2 - 0.01 against π/2. Progress 0 gives a sweep of 0, not -0.01, and 1.5 is cut to 1.
TEST(HVCircleProgressViewTest, ArcsStartAtTheTopOrBottomAndFollowTheProgress)
{
    struct Row {
        bool clockwise;
        double progress;
        double start;
        double sweep;
    };
    const Row rows[] = {
        { true, 0, 3 * kRingTestPi / 2, 0 },
        { true, 0.25, 3 * kRingTestPi / 2, kRingTestPi / 2 - 0.01 },
        { true, 1, 3 * kRingTestPi / 2, 2 * kRingTestPi - 0.01 },
        { true, 1.5, 3 * kRingTestPi / 2, 2 * kRingTestPi - 0.01 },
        { false, 0, kRingTestPi / 2, 0 },
        { false, 0.25, kRingTestPi / 2, kRingTestPi / 2 },
        { false, 1, kRingTestPi / 2, 2 * kRingTestPi },
        { false, 1.5, kRingTestPi / 2, 2 * kRingTestPi },
    };
    for (const Row& row : rows) {
        // A new ring for each row, so that no direction or progress carries over from the row
        // before.
        HVCircleProgressView ring({ 0, 0, 120, 100 });
        // The direction counts from the next rebuild: the border width's.
        ring.setClockwise(row.clockwise);
        ring.setBorderWidth(8);
        ring.setProgress(row.progress);
        const std::string name = (row.clockwise ? "clockwise " : "counter-clockwise ") + std::to_string(row.progress);
        // Asserted, not expected, because front() below needs a segment to return.
        ASSERT_EQ(ring.progressPath().segments().size(), 1u) << name;
        const auto& arc = ring.progressPath().segments().front();
        EXPECT_NEAR(arc.startAngle, row.start, 1e-9) << name;
        EXPECT_NEAR(arc.sweep, row.sweep, 1e-9) << name;
        EXPECT_EQ(arc.clockwise, row.clockwise) << name;
        // Centred on the frame; the width alone sets the radius.
        EXPECT_EQ(arc.center.x, 60) << name;
        EXPECT_EQ(arc.center.y, 50) << name;
        // (120 - 8) / 2 = 56: half the width less half the border. Taken from the height, it would
        // be 46.
        EXPECT_EQ(arc.radius, 56) << name;
        EXPECT_LE(ring.progress(), 1) << name;

        // The track always leaves its 0.01 gap, at the top or at the bottom.
        const auto& track = ring.tubePath().segments().front();
        EXPECT_NEAR(track.startAngle, row.clockwise ? 3 * kRingTestPi / 2 : kRingTestPi / 2, 1e-9) << name;
        EXPECT_NEAR(track.sweep, 2 * kRingTestPi - 0.01, 1e-9) << name;
    }
}

// setClockwise() alone leaves the built path as it was, while setProgress() rebuilds it even when
// the value is the same, here 0.5 twice. A dash pattern needs no such second call and reaches both
// strokes.
TEST(HVCircleProgressViewTest, DirectionShowsOnlyAtTheNextRebuildAndDashesAreShared)
{
    HVCircleProgressView ring({ 0, 0, 100, 100 });
    ring.setProgress(0.5);
    ring.setClockwise(false);
    EXPECT_TRUE(ring.progressPath().segments().front().clockwise);
    ring.setProgress(0.5);
    EXPECT_FALSE(ring.progressPath().segments().front().clockwise);

    EXPECT_EQ(ring.progressStroke().dashPattern, (std::vector<double> { 2, 2 }));
    ring.setLineDashPattern({ 3, 3 });
    EXPECT_EQ(ring.progressStroke().dashPattern, (std::vector<double> { 3, 3 }));
    EXPECT_EQ(ring.tubeStroke().dashPattern, (std::vector<double> { 3, 3 }));
    ring.setBorderWidth(6);
    EXPECT_EQ(ring.tubeStroke().lineWidth, 6);
    // (100 - 6) / 2 = 47, so the new border width has rebuilt the path as well as changed the
    // stroke.
    EXPECT_EQ(ring.progressPath().segments().front().radius, 47);
}

// Two spaces separate the unit from the text and belong to the unit's run. The text is 15 pt in
// the theme colour, the unit 13 pt in grey.
TEST(HVBaseInputAccessoryViewTest, TextAndUnitShareOneCentredLine)
{
    HVBaseInputAccessoryView bar({ 0, 0, 375, 44 });
    EXPECT_TRUE(bar.label()->attributedText().empty());

    struct Row {
        std::string text;
        std::string unit;
        std::vector<std::pair<std::string, double>> runs;
    };
    const Row rows[] = {
        { "80", "毫秒", { { "80", 15 }, { "  毫秒", 13 } } },
        // Only the first occurrence, at the start, takes the main style.
        { "次", "次次", { { "次", 15 }, { "  次次", 13 } } },
        // A field cleared while typing: the unit alone, all secondary.
        { "", "次", { { "  次", 13 } } },
    };
    for (const Row& row : rows) {
        // One bar serves all the rows, so setText() has to replace the earlier runs, not add to
        // them.
        bar.setText(row.text, row.unit);
        const ui::AttributedString& shown = bar.label()->attributedText();
        ASSERT_EQ(shown.runs().size(), row.runs.size()) << row.text;
        for (size_t i = 0; i < row.runs.size(); ++i) {
            const ui::TextRun& run = shown.runs()[i];
            EXPECT_EQ(run.text, row.runs[i].first) << row.text;
            ASSERT_TRUE(run.font) << row.text;
            EXPECT_EQ(run.font->pointSize(), row.runs[i].second) << row.text;
            EXPECT_EQ(run.font->weight(), ui::FontWeight::Medium) << row.text;
            // The size tells which style a run has: 15 is the main one, anything else in the table
            // is the unit's.
            EXPECT_EQ(run.color, row.runs[i].second == 15 ? hv_themeColor() : ui::Color::grayColor()) << row.text;
        }
        EXPECT_EQ(shown.paragraphStyleAt(0).alignment, ui::TextAlignment::Center) << row.text;
    }
}

TEST(HVTouchPointHeaderViewTest, MiddleColumnsShareWhatThePanelLeaves)
{
    // Declared first, so that the screen size is in force when the panel width and the dp() values
    // are worked out.
    ScreenScope screen { { 812, 375 }, 2 };
    const double panel = HVInterfaceHelper::hv_interfaceWidth();
    HVTouchPointHeaderView header({ 0, 0, panel, dp(40) });
    header.layoutIfNeeded();
    const auto& labels = header.labels();
    // The outer columns take dp(50) each, and the dp(20) left of the dp(120) becomes two gaps.
    // With dp(n) = n and a panel of 420, the middle width is 100 and the columns start at 50, 160
    // and 270, which leaves 10 on both sides of the centred one.
    const double middle = (panel - dp(120)) / 3;
    const std::vector<std::pair<std::string, ui::Rect>> expected = {
        { "序号", { 0, 0, dp(50), dp(40) } },
        { "点击次数", { dp(50), 0, middle, dp(40) } },
        { "点击时长", { (panel - middle) / 2, 0, middle, dp(40) } },
        { "点击间隔", { panel - dp(50) - middle, 0, middle, dp(40) } },
        { "调序", { panel - dp(50), 0, dp(50), dp(40) } },
    };
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(labels[i]->text(), expected[i].first);
        EXPECT_EQ(labels[i]->frame(), expected[i].second) << expected[i].first;
        EXPECT_EQ(labels[i]->textColor(), hv_LightWhiteColor());
    }
    EXPECT_EQ(labels[4]->font().pointSize(), hv_regularFontOfSize(13).pointSize());
    EXPECT_EQ(labels[0]->font().pointSize(), hv_regularFontOfSize(12).pointSize());
}

// The recorder's part for the countdown and the recording bar.
class RecorderPiecesOwner : public HVTocuhRecordTimeViewDelegate, public HVTouchRecordingBarDelegate {
public:
    // Whether the view still has a superview can be seen only during the call, so it is written
    // into the string. A test that expects a plain "end" thereby also requires the view to be
    // removed before its delegate is told.
    void touchRecordTimeViewDidEnd(HVTocuhRecordTimeView& view) override
    {
        calls.push_back("end" + std::string(view.superview() ? " (still shown)" : ""));
    }
    void touchRecordTimeViewDidCancel(HVTocuhRecordTimeView&) override { calls.push_back("cancel"); }
    void touchStartRecordingBar(HVTouchRecordingBar&) override { calls.push_back("start"); }
    void touchEndRecordingBar(HVTouchRecordingBar& bar, uint64_t duration) override
    {
        calls.push_back("recorded " + std::to_string(duration) + (bar.superview() ? " (still shown)" : ""));
    }
    std::vector<std::string> calls;
};

// Gives the countdown and the recording bar a window, an owner and manual time. Nothing moves
// between two calls of settle(), so a test can stop at an exact millisecond.
class HVRecorderPiecesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes before the window and the views, so that they work on manual time from the start.
        foundation::setClock(&m_clock);
        m_window = std::make_shared<ui::Window>();
        m_window->setHidden(false);
    }
    void TearDown() override
    {
        // The order matters: the window goes first, then one second of manual time lets pending
        // work run out, and the global clock pointer is reset last, before m_clock is destroyed
        // with the fixture.
        m_window->setHidden(true);
        m_window.reset();
        settle(1s);
        foundation::setClock(nullptr);
    }
    void settle(std::chrono::milliseconds duration) { foundation::test::settleMainRunLoop(m_clock, duration); }
    std::shared_ptr<HVTocuhRecordTimeView> countdown()
    {
        auto view = std::make_shared<HVTocuhRecordTimeView>(m_window->bounds());
        view->setDelegate(&m_owner);
        m_window->addSubview(view);
        m_window->layoutIfNeeded();
        return view;
    }
    // The numbers shown, each with the ring's progress as it appeared.
    std::vector<std::string> watchCountdown(HVTocuhRecordTimeView& view, std::chrono::milliseconds duration,
        const std::function<void(const std::string&)>& onNumber = {})
    {
        std::vector<std::string> seen;
        std::string last;
        // Samples the label every 10 ms. An empty text is skipped and an unchanged one is not
        // listed again, so a number stands once in the result however long it stays.
        for (auto passed = 0ms; passed < duration; passed += 10ms) {
            settle(10ms);
            const std::string text = view.timeLabel()->text();
            if (!text.empty() && text != last) {
                last = text;
                // std::to_string writes six decimals; four characters keep two of them, as in
                // "0.250000" to "0.25".
                seen.push_back(text + "@" + std::to_string(view.progressView()->progress()).substr(0, 4));
                // Called in the middle of the countdown, before more time passes, so the callback
                // can press a button while this number is showing.
                if (onNumber)
                    onNumber(text);
            }
        }
        return seen;
    }

    // Constructed first and destroyed last of the members, so the screen size outlasts the window
    // and the owner.
    ScreenScope m_screen { { 812, 375 }, 2 };
    foundation::ManualClock m_clock;
    std::shared_ptr<ui::Window> m_window;
    RecorderPiecesOwner m_owner;
};

// The ring gains a quarter with each number: 4 at 0, 3 at 0.25, 2 at 0.5, 1 at 0.75 and "GO!" at
// 1. Five seconds are enough for the view to end and remove itself.
TEST_F(HVRecorderPiecesTest, CountdownShowsFourToGoWhileTheRingFillsThenEnds)
{
    auto view = countdown();
    const auto seen = watchCountdown(*view, 5s);
    EXPECT_EQ(seen, (std::vector<std::string> { "4@0.00", "3@0.25", "2@0.50", "1@0.75", "GO!@1.00" }));
    EXPECT_EQ(m_owner.calls, (std::vector<std::string> { "end" }));
    EXPECT_EQ(view->superview(), nullptr);
}

TEST_F(HVRecorderPiecesTest, SkipAtThreeEndsAtOnceAndCancelOnlyTellsItWasCancelled)
{
    auto view = countdown();
    const auto seen = watchCountdown(*view, 5s, [&](const std::string& text) {
        // The buttons act as the finger touches them.
        if (text == "3") {
            // Pressing and lifting are separate steps here, because "end" must be in the list
            // before the finger lifts.
            const auto press = ui::Automation::beginPress(*view->skipButton());
            // A failed ASSERT leaves only this lambda; the countdown loop goes on.
            ASSERT_TRUE(press);
            EXPECT_EQ(m_owner.calls, (std::vector<std::string> { "end" }));
            ui::Automation::endPress(*press);
        }
    });
    // Watching continues for the rest of the five seconds, so a number shown after the skip would
    // appear in this list.
    EXPECT_EQ(seen, (std::vector<std::string> { "4@0.00", "3@0.25" }));
    EXPECT_EQ(m_owner.calls, (std::vector<std::string> { "end" }));

    m_owner.calls.clear();
    auto cancelled = countdown();
    settle(500ms);
    ASSERT_TRUE(ui::Automation::tap(*cancelled->cancelButton()));
    // Longer than a whole countdown, so an "end" that still followed the cancel would be caught.
    settle(5s);
    EXPECT_EQ(m_owner.calls, (std::vector<std::string> { "cancel" }));
    EXPECT_EQ(cancelled->superview(), nullptr);
}

// The length counts 50 ms ticks, and the first falls at the start itself. After 940 ms, 19 ticks
// have passed (0 to 900), which makes 950; the one at 950 ms makes 1000 and turns the label to one
// second; the 21st, at 1000 ms, makes 1050.
TEST_F(HVRecorderPiecesTest, RecordingEndedAfterTheTwentyFirstTickReportsItsTicks)
{
    auto bar = std::make_shared<HVTouchRecordingBar>();
    bar->setFrame({ 500, 150, dp(180), dp(60) });
    bar->setDelegate(&m_owner);
    m_window->addSubview(bar);
    // The end button does nothing before the recording starts.
    bar->quitButtonEventWithSender();
    EXPECT_TRUE(m_owner.calls.empty());

    bar->startRecording();
    EXPECT_EQ(m_owner.calls, (std::vector<std::string> { "start" }));
    settle(940ms);
    EXPECT_EQ(bar->duration(), 950u);
    EXPECT_EQ(bar->timeLabel()->text(), "00 : 00 : 00");
    settle(10ms);
    EXPECT_EQ(bar->duration(), 1000u);
    EXPECT_EQ(bar->timeLabel()->text(), "00 : 00 : 01");
    settle(50ms);
    EXPECT_EQ(bar->duration(), 1050u);
    bar->quitButtonEventWithSender();
    EXPECT_EQ(m_owner.calls, (std::vector<std::string> { "start", "recorded 1050" }));
    EXPECT_EQ(bar->superview(), nullptr);
    // Another second without change shows that the ticks stopped with the recording.
    settle(1s);
    EXPECT_EQ(bar->duration(), 1050u);
    // 3725 = 1 * 3600 + 2 * 60 + 5.
    EXPECT_EQ(HVTouchRecordingBar::getHHMMSSFromSS(3725), "01 : 02 : 05");
}

TEST_F(HVRecorderPiecesTest, RecordingLengthKeepsRealTimeWhenTheMainLoopIsSlowerThanTheClock)
{
    auto bar = std::make_shared<HVTouchRecordingBar>();
    bar->setFrame({ 500, 150, dp(180), dp(60) });
    bar->setDelegate(&m_owner);
    m_window->addSubview(bar);
    bar->startRecording();
    // At 30 turns a second the 50 ms clock misses beats; the length must not.
    const auto passed = foundation::test::runMainLoopInSlowTurns(m_clock, 6800ms, 33ms);
    EXPECT_EQ(bar->timeLabel()->text(), "00 : 00 : 06");
    bar->quitButtonEventWithSender();
    // Whole 50 ms steps in the time passed, plus the tick at the start. For 6831 ms: 6831 / 50 =
    // 136 in integers, and 137 * 50 = 6850. The time returned by the loop is used, since slow
    // turns need not add up to exactly 6800.
    const uint64_t expected = (static_cast<uint64_t>(passed.count()) / 50 + 1) * 50;
    EXPECT_EQ(m_owner.calls, (std::vector<std::string> { "start", "recorded " + std::to_string(expected) }));
}

} // namespace
