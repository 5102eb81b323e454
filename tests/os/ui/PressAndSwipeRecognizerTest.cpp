/*
 * Sends touches to a view with long press, tap or swipe recognizers attached and checks both what
 * the recognizers report and which touch phases the view itself still hears. Long presses are
 * timed by the manual clock, which a test advances between touches, while swipes are timed by the
 * timestamps carried in the touches. A recognizer that succeeds takes the touch away, so the view
 * hears a cancel in place of the end. The last test drives the same machinery through the
 * automation helpers.
 */
#include "os/foundation/Clock.h"
#include "os/ui/Automation.h"
#include "os/foundation/RunLoop.h"
#include "os/ui/GestureRecognizer.h"
#include "os/ui/Label.h"
#include "os/ui/Window.h"

#include "TouchTestSupport.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

namespace ui {
namespace {

using namespace std::chrono_literals;
using test::TouchRecorder;

class PressAndSwipeRecognizerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        foundation::setClock(&clock);
        window->setFrame(Rect(0, 0, 400, 300));
        window->addSubview(target);
        window->makeKeyAndVisible();
    }
    void TearDown() override
    {
        // The application object is shared between tests, so a touch left down by a failed
        // assertion must not reach the next one. The clock is cleared last because the fixture
        // owns it.
        Application::shared().cancelAllTouches();
        window->setHidden(true);
        foundation::setClock(nullptr);
    }
    // One finger, with the identifier 1 throughout. The timestamp stays at 1 unless given, so the
    // long press tests cannot depend on it.
    void touch(TouchPhase phase, Point point, double timestamp = 1)
    {
        Application::shared().sendTouch(1, phase, point, timestamp);
    }
    std::vector<TouchPhase> viewPhases() const
    {
        std::vector<TouchPhase> phases;
        for (const auto& entry : target->entries)
            phases.push_back(entry.phase);
        return phases;
    }

    foundation::ManualClock clock;
    std::shared_ptr<Window> window = std::make_shared<Window>();
    std::shared_ptr<TouchRecorder> target = std::make_shared<TouchRecorder>(Rect(100, 100, 100, 100));
};

TEST_F(PressAndSwipeRecognizerTest, LongPressBeginsAfterItsDurationNotBeforeAndKeepsTheTapFromFiring)
{
    std::vector<GestureRecognizerState> pressStates;
    int taps = 0;
    auto press = std::make_shared<LongPressGestureRecognizer>(
        [&](GestureRecognizer& recognizer) { pressStates.push_back(recognizer.state()); });
    press->setMinimumPressDuration(0.8);
    // A tap on the same view, as message cells have beside their long press.
    target->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { ++taps; }));
    target->addGestureRecognizer(press);

    touch(TouchPhase::Began, {150, 150});
    // 780 ms is just short of the 800 ms asked for and the next 40 ms lead to 820, so the press
    // must begin in between, with the finger still and no new touch event to prompt it.
    Automation::advance(clock, 780ms);
    EXPECT_TRUE(pressStates.empty());
    Automation::advance(clock, 40ms);
    EXPECT_EQ(pressStates, std::vector<GestureRecognizerState> {GestureRecognizerState::Began});
    touch(TouchPhase::Moved, {152, 150});
    touch(TouchPhase::Ended, {152, 150});
    EXPECT_EQ(pressStates, (std::vector<GestureRecognizerState> {GestureRecognizerState::Began,
        GestureRecognizerState::Changed, GestureRecognizerState::Ended}));
    EXPECT_EQ(taps, 0);
    // The view heard its touch begin, then cancelled with the phase after the
    // press began.
    EXPECT_EQ(viewPhases(), (std::vector<TouchPhase> {TouchPhase::Began, TouchPhase::Cancelled}));

    // A touch that lifts before the duration is a tap; the press's timer
    // stops with it and never fires later.
    pressStates.clear();
    target->entries.clear();
    touch(TouchPhase::Began, {150, 150});
    Automation::advance(clock, 500ms);
    touch(TouchPhase::Ended, {150, 150});
    // 1.5 s after the touch began, well past the 800 ms at which a timer left running would have
    // fired.
    Automation::advance(clock, 1s);
    EXPECT_TRUE(pressStates.empty());
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(viewPhases(), (std::vector<TouchPhase> {TouchPhase::Began, TouchPhase::Cancelled}));
}

