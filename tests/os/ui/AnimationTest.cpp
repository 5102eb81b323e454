/*
 * Checks how view changes made inside animate() play out over time. A manual clock and hand-run
 * turns of the main loop put each animation at a known moment, where the view's current value is
 * compared with the value worked out for it. Completions are collected in order with their
 * finished flag, which is false when the change was taken over or its view was destroyed. They
 * arrive on a later turn of the loop, so a test has to turn it before it looks for them.
 */
#include "os/ui/Animation.h"
#include "os/ui/View.h"

#include "os/foundation/Clock.h"
#include "os/foundation/RunLoop.h"

#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace ui {
namespace {

using namespace std::chrono_literals;

// Runs the main run loop by hand on a manual clock.
class AnimationTest : public ::testing::Test {
protected:
    void SetUp() override { foundation::setClock(&m_clock); }
    void TearDown() override
    {
        // Whatever a failed test left running ends on the real clock's time.
        runFor(10s);
        // The manual clock is taken out only after the run above, which needs it, and before the
        // fixture is destroyed.
        foundation::setClock(nullptr);
    }

    // Moves the clock on and runs the turns due (at most one step of each
    // animation, as a loop that was busy skips the beats it missed).
    void advance(std::chrono::nanoseconds step)
    {
        // The clock has to move first: the turn runs only what is due at the time it reads.
        m_clock.advance(step);
        foundation::RunLoop::main().runOnce(0ms);
    }
    void runFor(std::chrono::nanoseconds total)
    {
        // Time passes in steps of 10 ms, so 1 s is 100 turns. A single jump would give each
        // animation just one step.
        for (auto done = 0ns; done < total; done += 10ms)
            advance(10ms);
        // One more turn at the same time picks up what the last step put off, such as a
        // completion.
        foundation::RunLoop::main().runOnce(0ms);
    }
    std::function<void(bool)> recordCompletion()
    {
        // The callback writes into the fixture, which is still there when TearDown runs the
        // leftovers.
        return [this](bool finished) { completions.push_back(finished); };
    }

