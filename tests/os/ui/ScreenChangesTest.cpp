/*
 * Counts screen changes and watches for running animations through the shared ScreenChanges
 * object. The fixture puts one control of several kinds in a visible window and drives time by a
 * manual clock, stepped together with the main run loop. One test compares the generation before
 * and after single changes, the other asks isAnimating while content starts, stops, hides or goes
 * away. ScreenChanges outlives a test, so tests compare with a value read just before and must
 * leave nothing moving.
 */
#include "os/ui/ScreenChanges.h"

#include "os/foundation/Clock.h"
#include "os/foundation/RunLoop.h"
#include "os/ui/ActivityIndicator.h"
#include "os/ui/Application.h"
#include "os/ui/Button.h"
#include "os/ui/ImageView.h"
#include "os/ui/Label.h"
#include "os/ui/TextField.h"
#include "os/ui/TextView.h"
#include "os/ui/Transition.h"
#include "os/ui/Window.h"

#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

namespace ui {
namespace {

using namespace std::chrono_literals;

// The controls that draw their own content report each change of it, so the
// host draws the screen again; the same changes off screen report nothing.
class ScreenChangesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        foundation::setClock(&clock);
        window->addSubview(button);
        window->addSubview(image);
        window->addSubview(field);
        window->addSubview(text);
        window->addSubview(spinner);
        // Showing the window puts its subviews on screen; without this the changes below would
        // count as off screen.
        window->setHidden(false);
    }
    void TearDown() override
    {
        // Focus is given up and two seconds pass while the manual clock is still installed, so
        // that work due by then runs in this test. The clock is a member and dies with the
        // fixture, so it must be uninstalled last.
        field->resignFirstResponder();
        runFor(2s);
        foundation::setClock(nullptr);
    }

    // Advances the clock in 10 ms steps and turns the run loop once after each, so timers see time
    // pass gradually. A total that is no multiple of 10 ms is rounded up: 25ms gives three steps,
    // and zero gives none.
    void runFor(std::chrono::nanoseconds total)
    {
        for (auto done = 0ns; done < total; done += 10ms) {
            clock.advance(10ms);
            foundation::RunLoop::main().runOnce(0ms);
        }
    }
    static uint64_t generation() { return ScreenChanges::shared().generation(); }

    // Declared before the views, so it is destroyed after them.
    foundation::ManualClock clock;
    std::shared_ptr<Window> window = std::make_shared<Window>(Rect(0, 0, 200, 200));
    std::shared_ptr<Button> button = std::make_shared<Button>(Rect(0, 0, 80, 30));
    std::shared_ptr<ImageView> image = std::make_shared<ImageView>(Rect(0, 40, 20, 20));
    std::shared_ptr<TextField> field = std::make_shared<TextField>(Rect(0, 70, 100, 30));
    std::shared_ptr<TextView> text = std::make_shared<TextView>(Rect(0, 110, 100, 40));
    std::shared_ptr<ActivityIndicator> spinner = std::make_shared<ActivityIndicator>();
};

