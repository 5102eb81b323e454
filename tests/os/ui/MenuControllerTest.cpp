/*
 * Drives the shared menu controller through real taps and checks where the menu sits, when it
 * hides and in what order its events arrive. Hide notifications and item actions append to one
 * list, events, so a single comparison covers both their number and their order. The menu is shown
 * in a window of its own, so the tests look up its buttons there and convert their frames to
 * screen coordinates before tapping. The last test covers the responder chain of a text view
 * instead.
 */
#include "os/foundation/NotificationCenter.h"
#include "os/ui/Button.h"
#include "os/ui/MenuController.h"
#include "os/ui/TextView.h"
#include "os/ui/Window.h"

#include "TouchTestSupport.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ui {
namespace {

// The first button under the view with the title.
std::shared_ptr<Button> buttonTitled(const View& root, const std::string& title)
{
    // Depth-first in subview order: a view is tested, then its whole subtree, before its next
    // sibling. The root itself is not tested, and views that are not buttons fail the cast and are
    // only descended into.
    for (const auto& view : root.subviews()) {
        auto button = std::dynamic_pointer_cast<Button>(view);
        if (button && button->title() == title)
            return button;
        if (auto inside = buttonTitled(*view, title))
            return inside;
    }
    return nullptr;
}

class MenuControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window->addSubview(target);
        window->makeKeyAndVisible();
        foundation::NotificationCenter& center = foundation::NotificationCenter::defaultCenter();
        m_tokens.push_back(center.addObserver(MenuController::kWillHideMenuNotification,
            [this](const foundation::Notification&) { events.push_back("willHide"); }));
        m_tokens.push_back(center.addObserver(MenuController::kDidHideMenuNotification,
            [this](const foundation::Notification&) { events.push_back("didHide"); }));
    }
    // The menu controller, notification center and application are shared by the tests in this
    // process. The menu is hidden first, while its target and events still exist, and the
    // observers must go because their callbacks capture this fixture.
    void TearDown() override
    {
        MenuController::shared().setMenuVisible(false, false);
        for (const auto& token : m_tokens)
            foundation::NotificationCenter::defaultCenter().removeObserver(token);
        window->setHidden(true);
        Application::shared().cancelAllTouches();
    }

    // The rectangle is in the target's coordinates. The target starts at y 200, so 10 there is 210
    // on the screen, and the rectangle covers x 20 to 120. Three items go in, while the first test
    // expects menuItems() to hold two.
    void showMenu()
    {
        MenuController& menu = MenuController::shared();
        menu.setMenuItems({ { "Copy", [this] { events.push_back("copy"); } },
            { "Delete", [this] { events.push_back("delete"); } }, { "", [this] { events.push_back("untitled"); } } });
        menu.setTargetRect({ 20, 10, 100, 40 }, target);
        menu.setMenuVisible(true, true);
    }

    // Gives null both when there is no menu window and when no button matches, so callers check
    // the result before using it.
    std::shared_ptr<Button> itemButton(const std::string& title)
    {
        std::shared_ptr<Window> menuWindow = MenuController::shared().menuWindow();
        if (!menuWindow)
            return nullptr;
        return buttonTitled(*menuWindow, title);
    }

    // Declared first so that the 320 by 480 screen is in place before the window is built and
    // outlives it.
    test::ScreenScope screen { { 320, 480 }, 1 };
    std::shared_ptr<Window> window = std::make_shared<Window>();
    std::shared_ptr<View> target = std::make_shared<View>(Rect(0, 200, 320, 60));
    std::vector<std::string> events;

private:
    std::vector<foundation::ObserverToken> m_tokens;
};

TEST_F(MenuControllerTest, ChoosingAnItemHidesTheMenuThenRunsItsAction)
{
    showMenu();
    ASSERT_TRUE(MenuController::shared().isMenuVisible());
    EXPECT_EQ(MenuController::shared().menuItems().size(), 2u);
    auto copy = itemButton("Copy");
    auto remove = itemButton("Delete");
    ASSERT_TRUE(copy && remove);
    // The bar sits just above the target rectangle (screen y 210), centred
    // on it, and the window never took the key role.
    const Rect copyOnScreen = copy->convertRect(copy->bounds(), nullptr);
    EXPECT_LE(copyOnScreen.maxY(), 210);
    EXPECT_GT(copyOnScreen.minY(), 150);
    EXPECT_TRUE(window->isKeyWindow());

    // Measured while the menu is still up, since the tap hides it.
    const Rect deleteOnScreen = remove->convertRect(remove->bounds(), nullptr);
    test::tapAt(deleteOnScreen.center());
    EXPECT_EQ(events, (std::vector<std::string> { "willHide", "didHide", "delete" }));
    EXPECT_FALSE(MenuController::shared().isMenuVisible());
}

TEST_F(MenuControllerTest, ATouchElsewhereOnlyHidesAndAMenuWithoutTargetDoesNotShow)
{
    showMenu();
    // Well below the target, which ends at y 260, and so clear of the menu above it.
    test::tapAt({ 300, 460 });
    EXPECT_EQ(events, (std::vector<std::string> { "willHide", "didHide" }));
    EXPECT_FALSE(MenuController::shared().isMenuVisible());

    // A target near the top puts the menu below it.
    events.clear();
    MenuController::shared().setTargetRect({ 0, 0, 50, 20 }, window);
    MenuController::shared().setMenuVisible(true, false);
    auto copy = itemButton("Copy");
    ASSERT_TRUE(copy);
    EXPECT_GE(copy->convertRect(copy->bounds(), nullptr).minY(), 20);
    // Hidden before the list is cleared, so a notification from this menu cannot be counted in the
    // next part.
    MenuController::shared().setMenuVisible(false, false);

    // The target went away: nothing shows and nothing is posted.
    events.clear();
    auto gone = std::make_shared<View>(Rect(0, 0, 10, 10));
    window->addSubview(gone);
    MenuController::shared().setTargetRect({ 0, 0, 10, 10 }, gone);
    // The window's reference goes here and the local one on the next line, so the view dies unless
    // the controller itself owns it.
    gone->removeFromSuperview();
    gone.reset();
    MenuController::shared().setMenuVisible(true, false);
    EXPECT_FALSE(MenuController::shared().isMenuVisible());
    MenuController::shared().setMenuVisible(false, false);
    EXPECT_TRUE(events.empty());
}

TEST_F(MenuControllerTest, ATextViewPassesTheChainToItsOverrideWhileItLives)
{
    auto text = std::make_shared<TextView>(Rect(0, 0, 100, 40));
    target->addSubview(text);
    EXPECT_EQ(text->nextResponder(), target.get());
    auto cell = std::make_shared<View>();
    text->setOverrideNextResponder(cell);
    EXPECT_EQ(text->nextResponder(), cell.get());
    // This was the test's only owner of the cell. Falling back to the superview shows that the
    // override does not keep its responder alive.
    cell.reset();
    EXPECT_EQ(text->nextResponder(), target.get());
    text->setOverrideNextResponder(nullptr);
    EXPECT_EQ(text->overrideNextResponder(), nullptr);
}

} // namespace
} // namespace ui
