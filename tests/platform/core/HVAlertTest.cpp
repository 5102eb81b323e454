/*
 * Checks alert cards, both those made by HVAlertHelper and HVAlertViews built directly: where
 * buttons and hairlines go, how the card grows, and what closes it. The fixture puts a fixed
 * screen, a manual clock and a window in place. Tests that show an alert call runFor after each
 * touch, because showing and dismissing need both clock time and run loop passes. The layout tests
 * show nothing and just compare frames, with design sizes scaled from a 375-wide screen and
 * rounded up.
 */
#include "platform/core/HVAlertHelper.h"
#include "platform/core/HVAlertView.h"
#include "platform/core/HVColor.h"

#include "PlatformCoreTestSupport.h"

#include "os/foundation/Clock.h"
#include "os/foundation/RunLoop.h"
#include "os/ui/Application.h"
#include "os/ui/Window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace {

using namespace std::chrono_literals;

// A 414 × 896 screen (dp(280) = 310, dp(49) = 55) with a window on the manual
// clock.
class HVAlertTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        foundation::setClock(&m_clock);
        m_window->makeKeyAndVisible();
    }
    // The global clock points at a member of this fixture, so it has to be cleared before the
    // fixture is destroyed.
    void TearDown() override
    {
        // Gives animations still under way a last second while the manual clock is in place and
        // the window is visible.
        runFor(1s);
        m_window->setHidden(true);
        foundation::setClock(nullptr);
    }

    // Advances in 10 ms steps with one run loop pass each, so that work due along the way runs in
    // order instead of all at the end. One second makes 100 passes; a span such as 25 ms is
    // rounded up to 30 ms.
    void runFor(std::chrono::nanoseconds total)
    {
        for (auto done = 0ns; done < total; done += 10ms) {
            m_clock.advance(10ms);
            foundation::RunLoop::main().runOnce(0ms);
        }
    }
    // Goes through the application, so the position decides which view is touched, unlike
    // sendTouchUpInside, which addresses a button directly.
    static void tapAt(ui::Point point)
    {
        ui::Application::shared().sendTouch(1, ui::TouchPhase::Began, point, 1);
        ui::Application::shared().sendTouch(1, ui::TouchPhase::Ended, point, 2);
    }
    // The cast is unchecked: pass only presenters whose view is an HVAlertView, as the ones from
    // HVAlertHelper are here.
    static HVAlertView& card(const ui::PopupPresenter& presenter) { return static_cast<HVAlertView&>(*presenter.view()); }
    static HVAlertButton* button(const ui::PopupPresenter& presenter, const char* identifier)
    {
        // Searches direct subviews only and gives null when none matches, which is why callers
        // assert the result before using it.
        for (const auto& view : presenter.view()->subviews()) {
            if (view->accessibilityIdentifier() == identifier)
                return static_cast<HVAlertButton*>(view.get());
        }
        return nullptr;
    }

    // Declared first, so the screen is set before the window is constructed and restored only
    // after the window is gone.
    platformtest::ScreenScope m_screen { { 414, 896 }, 2 };
    foundation::ManualClock m_clock;
    std::shared_ptr<ui::Window> m_window = std::make_shared<ui::Window>();
};

TEST_F(HVAlertTest, AConfirmAlertHasOneFullWidthButtonThatDoesNothingWithoutAHandler)
{
    auto alert = HVAlertHelper::alertWithTitle("提示", "确定要切换账号吗？", "确定", nullptr);
    HVAlertView& view = card(*alert);
    HVAlertButton* confirm = button(*alert, HVAlertHelper::kConfirmIdentifier);
    ASSERT_TRUE(confirm);
    EXPECT_EQ(view.frame().size.width, 310);
    EXPECT_EQ(view.titleLabel()->textColor(), ui::Color::whiteColor());
    const double contentHeight = view.contentSize().height;
    EXPECT_EQ(confirm->frame(), ui::Rect(0, contentHeight, 310, 55));
    EXPECT_EQ(view.frame().size.height, contentHeight + 55);
    EXPECT_EQ(confirm->titleColor(), ui::Color::rgba(1, 59 / 255.0, 48 / 255.0));
    // A lone button has no neighbour to be divided from, so only the line between it and the
    // content shows.
    EXPECT_TRUE(confirm->lineLayer(HVAlertButton::kVerticalLineName)->hidden);
    EXPECT_FALSE(confirm->lineLayer(HVAlertButton::kHorizontalLineName)->hidden);

    alert->showInView(*m_window);
    runFor(1s);
    confirm->sendTouchUpInside();
    runFor(1s);
    EXPECT_TRUE(alert->isPresenting()) << "confirm without a handler does nothing";
    // A centred card of 310 on a 414-wide screen would start at x = 52, so this point misses it.
    tapAt({ 5, 5 });
    runFor(1s);
    EXPECT_FALSE(alert->isPresenting()) << "a tap on the backdrop closes it";
}

