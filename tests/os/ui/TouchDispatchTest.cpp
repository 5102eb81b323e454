/*
 * Sends touches by id, phase and screen point into the shared Application and checks which
 * recording view hears of them, in what order and at what local position. The fixture builds two
 * overlapping windows; each test sends touches directly or as a tap, then reads the recorders'
 * entries. A touch belongs to the view hit when it began, until it ends or is cancelled. The
 * Application outlives each fixture, so touches left in progress have to be cancelled between
 * tests.
 */
#include "os/ui/Application.h"
#include "os/ui/Window.h"

#include "TouchTestSupport.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace ui {
namespace {

using test::TouchRecorder;

// A game window at the normal level covered by a recorder, and a shorter
// window above it (at level 1, 100 points down) holding a background recorder
// and a small recorder.
class TouchDispatchTest : public ::testing::Test {
public:
    void SetUp() override
    {
        game->addSubview(gameView);
        game->setHidden(false);
        front->setWindowLevel(1);
        front->addSubview(frontBackground);
        front->addSubview(small);
        front->setHidden(false);
    }
    // Some tests stop with touches still down, such as ids 2 and 3 in
    // EventCarriesEveryTouchInProgress. Without this they would stay in the shared Application and
    // be counted in a later test's events.
    void TearDown() override { Application::shared().cancelAllTouches(); }

