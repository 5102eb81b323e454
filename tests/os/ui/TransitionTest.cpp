/*
 * Runs page transitions on a manual clock and compares pixels of the window at chosen moments. A
 * test shows one page, begins a transition, swaps in the next page and advances the clock, then
 * takes a snapshot and samples colours from it. Beginning before the swap matters, since the old
 * page's picture comes from what the panel shows at that point. Completions are collected through
 * callbacks, and the time advanced within a test adds up to the transition's duration.
 */
#include "os/foundation/Clock.h"
#include "os/ui/Automation.h"
#include "os/ui/Image.h"
#include "os/ui/Transition.h"
#include "os/ui/Window.h"

#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace ui {
namespace {

using namespace std::chrono_literals;

// A panel of 200 × 100 points in a window of its size that shows one page
// (a view of one colour) at a time, at one pixel per point.
class TransitionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The clock is a fixture member installed by address, so TearDown has to uninstall it
        // before the fixture is destroyed.
        foundation::setClock(&clock);
        window->addSubview(panel);
        showPage(Color::redColor());
    }
    void TearDown() override { foundation::setClock(nullptr); }

    void showPage(const Color& color)
    {
        // Loops over a copy of the list, because removing a page changes the panel's own subviews
        // during the loop.
        for (const auto& page : std::vector<std::shared_ptr<View>>(panel->subviews()))
            page->removeFromSuperview();
        auto page = std::make_shared<View>(panel->bounds());
        page->setBackgroundColor(color);
        panel->addSubview(page);
    }
    // The window's picture through a PNG, as a test reads a snapshot.
    std::shared_ptr<const Image> snapshot()
    {
        const std::string path = folder.file("window-" + std::to_string(++snapshots) + ".png");
        // Null means the picture could not be written; callers assert on the result before they
        // read pixels.
        if (!window->snapshotPNG(path, 1))
            return nullptr;
        return Image::imageWithContentsOfFile(path);
    }
    static Color pixel(const Image& image, int x, int y)
    {
        // Rows are packed at four bytes a pixel: in a picture 200 wide, pixel (100, 50) starts at
        // byte (50 × 200 + 100) × 4 = 40400. There is no bounds check, so x and y must lie inside
        // the image.
        const uint8_t* p = image.rgba().data() + (static_cast<size_t>(y) * image.pixelWidth() + x) * 4;
        return {p[0] / 255.0, p[1] / 255.0, p[2] / 255.0, p[3] / 255.0};
    }

    test::ScreenScope screen {Size(200, 100), 1};
    test::TempFolder folder;
    int snapshots = 0;
    foundation::ManualClock clock;
    std::shared_ptr<Window> window = std::make_shared<Window>(Rect(0, 0, 200, 100));
    std::shared_ptr<View> panel = std::make_shared<View>(Rect(0, 0, 200, 100));
};

TEST_F(TransitionTest, PushShowsOldAndNewPagesSideBySideAsItTravels)
{
    struct Row {
        TransitionEdge from;
        std::chrono::milliseconds at;
        // Where the pages meet; the old page is on the left of it when the
        // push comes from the right.
        int seam;
    };
    // The push covers 200 points in 400 ms. From the right the seam runs from 200 down to 0, so at
    // 300 ms it is at 200 × (1 − 0.75) = 50; from the left it runs up from 0, so at 100 ms it is
    // at 200 × 0.25 = 50.
    const Row rows[] = {
        {TransitionEdge::FromRight, 200ms, 100},
        {TransitionEdge::FromRight, 300ms, 50},
        {TransitionEdge::FromLeft, 200ms, 100},
        {TransitionEdge::FromLeft, 100ms, 50},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.at.count()) + " ms, seam " + std::to_string(row.seam));
        showPage(Color::redColor());
        int completions = 0;
        beginTransition(*panel, {TransitionType::Push, row.from, 0.4}, [&](bool finished) {
            EXPECT_TRUE(finished);
            ++completions;
        });
        // The new page is in place at once; the picture still moves.
        showPage(Color::blueColor());
        Automation::advance(clock, row.at);
        auto image = snapshot();
        ASSERT_TRUE(image);
        const bool fromRight = row.from == TransitionEdge::FromRight;
        const Color left = fromRight ? Color::redColor() : Color::blueColor();
        const Color right = fromRight ? Color::blueColor() : Color::redColor();
        // Sampling three pixels to each side of the seam leaves room for rounding of its position.
        EXPECT_TRUE(test::colorNear(pixel(*image, row.seam - 3, 50), left));
        EXPECT_TRUE(test::colorNear(pixel(*image, row.seam + 3, 50), right));

        // Brings the total to exactly 400 ms, so the callback runs while the completions counter
        // it captured by reference still exists.
        Automation::advance(clock, 400ms - row.at);
        EXPECT_EQ(completions, 1);
        EXPECT_FALSE(hasRunningTransition(*panel));
        image = snapshot();
        ASSERT_TRUE(image);
        EXPECT_TRUE(test::colorNear(pixel(*image, 5, 50), Color::blueColor()));
        EXPECT_TRUE(test::colorNear(pixel(*image, 195, 50), Color::blueColor()));
    }
}

