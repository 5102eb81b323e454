/*
 * Builds alert dialogs from a title, a message and two button captions, and compares the frames,
 * results and transform of their parts with fixed numbers. The two layout tests read a dialog that
 * has only been created; the other two show it, which attaches it to the key window, and then tap
 * it or move the clock. The fixture puts a manual clock and a fixed screen size in place of the
 * process-wide ones, so positions are exact and the animation moves as a test advances time.
 */
#include "channel/dialogs/TarvoSDKAlterDialog.h"

#include "os/foundation/Clock.h"
#include "os/ui/Automation.h"
#include "os/ui/Button.h"
#include "os/ui/Label.h"
#include "os/ui/Screen.h"
#include "os/ui/ScrollView.h"
#include "os/ui/Window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Dialogs shown in the key window of a 375 × 667 screen, on the manual clock.
class AlterDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        foundation::setClock(&clock);
        m_screenSize = ui::Screen::mainScreen().bounds().size;
        ui::Screen::mainScreen().setBounds(ui::Size(375, 667));
        window->makeKeyAndVisible();
    }
    // The last second is run off while the manual clock is still installed, so an unfinished
    // animation can end. The clock is cleared last because it is a member and is destroyed with
    // the fixture; a pointer left behind would dangle.
    void TearDown() override
    {
        ui::Automation::advance(clock, 1s);
        window->setHidden(true);
        ui::Screen::mainScreen().setBounds(m_screenSize);
        foundation::setClock(nullptr);
    }

    foundation::ManualClock clock;
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(ui::Rect(0, 0, 375, 667));

private:
    // The main screen outlives the test, so its size is put back for whatever runs next.
    ui::Size m_screenSize;
};

TEST_F(AlterDialogTest, TheMessageScrollViewIsAsTallAsTheTextUpTo240Points)
{
    std::string longText;
    // Forty lines pass the 240-point cap as soon as a line is more than 6 points high.
    for (int i = 0; i < 40; ++i)
        longText += "第" + std::to_string(i) + "行\n";
    auto shortDialog = TarvoSDKAlterDialog::initTarvoSDKAlterDialog("标题", "一行", "确定", "取消");
    const ui::ScrollView& shortScroll = *shortDialog->scrollViewInDialogViewTarvoSDK;
    EXPECT_EQ(shortScroll.frame().size.height, shortDialog->msgTarvoSDKLbl->frame().size.height);
    EXPECT_GT(shortScroll.frame().size.height, 0);
    EXPECT_EQ(shortScroll.maximumContentOffset().y, 0);

    auto longDialog = TarvoSDKAlterDialog::initTarvoSDKAlterDialog("标题", longText, "确定", "取消");
    const ui::ScrollView& longScroll = *longDialog->scrollViewInDialogViewTarvoSDK;
    EXPECT_EQ(longScroll.frame().size.height, 240);
    EXPECT_GT(longScroll.contentSize().height, 240);
    EXPECT_EQ(longScroll.contentSize().width, 310) << "scrolls vertically only";
    EXPECT_GT(longScroll.maximumContentOffset().y, 0);
    EXPECT_EQ(longScroll.maximumContentOffset().x, 0);
    // The rule and the buttons follow the scroll view.
    EXPECT_EQ(longDialog->lineTarvoSDKView->frame().origin.y, longScroll.frame().maxY() + 10);
    // Below the scroll view come a 10-point gap, the 1-point rule and the 40-point buttons, 51
    // points in all.
    EXPECT_EQ(longDialog->alertDialogViewTarvoSDK->frame().size.height, longScroll.frame().maxY() + 10 + 1 + 40);
}

