/*
 * Shows popups in a window and checks their frames, opacity, pixels and callbacks at chosen
 * moments of their animations. Time moves only when a test runs the manual clock forward in small
 * steps, each followed by a turn of the run loop, so a test can stop halfway through an animation
 * or just past its end. Making a popup also replaces the fixture's shared content view, which
 * later checks look at, so a test adds its fields, labels and buttons after that call. Tests that
 * loop over rows dismiss the popup before the next row starts.
 */
#include "os/ui/PopupPresenter.h"

#include "os/foundation/Clock.h"
#include "os/foundation/RunLoop.h"
#include "os/foundation/Transcript.h"
#include "os/ui/Button.h"
#include "os/ui/Keyboard.h"
#include "os/ui/Label.h"
#include "os/ui/Surface.h"
#include "os/ui/TextField.h"
#include "os/ui/Window.h"

#include "TouchTestSupport.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace ui {
namespace {

using namespace std::chrono_literals;

// A white 375 × 667 window on the manual clock; popups of 200 × 100 red
// content are shown in it.
class PopupPresenterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        foundation::setClock(&m_clock);
        window->setBackgroundColor(Color::whiteColor());
        window->makeKeyAndVisible();
    }
    void TearDown() override
    {
        // Lowers the keyboard, ends editing and lets a second pass so that animations still under
        // way finish while the window is up and the manual clock is installed. The clock is
        // cleared last because it dies with the fixture.
        Keyboard::shared().setHeight(0);
        window->endEditing();
        runFor(1s);
        window->setHidden(true);
        foundation::setClock(nullptr);
    }

    // Steps of 10 ms let timers and animations see the times in between instead of one jump. A
    // total that is no multiple of 10 ms is rounded up: 25 ms takes three steps, 30 ms. The turn
    // after the loop picks up work posted by the last step.
    void runFor(std::chrono::nanoseconds total)
    {
        for (auto done = 0ns; done < total; done += 10ms) {
            m_clock.advance(10ms);
            foundation::RunLoop::main().runOnce(0ms);
        }
        foundation::RunLoop::main().runOnce(0ms);
    }
    // Takes seconds, the unit of the presenter's duration constants; a literal such as 1s goes to
    // the overload above.
    void runFor(double seconds) { runFor(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(seconds))); }

    // Drops the previous content from the fixture, so contentShown() speaks of the latest popup
    // alone. The size is passed apart from the view, which has no frame of its own yet.
    std::shared_ptr<PopupPresenter> makePopup()
    {
        content = std::make_shared<View>();
        content->setBackgroundColor(Color::redColor());
        return std::make_shared<PopupPresenter>(content, Size(200, 100));
    }
    // False before the first popup is made, and again once the content has left the window.
    bool contentShown() const { return content && content->window() == window.get(); }

    test::ScreenScope screen { Size(375, 667), 1 };
    foundation::ManualClock m_clock;
    std::shared_ptr<Window> window = std::make_shared<Window>();
    std::shared_ptr<View> content;
};

TEST_F(PopupPresenterTest, AMaskTapClosesOnlyWithoutAHandlerAndWhenClosingIsOn)
{
    struct Row {
        const char* name;
        bool withHandler;
        bool dismissOnMaskTouched;
        bool closes;
    };
    for (const Row& row : { Row { "default", false, true, true }, Row { "closing off", false, false, false },
             Row { "handler", true, true, false } }) {
        SCOPED_TRACE(row.name);
        auto popup = makePopup();
        popup->setDismissOnMaskTouched(row.dismissOnMaskTouched);
        int handled = 0;
        if (row.withHandler)
            popup->setMaskTouchedHandler([&handled](PopupPresenter&) { ++handled; });
        popup->showInView(*window);
        // The extra 20 ms, here and after the other durations, carries the clock past the end so
        // that the last animation step and the completion have run.
        runFor(PopupPresenter::kShowDuration + 0.02);

        // A tap on the popup itself never closes it; one beside it is on the mask.
        test::tapAt({ 187, 333 });
        // The popup covers x 87.5 to 287.5 and y 283.5 to 383.5, so the tap before this one hit
        // its middle and this one misses it. One handler call in the last row shows that just this
        // tap counted.
        test::tapAt({ 20, 20 });
        runFor(PopupPresenter::kDismissDuration + 0.02);
        EXPECT_EQ(contentShown(), !row.closes);
        EXPECT_EQ(popup->isPresenting(), !row.closes);
        EXPECT_EQ(handled, row.withHandler ? 1 : 0);
        // Closes the rows that stayed open; for the row already closed it has nothing to take
        // down. The next row needs a window without a mask.
        popup->dismiss();
        runFor(PopupPresenter::kDismissDuration + 0.02);
        ASSERT_FALSE(contentShown());
    }
}

