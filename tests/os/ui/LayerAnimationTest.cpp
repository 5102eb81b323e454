/*
 * Drives turning animations on a hand-moved clock and checks the angle a view presents at exact
 * moments. A test adds an animation under a key, moves time on with the fixture's advance(), then
 * reads the presented turn, the keys still held or the pixels of a window's picture. The clock is
 * set globally, so the fixture installs it before each test and takes it out afterwards.
 */
#include "os/ui/Image.h"
#include "os/ui/LayerAnimation.h"
#include "os/ui/ScreenChanges.h"
#include "os/ui/View.h"
#include "os/ui/Window.h"

#include "UiTestSupport.h"

#include "os/foundation/Clock.h"
#include "os/foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace ui {
namespace {

using namespace std::chrono_literals;

// The open-packet spin: a turn to π over 0.6 s and back, repeated until
// removed.
BasicAnimation spinForLayerTest()
{
    BasicAnimation spin;
    spin.keyPath = kLayerKeyPathRotationY;
    spin.toValue = std::numbers::pi;
    spin.duration = 0.6;
    spin.autoreverses = true;
    spin.repeatCount = kLayerAnimationRepeatForever;
    return spin;
}

class LayerAnimationTest : public ::testing::Test {
protected:
    void SetUp() override { foundation::setClock(&m_clock); }
    void TearDown() override
    {
        // The animations go while the manual clock is still installed, and one more loop turn runs
        // what fell due. Only then is the clock taken out, since m_clock dies with the fixture and
        // must not stay in use.
        removeAllLayerAnimations(*view);
        advance(20ms);
        foundation::setClock(nullptr);
    }
    // Moves time in one jump, then gives the run loop a single turn without waiting. The presented
    // value must follow from the time elapsed, not from the number of turns run.
    void advance(std::chrono::nanoseconds step)
    {
        m_clock.advance(step);
        foundation::RunLoop::main().runOnce(0ms);
    }