TEST_F(PressAndSwipeRecognizerTest, LongPressFailsWhenTheTouchStraysBeforeItsDuration)
{
    int heard = 0;
    auto stray = std::make_shared<LongPressGestureRecognizer>([&](GestureRecognizer&) { ++heard; });
    target->addGestureRecognizer(stray);

    touch(TouchPhase::Began, {150, 150});
    Automation::advance(clock, 200ms);
    // The finger moves 11 points after 200 ms and then rests past the duration. The handler is not
    // told of the failure, and the view hears the touch to its end because nothing took it.
    touch(TouchPhase::Moved, {150, 161});
    Automation::advance(clock, 1s);
    touch(TouchPhase::Ended, {150, 161});
    EXPECT_EQ(heard, 0);
    EXPECT_EQ(viewPhases(), (std::vector<TouchPhase> {TouchPhase::Began, TouchPhase::Moved, TouchPhase::Ended}));

    target->removeGestureRecognizer(stray.get());

    // A recognizer removed while its press is pending never fires.
    auto press = std::make_shared<LongPressGestureRecognizer>([&](GestureRecognizer&) { ++heard; });
    target->addGestureRecognizer(press);
    touch(TouchPhase::Began, {150, 150});
    target->removeGestureRecognizer(press.get());
    // Gives up the test's own reference while the finger is still down, so the pending timer must
    // cope with the recognizer being gone.
    press.reset();
    Automation::advance(clock, 1s);
    touch(TouchPhase::Ended, {150, 150});
    EXPECT_EQ(heard, 0);
}

TEST_F(PressAndSwipeRecognizerTest, SwipeRecognisesQuickStraightStrokesInItsDirections)
{
    struct Row {
        const char* name;
        unsigned directions;
        Point to;
        double seconds;
        bool recognized;
    };
    // Strokes start at (150, 150). The accepted ones cover 65 points in 0.2 s; the short one
    // covers 40, the slanted one drifts 40 down on its 65 across, and the slow one differs from
    // the first in its 0.7 s alone.
    const Row rows[] = {
        {"right", kSwipeDirectionRight, {215, 150}, 0.2, true},
        {"left, only right allowed", kSwipeDirectionRight, {85, 150}, 0.2, false},
        {"left", kSwipeDirectionLeft | kSwipeDirectionRight, {85, 150}, 0.2, true},
        {"down", kSwipeDirectionUp | kSwipeDirectionDown, {150, 215}, 0.2, true},
        {"up, only down allowed", kSwipeDirectionDown, {150, 85}, 0.2, false},
        {"too short", kSwipeDirectionRight, {190, 150}, 0.2, false},
        {"too slanted", kSwipeDirectionRight, {215, 190}, 0.2, false},
        {"too slow", kSwipeDirectionRight, {215, 150}, 0.7, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        int swipes = 0;
        auto swipe = std::make_shared<SwipeGestureRecognizer>([&](GestureRecognizer& recognizer) {
            EXPECT_EQ(recognizer.state(), GestureRecognizerState::Ended);
            ++swipes;
        });
        swipe->setDirection(row.directions);
        target->addGestureRecognizer(swipe);
        target->entries.clear();

        touch(TouchPhase::Began, {150, 150}, 10);
        // A point halfway in place and time makes the stroke even: for the first row (182.5, 150)
        // at 10.1, then (215, 150) at 10.2. The end lies outside the target, which keeps the touch
        // that began in it.
        touch(TouchPhase::Moved, {(150 + row.to.x) / 2, (150 + row.to.y) / 2}, 10 + row.seconds / 2);
        touch(TouchPhase::Moved, row.to, 10 + row.seconds);
        touch(TouchPhase::Ended, row.to, 10 + row.seconds);

        EXPECT_EQ(swipes, row.recognized ? 1 : 0);
        // A recognised swipe takes the touch from the view.
        EXPECT_EQ(viewPhases().back(), row.recognized ? TouchPhase::Cancelled : TouchPhase::Ended);
        // Without this the next row would run with two recognizers on the target.
        target->removeGestureRecognizer(swipe.get());
    }
}

TEST_F(PressAndSwipeRecognizerTest, AutomationLongPressesByTargetAndWaitsUntilATextHasGone)
{
    auto saved = std::make_shared<Label>(Rect(0, 0, 100, 30));
    saved->setText("Saved to album");
    saved->setHidden(true);
    window->addSubview(saved);
    target->setAccessibilityIdentifier("qr");
    target->addGestureRecognizer(std::make_shared<LongPressGestureRecognizer>([&](GestureRecognizer& press) {
        // The handler is called for later states of the press too; without this test each of them
        // would show the label and post another hide.
        if (press.state() != GestureRecognizerState::Began)
            return;
        saved->setHidden(false);
        foundation::RunLoop::main().postAfter(1500ms, [saved] { saved->setHidden(true); });
    }));

    EXPECT_FALSE(Automation::longPress({ViewQuery::By::Identifier, "missing"}, clock, 1s));
    EXPECT_TRUE(Automation::longPress({ViewQuery::By::Identifier, "qr"}, clock, 600ms));
    EXPECT_TRUE(Automation::isTextShown("Saved"));
    // The label stays up for 1500 ms from the start of the press. The 600 ms hold and this wait
    // reach at most 1100 ms after touch-down, too early; the second wait reaches 2100 ms, which is
    // enough.
    EXPECT_FALSE(Automation::waitForTextGone(clock, "Saved", 500ms));
    EXPECT_TRUE(Automation::waitForTextGone(clock, "Saved", 1s));
    EXPECT_FALSE(Automation::isTextShown("Saved"));
}

} // namespace
} // namespace ui