TEST_F(PopupPresenterTest, EachStyleComesInToItsRestingFrame)
{
    struct Row {
        const char* name;
        PopupPresentationStyle style;
        PopupLayout layout;
        Rect resting;
    };
    // Centred, a 200 × 100 popup in 375 × 667 starts at (375 - 200) / 2 = 87.5 and (667 - 100) / 2
    // = 283.5. At the bottom it starts at 667 - 100 = 567.
    for (const Row& row : { Row { "fade", PopupPresentationStyle::Fade, PopupLayout::Center, { 87.5, 283.5, 200, 100 } },
             Row { "grow", PopupPresentationStyle::FadeGrow, PopupLayout::Center, { 87.5, 283.5, 200, 100 } },
             Row { "slide to the bottom", PopupPresentationStyle::SlideFromBottom, PopupLayout::Bottom, { 87.5, 567, 200, 100 } },
             Row { "slide to the centre", PopupPresentationStyle::SlideFromBottom, PopupLayout::Center, { 87.5, 283.5, 200, 100 } } }) {
        SCOPED_TRACE(row.name);
        auto popup = makePopup();
        popup->setPresentationStyle(row.style);
        popup->setLayout(row.layout);
        bool shown = false;
        popup->showInView(*window, [&shown] { shown = true; });

        // Halfway through, the checks use wide bounds, so they hold for different easing curves
        // but fail if the popup jumps straight to its end.
        runFor(PopupPresenter::kShowDuration / 2);
        EXPECT_FALSE(shown);
        if (row.style == PopupPresentationStyle::SlideFromBottom) {
            // On its way up from below the window.
            EXPECT_GT(content->frame().minY(), row.resting.minY() + 10);
            EXPECT_LT(content->frame().minY(), 667);
        } else {
            EXPECT_GT(content->alpha(), 0.1);
            EXPECT_LT(content->alpha(), 0.9);
        }
        if (row.style == PopupPresentationStyle::FadeGrow) {
            EXPECT_GT(content->frame().width(), 100);
            EXPECT_LT(content->frame().width(), 200);
        }

        runFor(PopupPresenter::kShowDuration / 2 + 0.02);
        EXPECT_TRUE(shown);
        // Exact equality: the animation must land on the resting values, not merely near them.
        EXPECT_EQ(content->frame(), row.resting);
        EXPECT_EQ(content->alpha(), 1);
        popup->dismiss();
        runFor(PopupPresenter::kDismissDuration + 0.02);
    }
}

TEST_F(PopupPresenterTest, TheBlackMaskDimsTheHostAndTheClearOneLeavesIt)
{
    struct Row {
        PopupMaskType mask;
        Color beside;
    };
    // The window is white, so a grey of 0.7 beside the popup is what black at 0.3 opacity leaves
    // of it. The content must stay pure red, which shows that the mask lies behind it.
    for (const Row& row : { Row { PopupMaskType::Black, Color::colorWithWhite(0.7) }, Row { PopupMaskType::Clear, Color::whiteColor() } }) {
        SCOPED_TRACE(static_cast<int>(row.mask));
        auto popup = makePopup();
        popup->setMaskType(row.mask);
        popup->showInView(*window);
        runFor(PopupPresenter::kShowDuration + 0.02);
        Surface pixels = window->snapshot(1);
        EXPECT_TRUE(test::colorNear(pixels.pixelAt(20, 20), row.beside));
        EXPECT_TRUE(test::colorNear(pixels.pixelAt(187, 333), Color::redColor()));

        // A clear mask still closes the popup when tapped.
        test::tapAt({ 20, 20 });
        runFor(PopupPresenter::kDismissDuration + 0.02);
        EXPECT_FALSE(contentShown());
    }
}

