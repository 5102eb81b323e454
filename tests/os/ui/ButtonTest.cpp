/*
 * Drives a button with simulated touches and direct calls, and checks when its actions run, which
 * state it reports, what content each state shows and how that content is drawn and measured.
 * Touches go through the shared application to the window, which picks the button or the recorder
 * lying behind it. A test then reads the tap counter, the button's state and the recorder's
 * entries to see who got the touch. Drawing is checked on pixels of a window snapshot taken at
 * scale 1, so points and pixels share the same numbers.
 */
#include "os/ui/Button.h"
#include "os/ui/Window.h"

#include "TouchTestSupport.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ui {
namespace {

// Builds an opaque image of one colour from four bytes per pixel, in the order red, green, blue,
// alpha.
std::shared_ptr<const Image> solidImage(int width, int height, uint8_t r, uint8_t g, uint8_t b)
{
    std::vector<uint8_t> pixels;
    for (int i = 0; i < width * height; ++i)
        pixels.insert(pixels.end(), {r, g, b, 255});
    return Image::imageWithPixels(width, height, std::move(pixels));
}

// A shown window with a recorder behind a button at (50, 50, 100, 40) that
// counts its taps.
class ButtonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The recorder goes in before the button, so the button lies above it and gets the touches
        // both could take.
        window->addSubview(behind);
        window->addSubview(button);
        window->setHidden(false);
        button->addTouchUpInsideAction([this](Button&) { ++taps; });
    }
    // The application is reached through shared() and not made by the fixture, so a touch that a
    // test leaves down is cancelled here instead of staying with it.
    void TearDown() override { app.cancelAllTouches(); }

    Application& app = Application::shared();
    // Declared before the window and the views, so it is set up before them and torn down after
    // them.
    test::ScreenScope screen {{320, 480}, 1};
    std::shared_ptr<Window> window = std::make_shared<Window>(Rect(0, 0, 320, 480));
    std::shared_ptr<test::TouchRecorder> behind = std::make_shared<test::TouchRecorder>(Rect(0, 0, 320, 480));
    std::shared_ptr<Button> button = std::make_shared<Button>(Rect(50, 50, 100, 40));
    int taps = 0;
};

TEST_F(ButtonTest, TapFiresTheActionOnceAndHighlightsWhilePressed)
{
    app.sendTouch(1, TouchPhase::Began, {60, 60}, 1);
    EXPECT_TRUE(button->isHighlighted());
    EXPECT_EQ(button->state(), ControlState::Highlighted);
    EXPECT_EQ(taps, 0);
    app.sendTouch(1, TouchPhase::Ended, {62, 61}, 2);

    EXPECT_EQ(taps, 1);
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_TRUE(behind->entries.empty());
}

TEST_F(ButtonTest, OnlyALiftInsideFires)
{
    struct Row {
        const char* name;
        std::vector<Point> moves;
        Point lift;
        int expectedTaps;
    };
    // The button spans x from 50 to 150, so a lift at x = 151 is just outside. That row has no
    // moves, so the lift position alone must decide that nothing fires.
    const Row rows[] = {
        {"dragged out and lifted outside", {{200, 200}}, {200, 200}, 0},
        {"dragged out and back in", {{200, 200}, {100, 70}}, {100, 70}, 1},
        {"lifted just past the edge", {}, {151, 70}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows share one fixture, so the count starts again for each.
        taps = 0;
        app.sendTouch(1, TouchPhase::Began, {60, 60}, 1);
        for (const Point& move : row.moves) {
            app.sendTouch(1, TouchPhase::Moved, move, 2);
            // The button sits directly in a window at the origin, so its frame and the touch
            // points can be compared without conversion.
            EXPECT_EQ(button->isHighlighted(), button->frame().containsPoint(move));
        }
        app.sendTouch(1, TouchPhase::Ended, row.lift, 3);
        EXPECT_EQ(taps, row.expectedTaps);
        EXPECT_FALSE(button->isHighlighted());
    }
}

TEST_F(ButtonTest, CancelledTouchDoesNotFire)
{
    app.sendTouch(1, TouchPhase::Began, {60, 60}, 1);
    app.cancelAllTouches();
    EXPECT_EQ(taps, 0);
    EXPECT_FALSE(button->isHighlighted());
}

TEST_F(ButtonTest, DisabledButtonTakesNoTouch)
{
    button->setEnabled(false);
    // The point is in the button's own coordinates and well inside its 100 by 40 bounds, so the
    // null result is due to the button being disabled.
    EXPECT_EQ(button->hitTest({10, 10}, nullptr), nullptr);
    EXPECT_EQ(button->state(), ControlState::Disabled);

    test::tapAt({60, 60});
    // Sending the event directly skips hit testing, so this checks that the disabled state also
    // stops the actions themselves.
    button->sendTouchUpInside();

    EXPECT_EQ(taps, 0);
    // The touch goes to what lies behind.
    EXPECT_EQ(behind->entries.size(), 2u);
}

TEST_F(ButtonTest, ActionsRunInOrderAddedAndCanBeRemoved)
{
    std::vector<std::string> calls;
    const int first = button->addTouchUpInsideAction([&](Button&) { calls.push_back("first"); });
    button->addTouchUpInsideAction([&](Button&) { calls.push_back("second"); });
    // The number returned on adding identifies the action to remove; the remaining ones keep their
    // order.
    button->removeAction(first);
    button->addTouchUpInsideAction([&](Button&) { calls.push_back("third"); });

    button->sendTouchUpInside();

    EXPECT_EQ(calls, (std::vector<std::string> {"second", "third"}));
    // The fixture's own action is still registered and runs in the same round.
    EXPECT_EQ(taps, 1);
}

TEST_F(ButtonTest, ActionMayRemoveTheLastReferenceToItsButton)
{
    std::weak_ptr<Button> weak = button;
    button->addTouchUpInsideAction([](Button& b) { b.removeFromSuperview(); });
    button->addTouchUpInsideAction([this](Button& b) {
        // Still alive for the rest of the round.
        EXPECT_EQ(b.title(), "");
        ++taps;
    });
    // Drops the fixture's reference, which leaves the window's as the one keeping the button
    // alive. The first action added here then gives that one up in the middle of the round.
    button.reset();

    test::tapAt({60, 60});

    // One tap counts twice: once in the fixture's action and once in the action that runs after
    // the button has left its window.
    EXPECT_EQ(taps, 2);
    EXPECT_TRUE(weak.expired());
}

TEST_F(ButtonTest, StateContentFallsBackToNormal)
{
    button->setTitle("Buy");
    button->setTitle("Buying", ControlState::Highlighted);
    button->setTitleColor(Color::redColor(), ControlState::Disabled);
    button->setImage(*solidImage(2, 2, 0, 0, 255), ControlState::Selected);
    struct Row {
        ControlState state;
        std::string title;
        Color color;
        bool image;
    };
    // Each state overrides a single kind of content, so the other columns show the Normal value:
    // Highlighted has its own title but the black colour, and Selected has its own image but the
    // title "Buy".
    const Row rows[] = {
        {ControlState::Normal, "Buy", Color::blackColor(), false},
        {ControlState::Highlighted, "Buying", Color::blackColor(), false},
        {ControlState::Disabled, "Buy", Color::redColor(), false},
        {ControlState::Selected, "Buy", Color::blackColor(), true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.state));
        EXPECT_EQ(button->title(row.state), row.title);
        EXPECT_EQ(button->titleColor(row.state), row.color);
        EXPECT_EQ(button->image(row.state).has_value(), row.image);
    }
    // An empty image clears the state's own.
    button->setImage(Image(0, 0, {}, 1), ControlState::Selected);
    // Normal has no image to fall back to, so clearing leaves none at all.
    EXPECT_FALSE(button->image(ControlState::Selected).has_value());
}

