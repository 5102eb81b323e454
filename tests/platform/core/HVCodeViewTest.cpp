/*
 * Checks the code entry view with its boxes, and the countdown button, on a manual clock. Text is
 * inserted through the application as a keyboard would do it, reaches the view while that is first
 * responder, and shows up as box texts, an active box and calls on a recording delegate. The
 * button tests start a countdown and follow its title and state. Later timer beats need the clock
 * advanced first and a run loop pass after it.
 */
#include "platform/core/HVBoxInputItem.h"
#include "platform/core/HVCodeButton.h"
#include "platform/core/HVCodeView.h"

#include "platform/core/HVColor.h"

#include "os/foundation/Clock.h"
#include "os/foundation/RunLoop.h"
#include "os/ui/Application.h"
#include "os/ui/Keyboard.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace {

using namespace std::chrono_literals;

// Keeps every reported text in order instead of a flag, so tests can tell how often the view
// reported as well as what.
struct RecordingDelegate : HVCodeViewDelegate {
    void codeView(HVCodeView&, const std::string& fullText) override { fullTexts.push_back(fullText); }
    void codeViewShouldReturn(HVCodeView&) override { ++returns; }
    std::vector<std::string> fullTexts;
    int returns = 0;
};

class HVCodeViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        foundation::setClock(&m_clock);
        m_view = std::make_shared<HVCodeView>(6, HVCodeView::itemClass<HVBoxInputItem>());
        m_view->setFrame(ui::Rect(0, 0, 300, 50));
        m_view->setDelegate(m_delegate);
    }
    void TearDown() override
    {
        // Resigning stops the active box's cursor timer; the view then goes while the manual clock
        // is still installed, and the clock is cleared last.
        m_view->resignFirstResponder();
        m_view.reset();
        foundation::setClock(nullptr);
    }

    std::vector<std::string> texts() const
    {
        std::vector<std::string> out;
        for (const auto& item : m_view->items())
            out.push_back(item->text());
        return out;
    }
    // Gives -1 when no box is active, and on each call also checks that no two boxes are active
    // together.
    int activeIndex() const
    {
        int active = -1;
        for (size_t i = 0; i < m_view->items().size(); ++i) {
            if (m_view->items()[i]->activated()) {
                EXPECT_EQ(active, -1) << "one active box at most";
                active = static_cast<int>(i);
            }
        }
        return active;
    }

    foundation::ManualClock m_clock;
    std::shared_ptr<HVCodeView> m_view;
    std::shared_ptr<RecordingDelegate> m_delegate = std::make_shared<RecordingDelegate>();
};

TEST_F(HVCodeViewTest, TypingDigitByDigitFillsTheBoxesAndTellsTheDelegateOnce)
{
    m_view->layoutIfNeeded();
    EXPECT_EQ(activeIndex(), -1) << "no box is active before the view is first responder";
    ASSERT_TRUE(m_view->becomeFirstResponder());
    EXPECT_TRUE(ui::Keyboard::shared().isVisible());
    EXPECT_EQ(activeIndex(), 0);

    ui::Application& app = ui::Application::shared();
    for (const char* digit : { "1", "2", "3", "4", "5" })
        ASSERT_TRUE(app.insertText(digit));
    EXPECT_TRUE(m_delegate->fullTexts.empty());
    // Indexes start at 0, so after five digits the active box is the empty sixth one.
    EXPECT_EQ(activeIndex(), 5);
    ASSERT_TRUE(app.insertText("6"));
    EXPECT_EQ(m_delegate->fullTexts, std::vector<std::string> { "123456" });
    EXPECT_EQ(activeIndex(), 5) << "the last box stays active when all are full";

    // With all boxes full a further digit is dropped, and it must not make the delegate hear of
    // the same code twice.
    app.insertText("7");
    EXPECT_EQ(m_view->text(), "123456");
    EXPECT_EQ(m_delegate->fullTexts.size(), 1u);

    app.deleteBackward();
    EXPECT_EQ(texts(), (std::vector<std::string> { "1", "2", "3", "4", "5", "" }));
    EXPECT_EQ(activeIndex(), 5);
    // Refilling the emptied box completes the code anew, so the delegate is told a second time.
    app.insertText("9");
    EXPECT_EQ(m_delegate->fullTexts, (std::vector<std::string> { "123456", "123459" }));
}

TEST_F(HVCodeViewTest, APastedCodeGoesIntoOneBoxAndBlanksAndReturnAddNothing)
{
    ASSERT_TRUE(m_view->becomeFirstResponder());
    ui::Application& app = ui::Application::shared();
    app.insertText("   ");
    // Return goes to the delegate as its own event and never becomes part of the text.
    app.insertText("\n");
    EXPECT_EQ(m_delegate->returns, 1);
    EXPECT_EQ(m_view->text(), "");
    app.insertText("12 34 56");
    EXPECT_EQ(texts(), (std::vector<std::string> { "123456", "", "", "", "", "" }));
    // Completion depends on filled boxes, not on the number of digits: six digits in one box leave
    // five boxes empty, so nothing is reported.
    EXPECT_TRUE(m_delegate->fullTexts.empty());
    EXPECT_EQ(activeIndex(), 1);

    // Three deletions are enough for six characters, so a box is not emptied one character at a
    // time.
    for (int i = 0; i < 3; ++i)
        app.deleteBackward();
    EXPECT_EQ(m_view->text(), "");
}