TEST_F(PopupPresenterTest, AKeyboardFollowingPopupMovesUpWithTheKeyboardAndBackDown)
{
    Keyboard::shared().setHeight(300);
    struct Row {
        PopupLayout layout;
        // Where the popup rests while the 300-point keyboard is up.
        double raisedY;
    };
    // The keyboard leaves 667 - 300 = 367 points. Centred in them the popup starts at (367 - 100)
    // / 2 = 133.5, and at their bottom at 367 - 100 = 267.
    for (const Row& row : { Row { PopupLayout::Center, 133.5 }, Row { PopupLayout::Bottom, 267 } }) {
        SCOPED_TRACE(static_cast<int>(row.layout));
        auto popup = makePopup();
        popup->setLayout(row.layout);
        popup->setFollowsKeyboard(true);
        auto field = std::make_shared<TextField>(Rect(10, 10, 180, 30));
        content->addSubview(field);
        popup->showInView(*window);
        runFor(PopupPresenter::kShowDuration + 0.02);
        const double restingY = content->frame().minY();

        ASSERT_TRUE(field->becomeFirstResponder());
        // Halfway through the keyboard's animation the popup must have left its resting place
        // without having arrived, so it moves along with the keyboard.
        runFor(Keyboard::kAnimationDuration / 2);
        EXPECT_LT(content->frame().minY(), restingY - 1);
        EXPECT_GT(content->frame().minY(), row.raisedY + 1);
        runFor(Keyboard::kAnimationDuration / 2 + 0.02);
        EXPECT_EQ(content->frame().minY(), row.raisedY);

        ASSERT_TRUE(field->resignFirstResponder());
        runFor(Keyboard::kAnimationDuration + 0.02);
        EXPECT_EQ(content->frame().minY(), restingY);
        popup->dismiss();
        runFor(PopupPresenter::kDismissDuration + 0.02);
    }

    // One that does not follow stays where it is.
    auto still = makePopup();
    auto field = std::make_shared<TextField>(Rect(10, 10, 180, 30));
    content->addSubview(field);
    still->showInView(*window);
    runFor(PopupPresenter::kShowDuration + 0.02);
    // The field keeps the focus when the test ends; TearDown ends the editing and lowers the
    // keyboard.
    ASSERT_TRUE(field->becomeFirstResponder());
    runFor(Keyboard::kAnimationDuration + 0.02);
    EXPECT_EQ(content->frame().minY(), 283.5);
}