TEST_F(HVAlertTest, CancelAndConfirmSitSideBySideWithAHairlineBetween)
{
    int confirmed = 0;
    // Confirm does not close the alert by itself; the handler gets the presenter and has to
    // dismiss it.
    auto alert = HVAlertHelper::alertWithTitle("提示", "删除这个账号？", std::string("取消"), "删除", nullptr,
        [&](ui::PopupPresenter& presenter) {
            ++confirmed;
            presenter.dismiss();
        });
    HVAlertButton* cancel = button(*alert, HVAlertHelper::kCancelIdentifier);
    HVAlertButton* confirm = button(*alert, HVAlertHelper::kConfirmIdentifier);
    ASSERT_TRUE(cancel && confirm);
    const double top = card(*alert).contentSize().height;
    // The card width of 310 is split into two halves of 155, both starting where the content ends.
    EXPECT_EQ(cancel->frame(), ui::Rect(0, top, 155, 55));
    EXPECT_EQ(confirm->frame(), ui::Rect(155, top, 155, 55));
    EXPECT_EQ(cancel->titleColor(), ui::Color::rgba(0, 122 / 255.0, 1));
    // The right-hand button draws the divider, so the left one keeps its own vertical line hidden.
    EXPECT_TRUE(cancel->lineLayer(HVAlertButton::kVerticalLineName)->hidden);
    const ui::LineLayer* hairline = confirm->lineLayer(HVAlertButton::kVerticalLineName);
    EXPECT_FALSE(hairline->hidden);
    EXPECT_EQ(hairline->width, 0.5) << "one screen pixel at scale 2";

    alert->showInView(*m_window);
    runFor(1s);
    confirm->sendTouchUpInside();
    runFor(1s);
    EXPECT_EQ(confirmed, 1);
    EXPECT_FALSE(alert->isPresenting());

    // The same presenter is shown a second time, so a dismissal must leave it fit for reuse.
    alert->showInView(*m_window);
    runFor(1s);
    cancel->sendTouchUpInside();
    runFor(1s);
    EXPECT_FALSE(alert->isPresenting()) << "cancel without a handler closes the alert";
}

TEST_F(HVAlertTest, TheCardGrowsWithItsMessageAndKeepsItsWidth)
{
    HVAlertView oneLine("标题", "一行", 0);
    HVAlertView threeLines("标题", "一行\n二行\n三行", 0);
    // Integer arithmetic: 200 * 414 / 375 gives 220, and the added 1 makes 221, which is 220.8
    // rounded up.
    EXPECT_EQ(oneLine.frame().size.width, 200 * 414 / 375 + 1) << "dp(200) when no width is given";
    EXPECT_EQ(threeLines.frame().size.width, oneLine.frame().size.width);
    // The message label must account for the whole difference in height; the tolerance only
    // absorbs floating-point error.
    EXPECT_NEAR(threeLines.frame().size.height - oneLine.frame().size.height,
        threeLines.messageLabel()->frame().size.height - oneLine.messageLabel()->frame().size.height, 1e-9);
    EXPECT_GT(threeLines.frame().size.height, oneLine.frame().size.height);

    HVAlertView empty("", "", 280);
    // With neither title nor message the card collapses to zero size, even though a width of 280
    // was asked for.
    EXPECT_EQ(empty.frame().size, ui::Size());

    HVAlertView input("起个名字", "", "请输入昵称", 280);
    ASSERT_TRUE(input.inputTextField());
    EXPECT_EQ(input.inputTextField()->frame().size.width, 280 - 4 * input.paddingLeft());
}

TEST_F(HVAlertTest, StackedButtonsGoOneUnderTheOtherUntilAPairReplacesThem)
{
    auto view = std::make_shared<HVAlertView>("标题", "内容", 280);
    auto first = HVAlertButton::buttonWithTitle("一", nullptr);
    auto second = HVAlertButton::buttonWithTitle("二", nullptr);
    // Top, left, bottom, right. The 5 becomes the gap under the first button, the two tens cut the
    // width from 280 to 260, and the 8 is left below as the card's bottom margin.
    second->setEdgeInsets({ 5, 10, 8, 10 });
    view->addAction(first);
    view->addAction(second);
    EXPECT_EQ(second->frame().origin.y, first->frame().maxY() + 5);
    EXPECT_EQ(second->frame().size.width, 260);
    EXPECT_EQ(view->frame().size.height, second->frame().maxY() + 8);
    view->addAction(second);
    EXPECT_EQ(second->frame().origin.y, first->frame().maxY() + 5) << "adding it again keeps its place";

    auto left = HVAlertButton::buttonWithTitle("左", nullptr);
    auto right = HVAlertButton::buttonWithTitle("右", nullptr);
    // Stacked buttons and a side-by-side pair exclude each other: setting the pair removes the
    // stack from the card, and a later addAction removes the pair.
    view->adjoinWithLeftAction(left, right);
    EXPECT_EQ(first->superview(), nullptr);
    EXPECT_EQ(second->superview(), nullptr);
    EXPECT_EQ(view->adjoinActions().size(), 2u);
    EXPECT_EQ(view->frame().size.height, left->frame().maxY());

    view->addAction(first);
    EXPECT_EQ(left->superview(), nullptr) << "a stacked button ends the pair";
    EXPECT_TRUE(view->adjoinActions().empty());
}

TEST_F(HVAlertTest, HairlinesAreOneScreenPixelUnlessAWidthIsSet)
{
    // Replaces the fixture's scale of 2 until the test ends, so a pixel is a third of a point
    // here.
    platformtest::ScreenScope threeX({ 414, 896 }, 3);
    auto alertButton = HVAlertButton::buttonWithTitle("好", nullptr);
    alertButton->setFrame(ui::Rect(0, 0, 100, 49));
    EXPECT_DOUBLE_EQ(alertButton->lineLayer(HVAlertButton::kHorizontalLineName)->width, 1.0 / 3);
    alertButton->setLineWidth(2);
    alertButton->setLineColor(hv_themeColor());
    const ui::LineLayer* line = alertButton->lineLayer(HVAlertButton::kHorizontalLineName);
    EXPECT_EQ(line->width, 2);
    EXPECT_EQ(line->color, hv_themeColor());
    // The line is centred at y = 1, half its width of 2, so the whole stroke stays inside the
    // button, and it runs to the button's full width of 100.
    EXPECT_EQ(line->points.back(), (ui::Point { 100, 1 }));
}

} // namespace
