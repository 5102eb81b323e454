/*
 * Sends synthetic fingers through the shared Application and compares what two receivers got: the
 * observer behind the shared visualizer and the game's own view. A game window fills the screen,
 * and above it lies a tool window that takes touches on its bar alone. A touch therefore goes from
 * sendTouch through the hit test to one of the two windows, while the visualizer decides by its
 * state, the touch's mark and the number of fingers whether the observer hears of it. The
 * visualizer is a shared object, so each test sets its state first and the fixture ends it
 * afterwards.
 */
#include "platform/touch_tools/HVEventVisualizer.h"
#include "platform/touch_tools/HVTouchVisualizerViewCoordinator.h"

#include "../core/PlatformCoreTestSupport.h"

#include "os/ui/Application.h"
#include "os/ui/Window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using platformtest::ScreenScope;

// The game's view: it logs every touch it is handed, as a game page does.
class GameTouchLog : public ui::View {
public:
    // The two-finger test expects a second "began1" while the first finger is still down, so the
    // view has to accept more than one touch.
    GameTouchLog() { setMultipleTouchEnabled(true); }
    void touchesBegan(const ui::TouchSet& touches, const ui::Event*) override { log("began", touches); }
    void touchesMoved(const ui::TouchSet& touches, const ui::Event*) override { log("moved", touches); }
    void touchesEnded(const ui::TouchSet& touches, const ui::Event*) override { log("ended", touches); }
    void touchesCancelled(const ui::TouchSet& touches, const ui::Event*) override { log("cancelled", touches); }

    // Phase and number of touches per call in order of arrival, so one finger going down gives
    // "began1".
    std::vector<std::string> entries;

private:
    void log(const char* phase, const ui::TouchSet& touches) { entries.push_back(phase + std::to_string(touches.size())); }
};

// A tool window: transparent but for its bar in the top-left corner.
class ToolWindow : public ui::Window {
public:
    // The bar is the sole subview, so (50, 50) finds the bar and is kept, while (200, 400) finds
    // the window itself and becomes null. The null lets the search go on to the game's window
    // below.
    ui::View* hitTest(ui::Point point, const ui::Event* event) override
    {
        ui::View* hit = ui::Window::hitTest(point, event);
        return hit == this ? nullptr : hit;
    }
};

// Adds one letter per callback, so a whole stroke reads as "SME". There is no letter for a cancel,
// which arrives as "E".
class Recorder : public HVTouchVisualizerViewCoordinatorObserver {
public:
    void touchVisualizerStarted(const std::shared_ptr<ui::Touch>&) override { seen += "S"; }
    void touchVisualizerMoved(const std::shared_ptr<ui::Touch>&) override { seen += "M"; }
    void touchVisualizerEnded(const std::shared_ptr<ui::Touch>&) override { seen += "E"; }
    std::string seen;
};

class HVEventVisualizerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_game = std::make_shared<ui::Window>();
        m_game->addSubview(m_gameView);
        m_gameView->setFrame(m_game->bounds());
        m_game->makeKeyAndVisible();
        m_tool = std::make_shared<ToolWindow>();
        // The higher level puts this window's hit test before the game's; without it the bar would
        // not get the touches meant for it.
        m_tool->setWindowLevel(ui::kWindowLevelNormal + 10);
        m_bar->setFrame({ 0, 0, 100, 100 });
        m_tool->addSubview(m_bar);
        m_tool->setHidden(false);
        HVEventVisualizer::sharedVisualizer().coordinator().setObserver(m_recorder);
    }
    void TearDown() override
    {
        // The visualizer outlives the test, so its state and its observer are both undone here, or
        // the next test would start with them.
        HVEventVisualizer::sharedVisualizer().endVisualizer();
        HVEventVisualizer::sharedVisualizer().coordinator().setObserver(nullptr);
    }

    // One finger down, moved, held still, then lifted (or cancelled).
    void stroke(ui::Point at, ui::TouchMark mark, ui::TouchPhase last)
    {
        auto& application = ui::Application::shared();
        // The first stroke gets 501 and later ones count up, so a new finger never shares an id
        // with an earlier one of the table.
        const int64_t id = ++m_lastId;
        application.sendTouch(id, ui::TouchPhase::Began, at, 1, mark);
        application.sendTouch(id, ui::TouchPhase::Moved, { at.x + 5, at.y + 5 }, 2);
        // Holding still adds neither a letter nor a game entry: the four calls of a stroke give
        // three of each at most.
        application.sendTouch(id, ui::TouchPhase::Stationary, { at.x + 5, at.y + 5 }, 3);
        application.sendTouch(id, last, { at.x + 5, at.y + 5 }, 4);
    }

    // Declared first, so the 400 x 800 screen exists before the windows and views are built and
    // goes away after them.
    ScreenScope m_screen { { 400, 800 }, 2 };
    std::shared_ptr<ui::Window> m_game;
    std::shared_ptr<GameTouchLog> m_gameView = std::make_shared<GameTouchLog>();
    std::shared_ptr<ToolWindow> m_tool;
    std::shared_ptr<ui::View> m_bar = std::make_shared<ui::View>();
    std::shared_ptr<Recorder> m_recorder = std::make_shared<Recorder>();
    int64_t m_lastId = 500;
};