TEST_F(ButtonTest, StateTakesDisabledThenHighlightedThenSelected)
{
    button->setSelected(true);
    EXPECT_EQ(button->state(), ControlState::Selected);
    app.sendTouch(1, TouchPhase::Began, {60, 60}, 1);
    // The button is still selected here; being highlighted takes precedence, and disabling it in
    // mid-touch overrides both.
    EXPECT_EQ(button->state(), ControlState::Highlighted);
    button->setEnabled(false);
    EXPECT_EQ(button->state(), ControlState::Disabled);
    // Lifting on a button disabled meanwhile fires nothing.
    app.sendTouch(1, TouchPhase::Ended, {60, 60}, 2);
    EXPECT_EQ(taps, 0);
}

TEST_F(ButtonTest, DrawsBackgroundThenImageAndTitleCentredTogether)
{
    button->setBackgroundColor(Color::whiteColor());
    button->setImage(*solidImage(10, 10, 0, 0, 255));
    const Surface imageOnly = window->snapshot(1);
    // Alone, the image sits in the middle of the button.
    EXPECT_TRUE(test::colorNear(imageOnly.pixelAt(100, 70), Color::blueColor()));
    EXPECT_TRUE(test::colorNear(imageOnly.pixelAt(52, 52), Color::whiteColor()));

    button->setTitle("Go");
    button->setTitleColor(Color::redColor());
    const Surface both = window->snapshot(1);
    // With a title on its right, the pair is centred, so the image moves left
    // by half the title's width.
    const double titleWidth = button->sizeThatFits({}).width - 10;
    ASSERT_GT(titleWidth, 4);
    // With a title 20 wide the pair is 30 wide and starts at 100 - 15 = 85. The image covers 85 to
    // 95, so the sample at 90 hits its middle, and the title is looked for from 95 on.
    const int imageLeft = static_cast<int>(100 - (10 + titleWidth) / 2);
    EXPECT_TRUE(test::colorNear(both.pixelAt(imageLeft + 5, 70), Color::blueColor()));
    bool redSeen = false;
    for (int x = imageLeft + 10; x < imageLeft + 10 + static_cast<int>(titleWidth); ++x) {
        // Glyphs cover an unknown part of this area and have blended edges, so one pixel close
        // enough to red will do.
        for (int y = 55; y < 85; ++y)
            redSeen = redSeen || test::colorNear(both.pixelAt(x, y), Color::redColor(), 0.2);
    }
    EXPECT_TRUE(redSeen);
}

TEST_F(ButtonTest, SizeThatFitsTheImageAndTitleSideBySide)
{
    button->setImage(*solidImage(12, 30, 0, 0, 255));
    EXPECT_EQ(button->sizeThatFits({}), (Size {12, 30}));
    button->setTitle("Title");
    const Size both = button->sizeThatFits({});
    EXPECT_GT(both.width, 12 + 20);
    // The height is the larger of the two, not their sum: the 30 high image is taller than the
    // line of text.
    EXPECT_EQ(both.height, 30);
}

} // namespace
} // namespace ui