    Application& app = Application::shared();
    // Declared ahead of the windows, so the screen has its test size before they are made and gets
    // its old metrics back only after they are destroyed.
    test::ScreenScope screen {{320, 480}, 1};
    std::shared_ptr<Window> game = std::make_shared<Window>(Rect(0, 0, 320, 480));
    std::shared_ptr<TouchRecorder> gameView = std::make_shared<TouchRecorder>(Rect(0, 0, 320, 480));
    std::shared_ptr<Window> front = std::make_shared<Window>(Rect(0, 100, 320, 100));
    std::shared_ptr<TouchRecorder> frontBackground = std::make_shared<TouchRecorder>(Rect(0, 0, 320, 100));
    // On the screen this spans x 10 to 110 and y 110 to 160, because the front window starts at y
    // 100.
    std::shared_ptr<TouchRecorder> small = std::make_shared<TouchRecorder>(Rect(10, 10, 100, 50));
};

TEST_F(TouchDispatchTest, TouchGoesToTheFrontmostHitAndStaysWithItsViewOutsideIt)
{
    // Screen (20, 120) less the window's origin (0, 100) and the view's origin (10, 10) gives the
    // (10, 10) expected below.
    app.sendTouch(7, TouchPhase::Began, {20, 120}, 1);
    // A stationary touch reaches no handler: four calls leave three entries.
    app.sendTouch(7, TouchPhase::Stationary, {20, 120}, 1.5);
    app.sendTouch(7, TouchPhase::Moved, {200, 300}, 2);
    app.sendTouch(7, TouchPhase::Ended, {210, 310}, 3);

    ASSERT_EQ(small->entries.size(), 3u);
    EXPECT_EQ(small->entries[0].phase, TouchPhase::Began);
    EXPECT_EQ(small->entries[0].location, (Point {10, 10}));
    EXPECT_EQ(small->entries[1].phase, TouchPhase::Moved);
    // Far outside the view and its window, still in the view's coordinates.
    EXPECT_EQ(small->entries[1].location, (Point {190, 190}));
    EXPECT_EQ(small->entries[2].phase, TouchPhase::Ended);
    EXPECT_EQ(small->entries[2].location, (Point {200, 200}));
    EXPECT_TRUE(frontBackground->entries.empty());
    EXPECT_TRUE(gameView->entries.empty());

    // Once ended, the id names nothing: a stray move is dropped.
    app.sendTouch(7, TouchPhase::Moved, {20, 120}, 4);
    EXPECT_EQ(small->entries.size(), 3u);
}

TEST_F(TouchDispatchTest, BeganTouchGoesWhereTheWindowsHitTestsSendIt)
{
    using T = TouchDispatchTest;
    struct Row {
        const char* name;
        Point point;
        std::function<void(T&)> setup;
        // A pointer to member, so the table names a fixture view without holding one; it is
        // resolved against this fixture in the check.
        std::shared_ptr<TouchRecorder> T::*expected;
    };
    const Row rows[] = {
        {"small view", {20, 120}, [](T&) {}, &T::small},
        {"front window's background", {200, 180}, [](T&) {}, &T::frontBackground},
        {"below the front window", {20, 300}, [](T&) {}, &T::gameView},
        {"front window hidden", {20, 120}, [](T& t) { t.front->setHidden(true); }, &T::gameView},
        {"front window transparent", {20, 120}, [](T& t) { t.front->setAlpha(0); }, &T::gameView},
        {"small view not interactive", {20, 120}, [](T& t) { t.small->setUserInteractionEnabled(false); },
            &T::frontBackground},
        {"front window below the game", {20, 120}, [](T& t) { t.front->setWindowLevel(-1); }, &T::gameView},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows share one fixture, so whatever an earlier row's setup changed is put back
        // before the next setup runs.
        front->setHidden(false);
        front->setAlpha(1);
        front->setWindowLevel(1);
        small->setUserInteractionEnabled(true);
        for (TouchRecorder* view : {gameView.get(), frontBackground.get(), small.get()})
            view->entries.clear();
        row.setup(*this);

        test::tapAt(row.point);

        // The expected view holds the tap's began and ended, the two others nothing.
        for (TouchRecorder* view : {gameView.get(), frontBackground.get(), small.get()})
            EXPECT_EQ(view->entries.size(), view == (this->*row.expected).get() ? 2u : 0u);
    }
}

TEST_F(TouchDispatchTest, TouchThatHitsNoWindowIsDropped)
{
    // The front window covers only y 100 to 200, so with the game hidden nothing lies under y 300.
    game->setHidden(true);
    test::tapAt({20, 300});
    EXPECT_TRUE(gameView->entries.empty());
}

TEST_F(TouchDispatchTest, EventCarriesEveryTouchInProgress)
{
    gameView->setMultipleTouchEnabled(true);
    app.sendTouch(1, TouchPhase::Began, {20, 300}, 1);
    app.sendTouch(2, TouchPhase::Began, {40, 300}, 1);
    // This lands on the small view in the other window. It adds no entry to gameView but is
    // counted in its events, hence 3 when touch 1 ends and 2 when touch 2 moves.
    app.sendTouch(3, TouchPhase::Began, {20, 120}, 1);
    app.sendTouch(1, TouchPhase::Ended, {20, 300}, 2);
    app.sendTouch(2, TouchPhase::Moved, {50, 300}, 2);

    ASSERT_EQ(gameView->entries.size(), 4u);
    EXPECT_EQ(gameView->entries[0].allTouches, 1u);
    EXPECT_EQ(gameView->entries[1].allTouches, 2u);
    // The ending touch is still counted in its own event, not after it.
    EXPECT_EQ(gameView->entries[2].allTouches, 3u);
    EXPECT_EQ(gameView->entries[3].allTouches, 2u);
}

TEST_F(TouchDispatchTest, ViewWithoutMultipleTouchIgnoresASecondTouch)
{
    app.sendTouch(1, TouchPhase::Began, {20, 300}, 1);
    app.sendTouch(2, TouchPhase::Began, {40, 300}, 1);
    // The ignored touch's end is not delivered either, so the two entries both come from touch 1.
    app.sendTouch(2, TouchPhase::Ended, {40, 300}, 2);
    app.sendTouch(1, TouchPhase::Ended, {20, 300}, 2);

    ASSERT_EQ(gameView->entries.size(), 2u);
    EXPECT_EQ(gameView->entries[0].location, (Point {20, 300}));
    EXPECT_EQ(gameView->entries[1].phase, TouchPhase::Ended);
}

TEST_F(TouchDispatchTest, CancelAllTouchesCancelsEachTouchOnce)
{
    app.sendTouch(1, TouchPhase::Began, {20, 300}, 1);
    app.sendTouch(2, TouchPhase::Began, {20, 120}, 1);
    app.cancelAllTouches();
    // The id was forgotten by the cancel, so this end is dropped and the second cancel finds
    // nothing to report.
    app.sendTouch(1, TouchPhase::Ended, {20, 300}, 2);
    app.cancelAllTouches();

    ASSERT_EQ(gameView->entries.size(), 2u);
    EXPECT_EQ(gameView->entries[1].phase, TouchPhase::Cancelled);
    EXPECT_EQ(gameView->entries[1].location, (Point {20, 300}));
    // The cancelled event still carries both touches, though they belong to views in different
    // windows.
    EXPECT_EQ(gameView->entries[1].allTouches, 2u);
    ASSERT_EQ(small->entries.size(), 2u);
    EXPECT_EQ(small->entries[1].phase, TouchPhase::Cancelled);
}

TEST_F(TouchDispatchTest, BeganAgainWithoutAnEndCancelsTheOldTouch)
{
    app.sendTouch(1, TouchPhase::Began, {20, 120}, 1);
    // The same id begins over another view: the small view hears a cancel and the game view a
    // fresh began.
    app.sendTouch(1, TouchPhase::Began, {20, 300}, 2);

    ASSERT_EQ(small->entries.size(), 2u);
    EXPECT_EQ(small->entries[1].phase, TouchPhase::Cancelled);
    ASSERT_EQ(gameView->entries.size(), 1u);
    EXPECT_EQ(gameView->entries[0].phase, TouchPhase::Began);
}

TEST_F(TouchDispatchTest, ViewDestroyedDuringATouchMissesTheRest)
{
    app.sendTouch(1, TouchPhase::Began, {20, 120}, 1);
    std::weak_ptr<TouchRecorder> gone = small;
    small->removeFromSuperview();
    small.reset();
    // Expiry proves that the touch in progress does not keep its view alive.
    ASSERT_TRUE(gone.expired());

    app.sendTouch(1, TouchPhase::Moved, {30, 130}, 2);
    app.sendTouch(1, TouchPhase::Ended, {30, 130}, 3);
    // The point now lies over frontBackground, yet the orphaned touch is not handed on to it.
    EXPECT_TRUE(frontBackground->entries.empty());
    EXPECT_TRUE(gameView->entries.empty());
}

} // namespace
} // namespace ui
