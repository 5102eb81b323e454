#include "platform/core/HVAlertButton.h"
#include "platform/core/HVAlertHelper.h"
#include "platform/core/HVAlertView.h"
#include "platform/core/HVFont.h"

#include "os/foundation/Clock.h"
#include "os/foundation/RunLoop.h"
#include "os/ui/Application.h"
#include "os/ui/Screen.h"
#include "os/ui/Window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A 414 × 736 screen at scale 3 on the manual clock, with a window to show
// the alerts in.
class HVAlertTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::Screen& screen = ui::Screen::mainScreen();
        m_size = screen.bounds().size;
        m_scale = screen.scale();
        screen.setBounds({ 414, 736 });
        screen.setScale(3);
        foundation::setClock(&m_clock);
        m_window = std::make_shared<ui::Window>();
        m_window->makeKeyAndVisible();
    }
    void TearDown() override
    {
        m_window->setHidden(true);
        runFor(1s);
        foundation::setClock(nullptr);
        ui::Screen::mainScreen().setBounds(m_size);
        ui::Screen::mainScreen().setScale(m_scale);
    }

    void runFor(std::chrono::nanoseconds total)
    {
        for (auto done = 0ns; done < total; done += 10ms) {
            m_clock.advance(10ms);
            foundation::RunLoop::main().runOnce(0ms);
        }
        foundation::RunLoop::main().runOnce(0ms);
    }
    void show(ui::PopupPresenter& alert)
    {
        alert.showInView(*m_window);
        runFor(500ms);
    }
    static void tap(ui::Point screenPoint)
    {
        ui::Application::shared().sendTouch(1, ui::TouchPhase::Began, screenPoint, 1);
        ui::Application::shared().sendTouch(1, ui::TouchPhase::Ended, screenPoint, 2);
    }
    static void tapView(const ui::View& view)
    {
        const ui::Rect bounds = view.bounds();
        tap(view.convertPoint(bounds.center(), nullptr));
    }
    static std::vector<HVAlertButton*> buttonsOf(const ui::View& card)
    {
        std::vector<HVAlertButton*> buttons;
        for (const auto& child : card.subviews()) {
            if (auto* button = dynamic_cast<HVAlertButton*>(child.get()))
                buttons.push_back(button);
        }
        return buttons;
    }

    foundation::ManualClock m_clock;
    std::shared_ptr<ui::Window> m_window;
    ui::Size m_size;
    double m_scale = 1;
};

TEST_F(HVAlertTest, AConfirmAlertHasOneFullWidthButtonThatDoesNothingWithoutAHandler)
{
    auto alert = HVAlertHelper::alertWithTitle("提示", "确定要切换账号吗？", "确定", nullptr);
    auto& card = static_cast<HVAlertView&>(*alert->view());
    // The presenter took the card's size before the button extended it.
    EXPECT_EQ(alert->size().height, card.contentSize().height + card.paddingBottom());
    EXPECT_EQ(dp(280), 310);
    EXPECT_EQ(card.frame().width(), 310);

    const std::vector<HVAlertButton*> buttons = buttonsOf(card);
    ASSERT_EQ(buttons.size(), 1u);
    const HVAlertButton& confirm = *buttons[0];
    EXPECT_EQ(confirm.frame(), ui::Rect(0, card.contentSize().height, 310, dp(49)));
    EXPECT_EQ(card.frame().height(), confirm.frame().maxY());
    EXPECT_GT(confirm.frame().minY(), card.messageLabel()->frame().maxY());
    EXPECT_EQ(confirm.titleColor(), HVAlertHelper::confirmColor());
    EXPECT_FALSE(confirm.horizontalLine().hidden);
    EXPECT_TRUE(confirm.verticalLine().hidden);
    EXPECT_EQ(card.titleLabel()->textColor(), ui::Color::whiteColor());

    show(*alert);
    tapView(confirm);
    runFor(500ms);
    EXPECT_TRUE(alert->isPresenting()) << "a confirm button without handler closes nothing";
    EXPECT_EQ(card.window(), m_window.get());

    // The backdrop closes it, without a handler.
    tap({ 5, 5 });
    runFor(500ms);
    EXPECT_FALSE(alert->isPresenting());
    EXPECT_EQ(card.window(), nullptr);
}

TEST_F(HVAlertTest, CancelAndConfirmSitSideBySideAndRunTheirHandlersOrClose)
{
    struct Row {
        const char* name;
        bool cancelHandler;
        bool tapCancel;
        int cancelCalls;
        int confirmCalls;
        bool closes;
    };
    for (const Row& row : { Row { "cancel without handler closes", false, true, 0, 0, true },
             Row { "cancel handler runs instead", true, true, 1, 0, false },
             Row { "confirm handler gets the presenter", false, false, 0, 1, true } }) {
        SCOPED_TRACE(row.name);
        int cancelCalls = 0;
        int confirmCalls = 0;
        HVAlertHelper::Handler cancelHandler;
        if (row.cancelHandler)
            cancelHandler = [&cancelCalls](ui::PopupPresenter&) { ++cancelCalls; };
        auto alert = HVAlertHelper::alertWithTitle("删除账号", "删除后无法恢复", std::string("取消"), "删除",
            cancelHandler, [&confirmCalls](ui::PopupPresenter& presenter) {
                ++confirmCalls;
                presenter.dismiss();
            });
        auto& card = static_cast<HVAlertView&>(*alert->view());
        const std::vector<std::shared_ptr<HVAlertButton>> pair = card.adjoinActions();
        ASSERT_EQ(pair.size(), 2u);
        const HVAlertButton& cancel = *pair[0];
        const HVAlertButton& confirm = *pair[1];
        EXPECT_EQ(cancel.title(), "取消");
        EXPECT_EQ(cancel.titleColor(), HVAlertHelper::cancelColor());
        EXPECT_EQ(confirm.titleColor(), HVAlertHelper::confirmColor());
        EXPECT_EQ(cancel.frame(), ui::Rect(0, card.contentSize().height, 155, dp(49)));
        EXPECT_EQ(confirm.frame(), ui::Rect(155, card.contentSize().height, 155, dp(49)));
        EXPECT_TRUE(cancel.verticalLine().hidden);
        EXPECT_FALSE(confirm.verticalLine().hidden);
        EXPECT_EQ(card.frame().height(), cancel.frame().maxY());

        show(*alert);
        tapView(row.tapCancel ? cancel : confirm);
        runFor(500ms);
        EXPECT_EQ(cancelCalls, row.cancelCalls);
        EXPECT_EQ(confirmCalls, row.confirmCalls);
        EXPECT_EQ(alert->isPresenting(), !row.closes);
        alert->dismiss();
        runFor(500ms);
    }
}