TEST_F(TransitionTest, FadeAndCrossDissolveBlendTheTwoPages)
{
    for (TransitionType type : {TransitionType::Fade, TransitionType::CrossDissolve}) {
        showPage(Color::redColor());
        transitionWithView(*panel, {type, TransitionEdge::FromRight, 0.5}, [&] { showPage(Color::blueColor()); });
        Automation::advance(clock, 125ms);
        auto image = snapshot();
        ASSERT_TRUE(image);
        // 125 of 500 ms is a quarter of the way: 0.75 of red plus 0.25 of blue. The tolerance is
        // wider than the default of about 0.006 because this colour is a blend.
        EXPECT_TRUE(test::colorNear(pixel(*image, 100, 50), Color::rgba(0.75, 0, 0.25), 0.01));
        Automation::advance(clock, 375ms);
        image = snapshot();
        ASSERT_TRUE(image);
        EXPECT_TRUE(test::colorNear(pixel(*image, 100, 50), Color::blueColor()));
    }
}

TEST_F(TransitionTest, FlipTurnsTheOldPageAwayThenTheNewOneInWithTheChosenEdgeNearer)
{
    // The extent of the page drawn along the middle row.
    const auto extent = [](const Image& image, int& left, int& right) {
        // Starting beyond both ends lets the first drawn pixel set both values. With nothing drawn
        // they stay at the width and -1.
        left = image.pixelWidth();
        right = -1;
        for (int x = 0; x < image.pixelWidth(); ++x) {
            if (pixel(image, x, 50).alpha > 0.5) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    };
    for (TransitionEdge from : {TransitionEdge::FromRight, TransitionEdge::FromLeft}) {
        showPage(Color::redColor());
        beginTransition(*panel, {TransitionType::Flip, from, 0.8});
        showPage(Color::blueColor());

        // A quarter through, the old page has turned 45°: narrower, the
        // nearer edge further from the middle than the other.
        Automation::advance(clock, 200ms);
        auto image = snapshot();
        ASSERT_TRUE(image);
        EXPECT_TRUE(test::colorNear(pixel(*image, 100, 50), Color::redColor()));
        int left = 0, right = 0;
        extent(*image, left, right);
        // An unturned page would reach from 0 to 199, so margins of more than 10 pixels on both
        // sides show that it has narrowed.
        EXPECT_GT(left, 10);
        EXPECT_LT(right, 190);
        // The nearer edge is drawn larger by the perspective and so lies further from the middle
        // at 100; the chosen direction decides which edge that is.
        if (from == TransitionEdge::FromRight)
            EXPECT_GT(right - 100, 100 - left);
        else
            EXPECT_GT(100 - left, right - 100);

        // Three quarters through, the new page turns in.
        Automation::advance(clock, 400ms);
        // 200 + 400 ms is 600 of 800, past the halfway point where the pages change over.
        image = snapshot();
        ASSERT_TRUE(image);
        EXPECT_TRUE(test::colorNear(pixel(*image, 100, 50), Color::blueColor()));
        extent(*image, left, right);
        EXPECT_GT(left, 10);
        EXPECT_LT(right, 190);
        Automation::advance(clock, 200ms);
        EXPECT_FALSE(hasRunningTransition(*panel));
    }
}

TEST_F(TransitionTest, ANewTransitionEndsTheRunningOneAndAZeroDurationEndsAtOnce)
{
    std::vector<std::string> heard;
    beginTransition(*panel, {TransitionType::Push, TransitionEdge::FromRight, 0.4},
        [&](bool finished) { heard.push_back(finished ? "first finished" : "first ended early"); });
    showPage(Color::blueColor());
    Automation::advance(clock, 200ms);
    // The second starts from what shows now: half red, half blue.
    beginTransition(*panel, {TransitionType::Fade, TransitionEdge::FromRight, 0.4},
        [&](bool finished) { heard.push_back(finished ? "second finished" : "second ended early"); });
    showPage(Color::greenColor());
    // No time passes here, so the new fade is still at its start: the pixels below show the
    // interrupted push with its seam at 100, and no green yet.
    Automation::advance(clock, 0ms);
    EXPECT_EQ(heard, std::vector<std::string> {"first ended early"});
    auto image = snapshot();
    ASSERT_TRUE(image);
    EXPECT_TRUE(test::colorNear(pixel(*image, 50, 50), Color::redColor()));
    EXPECT_TRUE(test::colorNear(pixel(*image, 150, 50), Color::blueColor()));
    Automation::advance(clock, 400ms);
    EXPECT_EQ(heard, (std::vector<std::string> {"first ended early", "second finished"}));

    beginTransition(*panel, {TransitionType::Push, TransitionEdge::FromRight, 0},
        [&](bool finished) { heard.push_back(finished ? "instant finished" : "instant ended early"); });
    // With a zero duration nothing is left running even before the clock is advanced; the
    // completion is checked after a zero advance and still reports a normal finish.
    EXPECT_FALSE(hasRunningTransition(*panel));
    Automation::advance(clock, 0ms);
    EXPECT_EQ(heard.back(), "instant finished");
}

} // namespace
} // namespace ui