    foundation::ManualClock m_clock;
    std::shared_ptr<View> view = std::make_shared<View>(Rect(0, 0, 50, 50));
};

TEST_F(LayerAnimationTest, RepeatingTurnRunsUntilRemovedWithoutTouchingTheView)
{
    ASSERT_TRUE(addLayerAnimation(*view, spinForLayerTest(), "rotationAnimationY"));
    struct Row {
        std::chrono::milliseconds at; // since the start
        double turn;
    };
    // Linear there and back, again and again; an hour on it still turns.
    const std::vector<Row> rows = {
        { 0ms, 0 }, { 300ms, std::numbers::pi / 2 }, { 600ms, std::numbers::pi }, { 900ms, std::numbers::pi / 2 },
        { 1200ms, 0 }, { 1500ms, std::numbers::pi / 2 }, { 3600000ms + 300ms, std::numbers::pi / 2 },
    };
    auto elapsed = 0ms;
    for (const Row& row : rows) {
        // Rows count from the start, so they must be in rising order. A round there and back takes
        // 1200 ms: 1500 ms is 300 ms into the second round, and 3600300 ms is 3000 whole rounds
        // plus the same 300 ms.
        advance(row.at - elapsed);
        elapsed = row.at;
        EXPECT_NEAR(presentationRotationY(*view), row.turn, 1e-6) << "at " << row.at.count() << " ms";
        EXPECT_TRUE(hasLayerAnimation(*view, "rotationAnimationY"));
    }
    // Seen flat, a quarter turn is edge-on; the view's own transform stays.
    EXPECT_NEAR(presentationTransform(*view).a, 0, 1e-6);
    EXPECT_TRUE(view->transform().isIdentity());

    // Read right before the removal with no time passing between, so a higher number shows that
    // removing alone marks the screen as changed.
    const uint64_t before = ScreenChanges::shared().generation();
    removeLayerAnimation(*view, "rotationAnimationY");
    EXPECT_FALSE(hasLayerAnimation(*view, "rotationAnimationY"));
    EXPECT_EQ(presentationRotationY(*view), 0);
    EXPECT_GT(ScreenChanges::shared().generation(), before);
}

TEST_F(LayerAnimationTest, CountedRepeatsEndByThemselvesAndCumulativeOnesAddUp)
{
    BasicAnimation twice;
    twice.toValue = 1;
    twice.duration = 0.5;
    twice.repeatCount = 2;
    twice.cumulative = true;
    ASSERT_TRUE(addLayerAnimation(*view, twice, "twice"));
    // The first 0.5 s pass leaves 1 and half of the second adds 0.5. Were the passes not
    // cumulative, the second would start again from 0.
    advance(750ms);
    EXPECT_NEAR(presentationRotationY(*view), 1.5, 1e-6);
    // At 1050 ms both passes (1000 ms) are over: the key is gone and the turn drops to 0 instead
    // of resting at 2.
    advance(300ms);
    EXPECT_TRUE(layerAnimationKeys(*view).empty());
    EXPECT_EQ(presentationRotationY(*view), 0);
}

TEST_F(LayerAnimationTest, RefusesWhatTheLayerCannotAnimateAndReplacesUnderTheSameKey)
{
    // Each refused case differs from the working spin in one thing: the key path, a zero duration
    // or an empty key.
    BasicAnimation fade = spinForLayerTest();
    fade.keyPath = "opacity";
    EXPECT_FALSE(addLayerAnimation(*view, fade, "fade"));
    BasicAnimation still = spinForLayerTest();
    still.duration = 0;
    EXPECT_FALSE(addLayerAnimation(*view, still, "still"));
    EXPECT_FALSE(addLayerAnimation(*view, spinForLayerTest(), ""));
    EXPECT_TRUE(layerAnimationKeys(*view).empty());

    ASSERT_TRUE(addLayerAnimation(*view, spinForLayerTest(), "spin"));
    // Brings the first spin to a quarter turn, so a 0 after the replacement shows a fresh start.
    advance(300ms);
    BasicAnimation other = spinForLayerTest();
    other.toValue = 1;
    ASSERT_TRUE(addLayerAnimation(*view, other, "spin"));
    // The new one starts now, from the start value.
    EXPECT_NEAR(presentationRotationY(*view), 0, 1e-6);
    EXPECT_EQ(layerAnimationKeys(*view), std::vector<std::string> { "spin" });
}

TEST_F(LayerAnimationTest, TheTurnShowsInTheWindowsPicture)
{
    test::ScreenScope screen { Size(100, 50), 1 };
    test::TempFolder folder;
    auto window = std::make_shared<Window>(Rect(0, 0, 100, 50));
    auto turned = std::make_shared<View>(Rect(30, 0, 40, 50));
    turned->setBackgroundColor(Color::redColor());
    window->addSubview(turned);
    // The red at x, on the window's picture now.
    const auto redAt = [&](int x) {
        // Reads the picture back from a PNG at row 25, halfway down. With four bytes a pixel and
        // red first, x = 35 is byte (25 * 100 + 35) * 4 = 10140.
        const std::string path = folder.file("turn-" + std::to_string(x) + ".png");
        EXPECT_TRUE(window->snapshotPNG(path, 1));
        const auto image = Image::imageWithContentsOfFile(path);
        return image && image->rgba()[(25 * static_cast<size_t>(image->pixelWidth()) + x) * 4] > 200;
    };
    EXPECT_TRUE(redAt(35));

    BasicAnimation turn = spinForLayerTest();
    turn.toValue = std::numbers::pi / 3; // a sixth of a turn a second
    turn.duration = 1;
    ASSERT_TRUE(addLayerAnimation(*turned, turn, "turn"));
    // After exactly one duration the turn is at its far end, π/3, whose cosine is 0.5. The view's
    // span of x 30 to 70 shrinks to 40 to 60, which leaves 35 outside and keeps 45 and 54 inside.
    advance(1000ms);
    // At a third of a half turn the 40 points look 20 wide, about the centre.
    EXPECT_FALSE(redAt(35));
    EXPECT_TRUE(redAt(45));
    EXPECT_TRUE(redAt(54));
    removeAllLayerAnimations(*turned);
    EXPECT_TRUE(redAt(35));
}

} // namespace
} // namespace ui