TEST_F(ScreenChangesTest, EachChangeOfAControlsOwnDrawingIsReported)
{
    const auto red = Image::imageWithColor(Color::rgba(1, 0, 0), { 2, 2 });
    struct Row {
        const char* change;
        std::function<void()> apply;
    };
    // Rows run in order on the same controls and build on each other: the touch begins before it
    // ends, the button is disabled after both, and the field is focused before it is typed into.
    // The touch at 10, 10 lies inside the button's 80 by 30 frame.
    const Row rows[] = {
        { "button title", [&] { button->setTitle("OK"); } },
        { "button title colour", [&] { button->setTitleColor(Color::rgba(0, 0, 1)); } },
        { "button pressed", [&] { Application::shared().sendTouch(1, TouchPhase::Began, { 10, 10 }, 0); } },
        { "button released", [&] { Application::shared().sendTouch(1, TouchPhase::Ended, { 10, 10 }, 0.1); } },
        { "button disabled", [&] { button->setEnabled(false); } },
        { "image", [&] { image->setImage(red); } },
        { "field text", [&] { field->setText("abc"); } },
        { "field placeholder", [&] { field->setPlaceholder("phone"); } },
        { "field focused (caret)", [&] { field->becomeFirstResponder(); } },
        { "field typed into", [&] { field->insertText("d"); } },
        { "field left", [&] { field->resignFirstResponder(); } },
        { "text view text", [&] { text->setText("line"); } },
        { "text view scrolled", [&] { text->setContentOffset({ 0, 4 }); } },
        { "spinner colour", [&] { spinner->setColor(Color::rgba(1, 1, 1)); } },
    };
    for (const Row& row : rows) {
        // Read anew for each row, so an earlier row's change cannot satisfy a later one. A change
        // may raise the count by more than one.
        const uint64_t before = generation();
        row.apply();
        EXPECT_GT(generation(), before) << row.change;
    }

    // Nothing of a tree outside every window is on screen.
    auto loose = std::make_shared<Label>(Rect(0, 0, 50, 20));
    const uint64_t before = generation();
    loose->setText("off screen");
    loose->setBackgroundColor(Color::rgba(0, 1, 0));
    EXPECT_EQ(generation(), before);
}

TEST_F(ScreenChangesTest, MovingContentKeepsTheScreenChangingOnlyWhileItMovesOnScreen)
{
    ScreenChanges& changes = ScreenChanges::shared();
    // Anything still moving from an earlier test would make the checks below meaningless, so the
    // test stops here.
    ASSERT_FALSE(changes.isAnimating());

    spinner->startAnimating();
    EXPECT_TRUE(changes.isAnimating()) << "a spinning indicator";
    window->setHidden(true);
    EXPECT_FALSE(changes.isAnimating()) << "one in a hidden window";
    window->setHidden(false);
    spinner->stopAnimating();
    EXPECT_FALSE(changes.isAnimating());

    // A frame animation moves for its passes, then stands still.
    const auto red = Image::imageWithColor(Color::rgba(1, 0, 0), { 2, 2 });
    const auto blue = Image::imageWithColor(Color::rgba(0, 0, 1), { 2, 2 });
    image->setAnimationImages({ red, blue });
    // One pass lasts 0.2 s, so the 300 ms run below, thirty steps, goes past its end.
    image->setAnimationDuration(0.2);
    image->setAnimationRepeatCount(1);
    image->startAnimating();
    EXPECT_TRUE(changes.isAnimating()) << "a frame animation";
    runFor(300ms);
    EXPECT_FALSE(changes.isAnimating()) << "a frame animation after its last pass";

    // A transition moves until it ends, and its end is a change of its own.
    Transition fade;
    fade.type = TransitionType::Fade;
    fade.duration = 0.25;
    beginTransition(*text, fade);
    EXPECT_TRUE(changes.isAnimating()) << "a transition";
    // Taken after the transition has begun, so that its start is not mistaken for the change its
    // end must report.
    const uint64_t before = generation();
    runFor(300ms);
    EXPECT_FALSE(changes.isAnimating()) << "a transition that ended";
    EXPECT_GT(generation(), before) << "the transition's end";

    // A view that goes away while registered leaves nothing behind.
    auto other = std::make_shared<ActivityIndicator>();
    window->addSubview(other);
    other->startAnimating();
    EXPECT_TRUE(changes.isAnimating());
    other.reset();
    EXPECT_TRUE(changes.isAnimating()) << "the window still holds it";
    // The indicator was added last, so back() finds it, and the window held the last reference.
    // The other content has stopped by now, so it alone decides the answer.
    window->subviews().back()->removeFromSuperview();
    EXPECT_FALSE(changes.isAnimating());
}

} // namespace
} // namespace ui