TEST_F(AlterDialogTest, PartsThatAreLeftOutMoveTheRestUp)
{
    auto noTitle = TarvoSDKAlterDialog::initTarvoSDKAlterDialog(std::nullopt, "消息", "确定", std::nullopt);
    EXPECT_FALSE(noTitle->titleLbInDialogViewTarvoSDK);
    EXPECT_EQ(noTitle->scrollViewInDialogViewTarvoSDK->frame().origin.y, 10);

    auto nothing = TarvoSDKAlterDialog::initTarvoSDKAlterDialog(std::nullopt, std::nullopt, std::nullopt, "取消");
    EXPECT_EQ(nothing->lineTarvoSDKView->frame().origin.y, 10);
    // With the text gone the rule sits at 10 and is 1 point high, so the button starts at 11. A
    // lone button takes the full 320 points and therefore rounds both bottom corners.
    EXPECT_EQ(nothing->cancleBtnTarvoSDK->frame(), ui::Rect(0, 11, 320, 40));
    EXPECT_EQ(nothing->cancleBtnTarvoSDK->maskedCorners(), unsigned(ui::kRectCornerBottomLeft | ui::kRectCornerBottomRight));

    auto titled = TarvoSDKAlterDialog::initTarvoSDKAlterDialog("提示", "消息", "确定", "取消");
    const ui::Rect title = titled->titleLbInDialogViewTarvoSDK->frame();
    EXPECT_EQ(title.origin.y, 10);
    EXPECT_DOUBLE_EQ(title.origin.x, (320 - title.size.width) / 2);
    EXPECT_EQ(titled->scrollViewInDialogViewTarvoSDK->frame().origin.y, title.maxY() + 10);
    // Two buttons share the width with the rule between them: 159 + 1 + 160 = 320.
    EXPECT_EQ(titled->cancleBtnTarvoSDK->frame().size.width, 159);
    EXPECT_EQ(titled->verLineTarvoSDKView->frame().origin.x, 159);
    EXPECT_EQ(titled->sureBtnTarvoSDK->frame().origin.x, 160);
    const ui::Point centre = titled->alertDialogViewTarvoSDK->center();
    EXPECT_EQ(centre, ui::Point(375 / 2.0, 667 / 2.0));
}

TEST_F(AlterDialogTest, EachButtonReportsItsResultAndRemovesTheDialog)
{
    struct Row {
        const char* tap;
        bool withBlock;
        std::vector<int> results;
    };
    for (const Row& row : { Row { "取消", true, { 1 } }, Row { "退出", true, { 2 } }, Row { "退出", false, {} } }) {
        SCOPED_TRACE(std::string(row.tap) + (row.withBlock ? " with block" : " without block"));
        std::vector<int> results;
        auto dialog = TarvoSDKAlterDialog::initTarvoSDKAlterDialog("警告", "确定退出吗", "退出", "取消");
        if (row.withBlock)
            dialog->setResultIndexTarvoSDK([&results](int result) { results.push_back(result); });
        dialog->showTarvoSDKAlertView(1);
        // 300 ms is past the quarter-second opening, so the buttons are at rest before they are
        // tapped.
        ui::Automation::advance(clock, 300ms);
        ASSERT_EQ(dialog->superview(), window.get());
        // The veil takes taps without closing anything.
        ui::Automation::swipe(ui::Point(5, 5), ui::Point(5, 5), 1);
        // (5, 5) lies outside the panel, whose left edge is at (375 - 320) / 2 = 27.5.
        ASSERT_EQ(dialog->superview(), window.get());
        ASSERT_TRUE(ui::Automation::tap(ui::ViewQuery { ui::ViewQuery::By::Text, row.tap }));
        // Whole lists are compared, so a block called twice fails as well; without a block the tap
        // must still close the dialog.
        EXPECT_EQ(results, row.results);
        EXPECT_EQ(dialog->superview(), nullptr);
    }
    EXPECT_EQ(window->overrideUserInterfaceStyle(), ui::UserInterfaceStyle::Light);
}

TEST_F(AlterDialogTest, ThePanelSpringsFromNineTenthsToFullSizeInAQuarterSecond)
{
    auto dialog = TarvoSDKAlterDialog::initTarvoSDKAlterDialog("提示", "消息", "确定", std::nullopt);
    dialog->showTarvoSDKAlertView(0);
    EXPECT_EQ(dialog->msgTarvoSDKLbl->textAlignment(), ui::TextAlignment::Left);
    const ui::View& panel = *dialog->alertDialogViewTarvoSDK;
    EXPECT_LT(panel.transform().a, 1);
    ui::Automation::advance(clock, 100ms);
    EXPECT_GT(panel.transform().a, 0.9);
    ui::Automation::advance(clock, 160ms);
    // 260 ms in total; the end state must be the exact identity, not a scale close to 1.
    EXPECT_EQ(panel.transform(), ui::AffineTransform::identity());
}

} // namespace