// Plays one stroke per row. State 1 passes game touches of both marks, state 3 only simulated
// ones, and states 0 and 2 neither. Strokes on the tool's bar stay unheard in states 1 and 3, and
// a cancelled stroke ends in "E" like a lifted one.
TEST_F(HVEventVisualizerTest, OnlyTheStatesChoiceOfSingleFingerGameTouchesReachTheObserver)
{
    const ui::Point onGame { 200, 400 };
    const ui::Point onBar { 50, 50 };
    struct Row {
        int64_t state;
        bool game;
        ui::TouchMark mark;
        ui::TouchPhase last;
        std::string seen;
    };
    const auto person = ui::TouchMark::Person;
    const auto simulated = ui::TouchMark::Simulated;
    const auto ended = ui::TouchPhase::Ended;
    const auto cancelled = ui::TouchPhase::Cancelled;
    const Row rows[] = {
        { 0, true, person, ended, "" },
        { 0, true, simulated, ended, "" },
        { 1, true, person, ended, "SME" },
        { 1, true, simulated, ended, "SME" },
        { 1, true, person, cancelled, "SME" },
        { 1, false, person, ended, "" },
        { 1, false, simulated, ended, "" },
        { 2, true, person, ended, "" },
        { 2, true, simulated, ended, "" },
        { 3, true, person, ended, "" },
        { 3, true, simulated, ended, "SME" },
        { 3, true, simulated, cancelled, "SME" },
        { 3, false, simulated, ended, "" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("state " + std::to_string(row.state) + (row.game ? " game" : " tool")
            + (row.mark == simulated ? " simulated" : " person") + (row.last == ended ? " ended" : " cancelled"));
        HVEventVisualizer::sharedVisualizer().setState(row.state);
        // Both logs are emptied after the state change, so a row compares just what its own stroke
        // caused.
        m_recorder->seen.clear();
        m_gameView->entries.clear();
        stroke(row.game ? onGame : onBar, row.mark, row.last);
        EXPECT_EQ(m_recorder->seen, row.seen);
        // The game hears every touch on it, whatever passed the tap.
        const std::vector<std::string> game = row.game
            ? std::vector<std::string> { "began1", "moved1", row.last == ended ? "ended1" : "cancelled1" }
            : std::vector<std::string> {};
        EXPECT_EQ(m_gameView->entries, game);
    }
}

// Finger 1 goes down alone and gives "S". While finger 2 is down nothing passes, not even the move
// of finger 1, and from time 5 on finger 1 is alone again and gives "M" and "E".
TEST_F(HVEventVisualizerTest, TwoFingerEventsPassNothingAndTheFingerLeftAlonePassesAgain)
{
    HVEventVisualizer::sharedVisualizer().startVisualizer();
    auto& application = ui::Application::shared();
    application.sendTouch(1, ui::TouchPhase::Began, { 100, 100 }, 1);
    application.sendTouch(2, ui::TouchPhase::Began, { 300, 300 }, 2);
    application.sendTouch(1, ui::TouchPhase::Moved, { 110, 110 }, 3);
    // The event that lifts finger 2 still counts as a two-finger event, so no "E" comes from it.
    application.sendTouch(2, ui::TouchPhase::Ended, { 300, 300 }, 4);
    application.sendTouch(1, ui::TouchPhase::Moved, { 120, 120 }, 5);
    application.sendTouch(1, ui::TouchPhase::Ended, { 120, 120 }, 6);
    EXPECT_EQ(m_recorder->seen, "SME");
    EXPECT_EQ(m_gameView->entries,
        (std::vector<std::string> { "began1", "began1", "moved1", "ended1", "moved1", "ended1" }));
}

TEST_F(HVEventVisualizerTest, CancellingEveryTouchIsAnEndAndAnObserverThatIsGoneHearsNothing)
{
    HVEventVisualizer::sharedVisualizer().startVisualizer();
    auto& application = ui::Application::shared();
    application.sendTouch(7, ui::TouchPhase::Began, { 100, 100 }, 1);
    application.cancelAllTouches();
    EXPECT_EQ(m_recorder->seen, "SE");

    // The observer is dropped without a call to setObserver, and the visualizer stays started. The
    // next stroke thus runs with the observer gone and must still reach the game.
    m_recorder.reset();
    application.sendTouch(8, ui::TouchPhase::Began, { 100, 100 }, 1);
    application.sendTouch(8, ui::TouchPhase::Ended, { 100, 100 }, 2);
    EXPECT_EQ(m_gameView->entries, (std::vector<std::string> { "began1", "cancelled1", "began1", "ended1" }));
}

} // namespace
