/*
 * Drives the on-screen console button through simulated touches and automation taps, and reads the
 * outcome from the button's frame and from the console view's parent and hidden flag. Tests call
 * start first, since root stays null until it has run.
 */
#include "engine/player/PlayerTestFixture.h"

#include "os/ui/Automation.h"
#include "os/ui/Button.h"
#include "os/ui/Window.h"

#include <gtest/gtest.h>

namespace ostrel::testing {
namespace {

// A started player with the console on, its root view in a shown window.
class ConsoleButtonTest : public PlayerTest {
protected:
    // The option and the console view are in place before the root view is created, and layout
    // comes last, so the button's frame can be read as soon as this returns.
    void start(bool consoleOption)
    {
        if (consoleOption)
            setOption("jsConsole", "true");
        OstrelNativePlayer_ios& player = makePlayer();
        player.setJSConsoleView(consoleView);
        root = player.createNativeView(false);
        window->addSubview(root);
        window->makeKeyAndVisible();
        player.start();
        layOut(player);
    }
    void touch(ui::TouchPhase phase, ui::Point point) { ui::Application::shared().sendTouch(77, phase, point, 1); }

    std::shared_ptr<ui::View> consoleView = std::make_shared<ui::View>();
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>();
    std::shared_ptr<OstrelRTRootView> root;
};

TEST_F(ConsoleButtonTest, ButtonSitsInTheCornerAndATapTogglesTheConsole)
{
    start(true);
    const std::shared_ptr<ui::Button>& button = root->consoleButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->title(), "JSConsole");
    EXPECT_EQ(button->cornerRadius(), 15);
    EXPECT_EQ(button->borderWidth(), 1);
    const ui::Rect frame = button->frame();
    // The right edge is expected at 787 and the bottom edge at 360.
    EXPECT_DOUBLE_EQ(frame.maxX(), 812 - 25);
    EXPECT_DOUBLE_EQ(frame.maxY(), 375 - 15);
    // The title's size plus (60, 15).
    EXPECT_GT(frame.width(), 60);
    EXPECT_GT(frame.height(), 15);
    EXPECT_EQ(consoleView->superview(), root.get());
    EXPECT_EQ(consoleView->frame(), root->bounds());
    EXPECT_TRUE(consoleView->isHidden());

    ASSERT_TRUE(ui::Automation::tap({ ui::ViewQuery::By::Text, "JSConsole" }));
    EXPECT_FALSE(consoleView->isHidden());
    ASSERT_TRUE(ui::Automation::tap(*button));
    EXPECT_TRUE(consoleView->isHidden());
}

TEST_F(ConsoleButtonTest, DragMovesTheButtonAndTogglesNothing)
{
    start(true);
    const std::shared_ptr<ui::Button>& button = root->consoleButton();
    ASSERT_NE(button, nullptr);
    // Kept as a copy, because the drag below moves the button.
    const ui::Point center = button->center();
    touch(ui::TouchPhase::Began, center);
    touch(ui::TouchPhase::Moved, { center.x - 30, center.y });
    // Offsets count from the starting centre, so the button must end 100 left and 50 up, not 130
    // left as it would if the two moves were added.
    touch(ui::TouchPhase::Moved, { center.x - 100, center.y - 50 });
    touch(ui::TouchPhase::Ended, { center.x - 100, center.y - 50 });
    EXPECT_EQ(button->center(), (ui::Point { center.x - 100, center.y - 50 }));
    EXPECT_TRUE(consoleView->isHidden());
    EXPECT_FALSE(button->isHighlighted());
}

TEST_F(ConsoleButtonTest, NoButtonWithoutTheOption)
{
    start(false);
    EXPECT_EQ(root->consoleButton(), nullptr);
    // The console view was handed to the player here too, but without the option it stays out of
    // the view tree.
    EXPECT_EQ(consoleView->superview(), nullptr);
}

} // namespace
} // namespace ostrel::testing