    foundation::ManualClock m_clock;
    std::shared_ptr<View> view = std::make_shared<View>(Rect(0, 0, 100, 100));
    std::vector<bool> completions;
};

TEST_F(AnimationTest, FrameMovesOverTheDurationAndCompletesFinished)
{
    struct Row {
        AnimationCurve curve;
        // The x at a quarter and at half of the duration.
        double quarter;
        // EaseInOut is symmetrical, so it is at 50 here like the linear curve; EaseOut is already
        // past the middle.
        double half;
    };
    for (const Row& row : {Row {AnimationCurve::Linear, 25, 50}, Row {AnimationCurve::EaseInOut, 12.9, 50},
             Row {AnimationCurve::EaseOut, 37.8, 68.5}}) {
        SCOPED_TRACE(static_cast<int>(row.curve));
        // The rounds share one fixture, so the completions and the frame are put back first. Set
        // outside animate(), the frame applies at once.
        completions.clear();
        view->setFrame({0, 0, 100, 100});

        animate(0.25, [&] { view->setFrame({100, 200, 200, 100}); }, recordCompletion(), row.curve);
        // Recorded, not applied, while the changes run.
        EXPECT_EQ(view->frame(), (Rect {0, 0, 100, 100}));

        // 62.5 ms is a quarter of the 0.25 s.
        advance(62500us);
        EXPECT_NEAR(view->frame().minX(), row.quarter, 0.1);
        advance(62500us);
        EXPECT_NEAR(view->frame().minX(), row.half, 0.1);
        // y runs from 0 to 200, twice as far as x, and the width from 100 to 200. With x at 50, y
        // is 100 and the width 150.
        EXPECT_NEAR(view->frame().minY(), 2 * row.half, 0.2);
        EXPECT_NEAR(view->frame().width(), 100 + row.half, 0.1);
        EXPECT_TRUE(completions.empty());

        advance(125ms);
        EXPECT_EQ(view->frame(), (Rect {100, 200, 200, 100}));
        EXPECT_EQ(completions, (std::vector<bool> {true}));
        // Running on past the end shows that the completion does not come a second time.
        runFor(1s);
        EXPECT_EQ(completions, (std::vector<bool> {true}));
    }
}

TEST_F(AnimationTest, PlainSetMidwayTakesOverAndCompletesUnfinished)
{
    animate(0.25, [&] { view->setFrame({100, 0, 100, 100}); }, recordCompletion(), AnimationCurve::Linear);
    advance(125ms);
    ASSERT_NEAR(view->frame().minX(), 50, 0.1);

    // A set outside animate() ends the running change. The completion is not called from within
    // the setter but on a later turn, hence the empty list right after it.
    view->setFrame({7, 7, 10, 10});
    EXPECT_TRUE(completions.empty());
    runFor(1s);

    EXPECT_EQ(view->frame(), (Rect {7, 7, 10, 10}));
    EXPECT_EQ(completions, (std::vector<bool> {false}));
}

TEST_F(AnimationTest, NewAnimationStartsFromTheCurrentValueAndEndsTheOlder)
{
    // An optional tells a completion that has not run from one that ran with false.
    std::optional<bool> first;
    std::optional<bool> second;
    animate(0.25, [&] { view->setAlpha(0); }, [&](bool f) { first = f; }, AnimationCurve::Linear);
    advance(125ms);
    ASSERT_NEAR(view->alpha(), 0.5, 0.01);

    animate(0.5, [&] { view->setAlpha(1); }, [&](bool f) { second = f; }, AnimationCurve::Linear);
    advance(250ms);
    // Halfway from 0.5 back to 1.
    EXPECT_NEAR(view->alpha(), 0.75, 0.01);
    // The older animation was taken over at 0.5 and ends unfinished, while the newer one is still
    // running.
    EXPECT_EQ(first, false);
    EXPECT_FALSE(second.has_value());

    runFor(1s);
    EXPECT_EQ(view->alpha(), 1);
    EXPECT_EQ(second, true);
}

TEST_F(AnimationTest, CompletionIsFinishedWhenAnyPropertyRanToItsEnd)
{
    auto other = std::make_shared<View>(Rect(0, 0, 10, 10));
    animate(
        0.2,
        [&] {
            view->setAlpha(0.2);
            other->setFrame({50, 50, 10, 10});
        },
        recordCompletion());
    advance(100ms);
    // Only the alpha is taken over. The other view's frame still reaches its end, and that is
    // enough for the shared completion to report true.
    view->setAlpha(1);
    runFor(1s);

    EXPECT_EQ(view->alpha(), 1);
    EXPECT_EQ(other->frame(), (Rect {50, 50, 10, 10}));
    EXPECT_EQ(completions, (std::vector<bool> {true}));
}

TEST_F(AnimationTest, NoDurationOrNoChangeCompletesOnTheNextTurn)
{
    animate(0, [&] { view->setAlpha(0.5); }, recordCompletion());
    EXPECT_EQ(view->alpha(), 0.5);
    // There is nothing to animate, so the completion does not wait for the 1 s duration.
    animate(1, [] {}, recordCompletion());
    EXPECT_TRUE(completions.empty());

    foundation::RunLoop::main().runOnce(0ms);
    // A single turn without moving the clock delivers both completions.
    EXPECT_EQ(completions, (std::vector<bool> {true, true}));
}

TEST_F(AnimationTest, NestedAnimationOfNoDurationAppliesAtOnce)
{
    animate(0.25, [&] {
        view->setFrame({100, 0, 100, 100});
        animate(0, [&] { view->setAlpha(0.3); });
    });
    // The inner change applies at once, although the outer block was still recording; the outer
    // frame change has not moved yet.
    EXPECT_EQ(view->alpha(), 0.3);
    EXPECT_EQ(view->frame().minX(), 0);
    runFor(1s);
    EXPECT_EQ(view->frame().minX(), 100);
}

TEST_F(AnimationTest, ViewDestroyedMidwayEndsItsAnimationUnfinished)
{
    animate(0.25, [&] { view->setAlpha(0); }, recordCompletion());
    advance(100ms);
    // Drops the test's reference to the view while its alpha is still changing. The completion
    // must still come, once, with false.
    view.reset();
    runFor(1s);
    EXPECT_EQ(completions, (std::vector<bool> {false}));
}

TEST_F(AnimationTest, SpringFromAScaleOfNineTenthsEndsAtOneOnTimeAndCompletesOnce)
{
    view->setTransform(AffineTransform::scale(0.9, 0.9));
    AnimationOptions options;
    options.curve = AnimationCurve::Linear;
    options.spring = SpringParameters {0.8, 1.0};
    animate(0.25, options, [&] { view->setTransform(AffineTransform::identity()); }, recordCompletion());
    EXPECT_EQ(view->transform().a, 0.9) << "the change is recorded, not applied";

    double largest = 0;
    // 24 steps of 10 ms stop at 240 ms, just short of the end, and keep the largest scale seen on
    // the way.
    for (auto done = 0ms; done < 240ms; done += 10ms) {
        advance(10ms);
        largest = std::max(largest, view->transform().a);
    }
    EXPECT_GT(view->transform().a, 0.9);
    // A damping ratio below 1 overshoots before it settles.
    EXPECT_GT(largest, 1.0);
    // The step at 0.25 s (steps come every 1/60 s) lands on the end.
    advance(20ms);
    // Compared without a tolerance: the last step has to set the target itself and not a value
    // close to it.
    EXPECT_EQ(view->transform(), AffineTransform::identity());
    runFor(1s);
    EXPECT_EQ(completions, (std::vector<bool> {true}));
}

TEST_F(AnimationTest, SpringProgressRunsFromZeroToExactlyOne)
{
    // The last pair is far out of the usual range, with a negative ratio and 1e300; even then the
    // progress has to stay finite.
    for (const SpringParameters spring : {SpringParameters {0.5, 0}, SpringParameters {0.8, 1}, SpringParameters {1, 0},
             SpringParameters {2, 5}, SpringParameters {-1, 1e300}}) {
        SCOPED_TRACE(spring.dampingRatio);
        EXPECT_EQ(springProgress(spring, 0), 0);
        EXPECT_EQ(springProgress(spring, 1), 1);
        // Just before the end the progress must be close to 1 already, or the final step would
        // show as a jump.
        EXPECT_NEAR(springProgress(spring, 0.999), 1, 0.02);
        for (double t = 0.05; t < 1; t += 0.05)
            EXPECT_TRUE(std::isfinite(springProgress(spring, t)));
    }
}

TEST_F(AnimationTest, DelayedAnimationStartsAfterItsDelay)
{
    // Set outside animate(), these values apply at once and are where the change starts.
    view->setCenter({50, 50});
    view->setBackgroundColor(Color::blackColor());
    AnimationOptions options;
    options.delay = 0.5;
    options.curve = AnimationCurve::Linear;
    animate(1, options, [&] {
        view->setCenter({150, 50});
        view->setBackgroundColor(Color::whiteColor());
    }, recordCompletion());
    // At 490 ms the delay of 500 ms is not over, so nothing may have moved.
    runFor(490ms);
    EXPECT_EQ(view->center(), (Point {50, 50}));
    EXPECT_EQ(view->backgroundColor(), Color::blackColor());
    runFor(510ms); // half way through the change
    // 1000 ms in all, less the delay, is 500 ms of the 1 s change: 50 + 100 * 0.5 = 100. Steps
    // come every 1/60 s, in which x moves about 1.7 points, so the value may lag by that much.
    EXPECT_NEAR(view->center().x, 100, 2);
    EXPECT_NEAR(view->backgroundColor().red, 0.5, 0.02);
    EXPECT_TRUE(completions.empty());
    // This brings the total to 1600 ms, past the end at 1500 ms.
    runFor(600ms);
    EXPECT_EQ(view->center(), (Point {150, 50}));
    EXPECT_EQ(view->backgroundColor(), Color::whiteColor());
    EXPECT_EQ(completions, (std::vector<bool> {true}));
}

} // namespace
} // namespace ui
