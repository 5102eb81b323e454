#include "os/ui/GestureRecognizer.h"
#include "os/ui/Window.h"

#include "TouchTestSupport.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace ui {
namespace {

using test::TouchRecorder;

class GestureRecognizerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window->setFrame(Rect(0, 0, 400, 300));
        target->setBackgroundColor(Color::whiteColor());
        window->addSubview(target);
        window->makeKeyAndVisible();
    }
    void touch(int64_t id, TouchPhase phase, Point point) { Application::shared().sendTouch(id, phase, point, 1); }

    std::shared_ptr<Window> window = std::make_shared<Window>();
    std::shared_ptr<TouchRecorder> target = std::make_shared<TouchRecorder>(Rect(100, 100, 100, 100));
};

TEST_F(GestureRecognizerTest, PanReportsItsPhasesAndTranslationAndCancelsTheViewsTouches)
{
    std::vector<GestureRecognizerState> states;
    std::vector<Point> translations;
    auto pan = std::make_shared<PanGestureRecognizer>([&](GestureRecognizer& r) {
        auto& recognizer = static_cast<PanGestureRecognizer&>(r);
        states.push_back(recognizer.state());
        translations.push_back(recognizer.translationInView(window.get()));
        // Reset as a drag handler does: each report is the move since the
        // last one.
        recognizer.setTranslation({0, 0}, window.get());
    });
    // On the superview: it sees the touches that begin on the subview.
    window->addGestureRecognizer(pan);

    touch(1, TouchPhase::Began, {150, 150});
    touch(1, TouchPhase::Moved, {153, 150}); // too short to be a drag
    touch(1, TouchPhase::Moved, {170, 150});
    touch(1, TouchPhase::Moved, {170, 160});
    touch(1, TouchPhase::Ended, {175, 160});

    EXPECT_EQ(states, (std::vector<GestureRecognizerState> {GestureRecognizerState::Began,
        GestureRecognizerState::Changed, GestureRecognizerState::Ended}));
    EXPECT_EQ(translations, (std::vector<Point> {{20, 0}, {0, 10}, {5, 0}}));
    // The view heard the touch begin and move until the drag was
    // recognised; then one cancellation and nothing more.
    std::vector<TouchPhase> phases;
    for (const auto& entry : target->entries)
        phases.push_back(entry.phase);
    EXPECT_EQ(phases, (std::vector<TouchPhase> {TouchPhase::Began, TouchPhase::Moved, TouchPhase::Cancelled}));
}

TEST_F(GestureRecognizerTest, TapRecognisesOnlyATouchThatStaysPut)
{
    struct Row {
        const char* name;
        Point end;
        bool recognised;
    };
    const Row rows[] = {
        {"still", {150, 150}, true},
        {"within the allowed movement", {156, 156}, true},
        {"moved away", {180, 150}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        int taps = 0;
        auto tap = std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { ++taps; });
        target->addGestureRecognizer(tap);
        target->entries.clear();
        touch(2, TouchPhase::Began, {150, 150});
        touch(2, TouchPhase::Moved, row.end);
        touch(2, TouchPhase::Ended, row.end);
        EXPECT_EQ(taps, row.recognised ? 1 : 0);
        EXPECT_EQ(target->entries.back().phase, row.recognised ? TouchPhase::Cancelled : TouchPhase::Ended);
        target->removeGestureRecognizer(tap.get());
        EXPECT_EQ(tap->view(), nullptr);
    }
}

TEST_F(GestureRecognizerTest, DisabledRecognizerLeavesTheTouchToTheView)
{
    int reports = 0;
    auto pan = std::make_shared<PanGestureRecognizer>([&](GestureRecognizer&) { ++reports; });
    pan->setEnabled(false);
    target->addGestureRecognizer(pan);
    touch(3, TouchPhase::Began, {150, 150});
    touch(3, TouchPhase::Moved, {190, 150});
    touch(3, TouchPhase::Ended, {190, 150});
    EXPECT_EQ(reports, 0);
    EXPECT_EQ(target->entries.back().phase, TouchPhase::Ended);
}


// Of the recognizers that watch one touch, the view's own hear it first and
// the one that recognises takes it from the rest, unless it cannot prevent
// others: then those around it act on the same touch (a list's row
// selection and a tap on the view around the list). Such a recognizer
// still fails once another took the touch before it.
TEST_F(GestureRecognizerTest, ARecognizerThatCannotPreventOthersLeavesTheTouchToThem)
{
    struct Row {
        const char* name;
        bool innerPrevents;
        bool outerPrevents;
        int innerTaps;
        int outerTaps;
    };
    const Row rows[] = {
        {"both prevent: the view's own wins", true, true, 1, 0},
        {"the view's own cannot prevent: both act", false, true, 1, 1},
        {"neither prevents: both act", false, false, 1, 1},
        {"the one around cannot prevent, but the view's own took the touch", true, false, 1, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        int innerTaps = 0;
        int outerTaps = 0;
        auto inner = std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { ++innerTaps; });
        auto outer = std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { ++outerTaps; });
        inner->setCanPreventOtherRecognizers(row.innerPrevents);
        outer->setCanPreventOtherRecognizers(row.outerPrevents);
        target->addGestureRecognizer(inner);
        window->addGestureRecognizer(outer);
        touch(4, TouchPhase::Began, {150, 150});
        touch(4, TouchPhase::Ended, {150, 150});
        EXPECT_EQ(innerTaps, row.innerTaps);
        EXPECT_EQ(outerTaps, row.outerTaps);

        // A touch that moves as far as a tap allows but a drag needs: the
        // pan takes it, and neither tap acts.
        auto pan = std::make_shared<PanGestureRecognizer>();
        target->addGestureRecognizer(pan);
        touch(5, TouchPhase::Began, {150, 150});
        touch(5, TouchPhase::Moved, {150, 150 + TapGestureRecognizer::kAllowableMovement});
        touch(5, TouchPhase::Ended, {150, 150 + TapGestureRecognizer::kAllowableMovement});
        EXPECT_EQ(pan->state(), GestureRecognizerState::Ended);
        EXPECT_EQ(innerTaps, row.innerTaps);
        EXPECT_EQ(outerTaps, row.outerTaps);
        target->removeGestureRecognizer(inner.get());
        target->removeGestureRecognizer(pan.get());
        window->removeGestureRecognizer(outer.get());
    }
}

} // namespace
} // namespace ui