TEST_F(HVCodeViewTest, TheActiveBoxBlinksItsCursorInTheThemeColour)
{
    m_view->layoutIfNeeded();
    ASSERT_TRUE(m_view->becomeFirstResponder());
    // The cast holds because the fixture builds the view with HVBoxInputItem as its item class.
    auto& box = static_cast<HVBoxInputItem&>(*m_view->items()[0]);
    EXPECT_EQ(box.backgroundColor(), hv_colorWithColor(hv_themeColor(), 0.1));
    EXPECT_FALSE(box.twinkle_line().isHidden()) << "the timer fires at once";
    // Half a second is one blink: the cursor shown on activation is hidden at the next beat.
    m_clock.advance(500ms);
    foundation::RunLoop::main().runOnce(0ms);
    EXPECT_TRUE(box.twinkle_line().isHidden());
    auto& next = static_cast<HVBoxInputItem&>(*m_view->items()[1]);
    EXPECT_EQ(next.backgroundColor(), hv_mediumDarkBgColor());
    EXPECT_FALSE(next.timer());

    m_view->resignFirstResponder();
    EXPECT_FALSE(box.timer());
    EXPECT_TRUE(box.twinkle_line().isHidden());
}

class HVCodeButtonTest : public ::testing::Test {
protected:
    void SetUp() override { foundation::setClock(&m_clock); }
    void TearDown() override { foundation::setClock(nullptr); }

    // Runs the loop after every single second, so each beat arrives on time. A single long jump of
    // the clock is a different case, tested separately.
    void advanceSeconds(int seconds)
    {
        for (int i = 0; i < seconds; ++i) {
            m_clock.advance(1s);
            foundation::RunLoop::main().runOnce(0ms);
        }
    }

    foundation::ManualClock m_clock;
};

TEST_F(HVCodeButtonTest, TheCountdownShowsTheSecondsLeftAndEndsUsable)
{
    auto button = std::make_shared<HVCodeButton>(ui::Rect(0, 0, 100, 40));
    button->setTitle("获取验证码");
    button->setTimeOut(60);
    button->startCountdown();
    EXPECT_TRUE(button->isSelected());
    EXPECT_FALSE(button->isUserInteractionEnabled());
    // The first second is taken off at the start, so a time-out of 60 shows 59 straight away.
    EXPECT_EQ(button->title(ui::ControlState::Selected), "59秒");
    advanceSeconds(58);
    // 59 less 58 leaves 1, padded to two digits.
    EXPECT_EQ(button->title(ui::ControlState::Selected), "01秒");
    advanceSeconds(1);
    EXPECT_EQ(button->title(ui::ControlState::Selected), "00秒");
    // Zero is shown for a full second before the button becomes usable, so the countdown lasts 58
    // + 1 + 1 = 60 seconds in all.
    EXPECT_TRUE(button->isSelected());
    advanceSeconds(1);
    EXPECT_FALSE(button->isSelected());
    EXPECT_TRUE(button->isUserInteractionEnabled());
    EXPECT_EQ(button->title(ui::ControlState::Normal), "获取验证码");

    // A main loop held up for 30 s misses the beats meanwhile; the seconds
    // shown are still the ones left.
    button->startCountdown();
    m_clock.advance(30s);
    foundation::RunLoop::main().runOnce(0ms);
    // The title comes from the clock, not from counted beats: 60 less the first second less 30 is
    // 29, although only one loop pass took place.
    EXPECT_EQ(button->title(ui::ControlState::Selected), "29秒");
    advanceSeconds(29);
    EXPECT_EQ(button->title(ui::ControlState::Selected), "00秒");
    advanceSeconds(1);
    EXPECT_FALSE(button->isSelected());
}

TEST_F(HVCodeButtonTest, OddLengthsAndAButtonGoneMidway)
{
    auto ninety = std::make_shared<HVCodeButton>();
    ninety->setTimeOut(90);
    ninety->startCountdown();
    // 90 less the first second is 89, and 89 modulo 60 is 29.
    EXPECT_EQ(ninety->title(ui::ControlState::Selected), "29秒") << "the title shows the seconds modulo 60";

    auto none = std::make_shared<HVCodeButton>();
    // Without a time-out there is nothing to count, so the button must not get stuck in its
    // selected, untouchable state.
    none->startCountdown();
    EXPECT_FALSE(none->isSelected());

    // The countdown holds the button weakly: a closed page ends nothing early
    // and breaks nothing.
    std::weak_ptr<HVCodeButton> gone = ninety;
    ninety.reset();
    EXPECT_TRUE(gone.expired());
    // Runs past the 90 seconds, so any beat still scheduled would fire with the button already
    // gone.
    advanceSeconds(91);
}

} // namespace