TEST_F(PopupPresenterTest, DismissCompletesAfterItsDurationAndLetsThePopupGo)
{
    std::weak_ptr<PopupPresenter> weakPopup;
    std::vector<std::string> log;
    {
        auto popup = makePopup();
        popup->setPresentationStyle(PopupPresentationStyle::SlideFromBottom);
        weakPopup = popup;
        popup->showInView(*window);
    }
    // The host keeps a shown popup alive.
    ASSERT_FALSE(weakPopup.expired());
    runFor(PopupPresenter::kShowDuration + 0.02);

    // The callback logs a different text if the content is still in the window, so the comparison
    // below also proves that the popup leaves before its completion runs.
    weakPopup.lock()->dismiss([&] { log.push_back(contentShown() ? "first, still shown" : "first"); });
    runFor(PopupPresenter::kDismissDuration / 2);
    // A second dismiss while it goes finishes with the first.
    weakPopup.lock()->dismiss([&] { log.push_back("second"); });
    // Half the duration has gone. The second dismiss must not restart the animation, or the
    // remaining half would be too short for both callbacks.
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(contentShown());
    runFor(PopupPresenter::kDismissDuration / 2 + 0.02);
    EXPECT_EQ(log, (std::vector<std::string> { "first", "second" }));
    EXPECT_TRUE(window->subviews().empty());
    // The fixture still holds the content, so this shows that neither the host nor the finished
    // animation keeps the presenter.
    EXPECT_TRUE(weakPopup.expired());

    // Dismissing a popup that is not shown only runs the completion.
    auto idle = makePopup();
    bool ran = false;
    // The flag is checked with no turn of the run loop in between, so the completion runs inside
    // the call.
    idle->dismiss([&ran] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST_F(PopupPresenterTest, APopupShowsAgainAfterItWasDismissed)
{
    auto popup = makePopup();
    popup->setPresentationStyle(PopupPresentationStyle::FadeGrow);
    auto other = std::make_shared<View>(Rect(0, 0, 375, 667));
    window->addSubview(other);
    popup->showInView(*window);
    // A second show while it is up is refused.
    bool refused = true;
    // The flag starts true and the completion would clear it, so it stays true only if the refused
    // show never calls its completion.
    popup->showInView(*other, [&refused] { refused = false; });
    runFor(PopupPresenter::kShowDuration + 0.02);
    EXPECT_TRUE(refused);
    popup->dismiss();
    runFor(PopupPresenter::kDismissDuration + 0.02);

    popup->showInView(*other);
    runFor(PopupPresenter::kShowDuration + 0.02);
    // The content sits in one view of the presenter's, and that view is the child of the host.
    EXPECT_EQ(content->superview()->superview(), other.get());
    // The other host covers the whole window, so the centred frame is the same as before. Full
    // size and opacity show that nothing is left over from the shrinking and fading of the first
    // dismissal.
    EXPECT_EQ(content->frame(), (Rect { 87.5, 283.5, 200, 100 }));
    EXPECT_EQ(content->alpha(), 1);
}

// An alert card is handed over before it adds its buttons below its texts;
// it is placed at its grown size, so its buttons stay inside it and take taps.
TEST_F(PopupPresenterTest, ContentThatGrowsAfterwardsIsPlacedWholeAndItsButtonsTakeTaps)
{
    auto popup = makePopup();
    // The presenter has already given the content the size it was passed.
    EXPECT_EQ(content->frame().size, (Size { 200, 100 }));
    content->setFrame(Rect(0, 0, 200, 144));
    auto button = std::make_shared<Button>(Rect(0, 100, 200, 44));
    button->setTitle("确定");
    int taps = 0;
    button->addTouchUpInsideAction([&taps](Button&) { ++taps; });
    content->addSubview(button);
    popup->showInView(*window);
    runFor(PopupPresenter::kShowDuration + 0.02);

    // (667 - 144) / 2 = 261.5. The button then spans y 361.5 to 405.5 and the tap at 383 hits it.
    // Placed by its first height, the content would start at 283.5 and the button at 383.5, just
    // below the tap.
    EXPECT_EQ(content->frame(), (Rect { 87.5, 261.5, 200, 144 }));
    test::tapAt({ 187, 383 });
    EXPECT_EQ(taps, 1);
}

TEST_F(PopupPresenterTest, TheTranscriptRecordsThePopupsTextsAndButtons)
{
    test::TempFolder folder;
    const std::string path = folder.file("transcript.jsonl");
    foundation::Transcript& transcript = foundation::Transcript::shared();
    ASSERT_TRUE(transcript.open(path));
    auto popup = makePopup();
    auto title = std::make_shared<Label>();
    title->setText("增加小号");
    content->addSubview(title);
    auto hidden = std::make_shared<Label>();
    hidden->setText("not shown");
    hidden->setHidden(true);
    content->addSubview(hidden);
    for (const char* name : { "取消", "确定" }) {
        auto button = std::make_shared<Button>();
        button->setTitle(name);
        content->addSubview(button);
    }
    popup->showInView(*window);
    // The popup is recorded by the show call itself, as no time passes before this. Closing comes
    // before reading so that the lines are in the file.
    transcript.close();

    std::ifstream file(path);
    std::vector<nlohmann::json> popups;
    // One JSON object stands on each line; entries of other kinds are skipped, so further logging
    // does not upset the count.
    for (std::string line; std::getline(file, line);) {
        nlohmann::json entry = nlohmann::json::parse(line);
        if (entry["kind"] == "popup")
            popups.push_back(entry);
    }
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0]["texts"], nlohmann::json::array({ "增加小号" }));
    // The names come in the order in which the buttons were added.
    EXPECT_EQ(popups[0]["buttons"], nlohmann::json::array({ "取消", "确定" }));
}

} // namespace
} // namespace ui
