/*
 * Tests touches made by code rather than by a finger: press, move, lift, cancel and long press. A
 * logging view inside a window records what arrives, and the tests compare that log with the calls
 * they made. The fixture installs a manual clock for the whole process, so touch times move only
 * when a test advances it. A touch starts with touchAtPoint, which already delivers the began
 * phase, and sends nothing more once it has ended.
 */
#include "vendors/touch_synthesis/SynthesizedTouch.h"

#include "os/foundation/Clock.h"
#include "os/foundation/RunLoop.h"
#include "os/ui/Application.h"
#include "os/ui/Touch.h"
#include "os/ui/Window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace vendors::touch_synthesis {
namespace {

// A view that logs the phases, places, marks and times of its touches, as
// the game view's touch system would read them.
class SynthesisTouchLog : public ui::View {
public:
    void touchesBegan(const ui::TouchSet& touches, const ui::Event*) override { log("began", touches); }
    void touchesMoved(const ui::TouchSet& touches, const ui::Event*) override { log("moved", touches); }
    void touchesEnded(const ui::TouchSet& touches, const ui::Event*) override { log("ended", touches); }
    void touchesCancelled(const ui::TouchSet& touches, const ui::Event*) override { log("cancelled", touches); }

    std::vector<std::string> entries;
    // Runs parallel to the entries made by log; a test that adds an entry of its own leaves this
    // list shorter.
    std::vector<double> timestamps;

private:
    void log(const char* phase, const ui::TouchSet& touches)
    {
        for (const auto& touch : touches) {
            // Places are in this view's coordinates. The fixture puts the view at 100,50, so a
            // window point of 120,60 is logged as 20,10.
            const ui::Point at = touch->locationInView(this);
            entries.push_back(std::string(phase) + " " + std::to_string(static_cast<int>(at.x)) + ","
                + std::to_string(static_cast<int>(at.y)) + (touch->isSimulatedTouch() ? " simulated" : ""));
            timestamps.push_back(touch->timestamp());
        }
    }
};

class SynthesizedTouchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Installed before any window or touch exists, so all times in a test come from the same
        // clock.
        foundation::setClock(&m_clock);
        m_window = std::make_shared<ui::Window>(ui::Rect { 0, 0, 400, 300 });
        m_view = std::make_shared<SynthesisTouchLog>();
        m_view->setFrame({ 100, 50, 200, 200 });
        m_window->addSubview(m_view);
        m_window->makeKeyAndVisible();
    }
    void TearDown() override
    {
        m_window->setHidden(true);
        // The clock is a member of the fixture, so the process must let go of it before the
        // fixture is destroyed.
        foundation::setClock(nullptr);
    }

    foundation::ManualClock m_clock;
    std::shared_ptr<ui::Window> m_window;
    std::shared_ptr<SynthesisTouchLog> m_view;
};

TEST_F(SynthesizedTouchTest, PressMoveAndLiftReachTheHitViewMarkedSimulatedOnTheProcessClock)
{
    auto touch = SynthesizedTouch::touchAtPoint(*m_window, { 120, 60 });
    ASSERT_NE(touch, nullptr);
    m_clock.advance(16ms);
    touch->moveTo({ 150, 90 });
    m_clock.advance(16ms);
    touch->end();
    // Ended: later calls send nothing.
    touch->moveTo({ 10, 10 });
    touch->end();
    touch->cancel();

    // The end has no point of its own and reports the last place moved to: 150,90 in the window is
    // 50,40 in the view. The move to 10,10 after the end leaves no entry.
    EXPECT_EQ(m_view->entries,
        (std::vector<std::string> { "began 20,10 simulated", "moved 50,40 simulated", "ended 50,40 simulated" }));
    ASSERT_EQ(m_view->timestamps.size(), 3u);
    EXPECT_NEAR(m_view->timestamps[1] - m_view->timestamps[0], 0.016, 1e-9);
    EXPECT_NEAR(m_view->timestamps[2] - m_view->timestamps[1], 0.016, 1e-9);
    EXPECT_FALSE(touch->isActive());
}