TEST_F(HVAlertTest, AMissingCancelTitleGivesTheConfirmButtonOnly)
{
    auto alert = HVAlertHelper::alertWithTitle("提示", "内容", std::nullopt, "好的", nullptr, nullptr);
    auto& card = static_cast<HVAlertView&>(*alert->view());
    EXPECT_TRUE(card.adjoinActions().empty());
    ASSERT_EQ(buttonsOf(card).size(), 1u);
    EXPECT_EQ(buttonsOf(card)[0]->frame().width(), 310);
}

TEST_F(HVAlertTest, StackedButtonsGoBelowEachOtherAndAPairReplacesThem)
{
    HVAlertView card("标题", "消息", 300);
    const double content = card.contentSize().height;
    auto first = HVAlertButton::buttonWithTitle("一", nullptr);
    auto second = HVAlertButton::buttonWithTitle("二", nullptr);
    second->setEdgeInsets({ 5, 10, 7, 10 });
    card.addAction(first);
    card.addAction(second);
    EXPECT_EQ(first->frame(), ui::Rect(0, content, 300, dp(49)));
    EXPECT_EQ(second->frame(), ui::Rect(10, first->frame().maxY() + 5, 280, dp(49)));
    EXPECT_EQ(card.frame().height(), second->frame().maxY() + 7);
    // Adding the last button again leaves it where it is.
    card.addAction(second);
    EXPECT_EQ(second->frame().minY(), first->frame().maxY() + 5);

    auto left = HVAlertButton::buttonWithTitle("左", nullptr);
    auto right = HVAlertButton::buttonWithTitle("右", nullptr);
    card.adjoinWithLeftAction(left, right);
    EXPECT_EQ(first->superview(), nullptr);
    EXPECT_EQ(second->superview(), nullptr);
    EXPECT_EQ(buttonsOf(card).size(), 2u);
    EXPECT_EQ(card.frame().height(), content + dp(49));

    // A stacked button afterwards takes the pair away and starts under the
    // content again.
    card.addAction(first);
    EXPECT_EQ(left->superview(), nullptr);
    EXPECT_EQ(right->superview(), nullptr);
    EXPECT_TRUE(card.adjoinActions().empty());
    EXPECT_EQ(first->frame().minY(), content);
}

TEST_F(HVAlertTest, TheCardSizesToItsContent)
{
    HVAlertView empty("", "", 0);
    EXPECT_EQ(empty.frame().size, ui::Size(0, 0));
    EXPECT_EQ(empty.contentSize().width, dp(200));

    HVAlertView oneLine("标题", "一行", dp(280));
    HVAlertView threeLines("标题", "一行\n二行\n三行", dp(280));
    EXPECT_EQ(threeLines.frame().width(), dp(280));
    const double growth = threeLines.messageLabel()->frame().height() - oneLine.messageLabel()->frame().height();
    EXPECT_GT(growth, 0);
    EXPECT_DOUBLE_EQ(threeLines.frame().height() - oneLine.frame().height(), growth);

    // With an input: the field sits a spacing below the content, which ends a
    // spacing below it; the card adds the bottom padding.
    HVAlertView input("昵称", "", "请输入昵称", 300);
    ASSERT_NE(input.inputTextField(), nullptr);
    const ui::Rect field = input.inputTextField()->frame();
    EXPECT_EQ(field.width(), 300 - 4 * input.paddingLeft());
    EXPECT_EQ(field.height(), dp(40));
    EXPECT_EQ(field.minY(), input.titleLabel()->frame().maxY() + input.spacing());
    EXPECT_EQ(input.frame().height(), field.maxY() + input.spacing() + input.paddingBottom());
    EXPECT_EQ(input.contentBackgroundView().frame().height(), input.frame().height() - input.paddingBottom());
}

TEST_F(HVAlertTest, HairlinesAreOneDevicePixelUnlessAWidthIsSet)
{
    HVAlertButton button("好", nullptr);
    button.setFrame({ 0, 0, 100, 49 });
    EXPECT_DOUBLE_EQ(button.horizontalLine().width, 1.0 / 3);
    EXPECT_EQ(button.horizontalLine().points, (std::vector<ui::Point> { { 0, 1.0 / 6 }, { 100, 1.0 / 6 } }));
    button.setLineWidth(2);
    EXPECT_EQ(button.verticalLine().points, (std::vector<ui::Point> { { 1, 0 }, { 1, 49 } }));
    button.setLineColor(ui::Color::redColor());
    EXPECT_EQ(button.horizontalLine().color, ui::Color::redColor());
    EXPECT_EQ(button.verticalLine().color, ui::Color::redColor());
}

} // namespace