TEST_F(SynthesizedTouchTest, AFingerAimedAtAWindowReachesItUnderAWindowAbove)
{
    auto cover = std::make_shared<ui::Window>(ui::Rect { 0, 0, 400, 300 });
    // The cover spans the same area on a higher level, so a touch routed by screen position alone
    // would land in it.
    cover->setWindowLevel(ui::kWindowLevelNormal + 10);
    auto above = std::make_shared<SynthesisTouchLog>();
    above->setFrame(cover->bounds());
    cover->addSubview(above);
    // Shown without being made the key window.
    cover->setHidden(false);

    auto touch = SynthesizedTouch::touchAtPoint(*m_window, { 120, 60 });
    ASSERT_NE(touch, nullptr);
    touch->end();
    EXPECT_EQ(m_view->entries, (std::vector<std::string> { "began 20,10 simulated", "ended 20,10 simulated" }));
    EXPECT_TRUE(above->entries.empty());
    cover->setHidden(true);
}

TEST_F(SynthesizedTouchTest, CancelEndsTheTouchAsCancelledAndAViewOutsideAWindowMakesNone)
{
    // The point is in the coordinates of the view passed in, so 5,5 arrives as 5,5; passing the
    // window would need 105,55 for the same place.
    auto touch = SynthesizedTouch::touchAtPoint(*m_view, { 5, 5 });
    ASSERT_NE(touch, nullptr);
    touch->cancel();
    EXPECT_EQ(m_view->entries, (std::vector<std::string> { "began 5,5 simulated", "cancelled 5,5 simulated" }));

    // This view was never added to a window, so no touch can be made and the result is null.
    ui::View loose;
    EXPECT_EQ(SynthesizedTouch::touchAtPoint(loose, { 1, 1 }), nullptr);
}

TEST_F(SynthesizedTouchTest, LongPressHoldsTheFingerInSlicesThatLetTheMainQueueRun)
{
    std::vector<std::chrono::nanoseconds> slices;
    // The runner stands in for waiting: it moves the manual clock by the slice and turns the main
    // loop once without blocking, so the press takes almost no real time.
    SynthesizedTouch::setPressSliceRunner([&](std::chrono::nanoseconds slice) {
        slices.push_back(slice);
        m_clock.advance(slice);
        foundation::RunLoop::main().runOnce(0ms);
    });
    // Work due while the finger is down runs during the press.
    foundation::RunLoop::main().postAfter(30ms, [this] { m_view->entries.push_back("queued work"); });

    EXPECT_TRUE(SynthesizedTouch::longPressAtPoint(*m_window, { 150, 100 }, 85ms));
    // The runner refers to this test's local list, so it must be removed before the test returns.
    SynthesizedTouch::setPressSliceRunner(nullptr);

    EXPECT_EQ(m_view->entries,
        (std::vector<std::string> { "began 50,50 simulated", "queued work", "ended 50,50 simulated" }));
    ASSERT_EQ(m_view->timestamps.size(), 2u);
    EXPECT_NEAR(m_view->timestamps[1] - m_view->timestamps[0], 0.085, 1e-9);
    // 85 ms splits into eight slices of 10 ms and a last one of 5 ms. The shorter last slice keeps
    // the press at exactly 85 ms instead of rounding it up to 90.
    ASSERT_EQ(slices.size(), 9u);
    EXPECT_EQ(slices.front(), 10ms);
    EXPECT_EQ(slices.back(), 5ms);

    ui::View loose;
    // Without a window there is nothing to press, and the call reports false.
    EXPECT_FALSE(SynthesizedTouch::longPressAtPoint(loose, { 1, 1 }, 10ms));
}

TEST_F(SynthesizedTouchTest, LongPressOnAStillClockWithoutARunnerEndsAfterItsDurationInRealTime)
{
    // No runner: the manual clock never moves, so only real time ends it.
    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(SynthesizedTouch::longPressAtPoint(*m_view, { 5, 5 }, 30ms));
    // Measured with the steady clock because the fixture's clock stands still; a wait that watched
    // only the process clock would never finish.
    EXPECT_GE(std::chrono::steady_clock::now() - started, 30ms);
    EXPECT_EQ(m_view->entries, (std::vector<std::string> { "began 5,5 simulated", "ended 5,5 simulated" }));
}

} // namespace
} // namespace vendors::touch_synthesis
