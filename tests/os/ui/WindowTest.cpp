/*
 * Checks how windows enter, order themselves in and leave the application's window list, which of
 * them is key, and which view a touch lands on. The application is one shared object, so windows
 * left over from one test would show up in the next; the tests own their windows through local
 * pointers, which release them at the end.
 */
#include "os/ui/Application.h"
#include "os/ui/Window.h"

#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace ui {
namespace {

// Gives bare pointers, so a list held by a test keeps no window alive.
std::vector<Window*> windowList()
{
    std::vector<Window*> list;
    for (const std::shared_ptr<Window>& window : Application::shared().windows())
        list.push_back(window.get());
    return list;
}

// The window comes back hidden, so it isn't listed until the test shows it.
std::shared_ptr<Window> makeWindow(double level)
{
    auto window = std::make_shared<Window>(Rect{0, 0, 10, 10});
    window->setWindowLevel(level);
    return window;
}

TEST(Window, StartsHiddenAndJoinsTheListWhenShown)
{
    auto window = makeWindow(kWindowLevelNormal);
    EXPECT_TRUE(window->isHidden());
    EXPECT_TRUE(windowList().empty());
    window->setHidden(false);
    EXPECT_EQ(windowList(), (std::vector<Window*>{window.get()}));
    // Hiding keeps it listed; only its owner's release removes it.
    window->setHidden(true);
    EXPECT_EQ(windowList().size(), 1u);
    // Drops the last owner while the window is still listed, so the application's list must not
    // own its windows.
    window.reset();
    EXPECT_TRUE(windowList().empty());
}

TEST(Window, ListIsOrderedByLevelThenByShowing)
{
    auto normal1 = makeWindow(kWindowLevelNormal);
    auto alert = makeWindow(kWindowLevelAlert);
    auto normal2 = makeWindow(kWindowLevelNormal);
    auto statusBar = makeWindow(kWindowLevelStatusBar);
    // This order differs from both the order of creation and the order of levels. The list must
    // sort by level, lowest first, and keep normal1 before normal2 because it was shown first.
    for (auto* window : {alert.get(), normal1.get(), statusBar.get(), normal2.get()})
        window->setHidden(false);
    EXPECT_EQ(windowList(), (std::vector<Window*>{normal1.get(), normal2.get(), statusBar.get(), alert.get()}));

    // Showing again brings a window to the front of its level.
    normal1->setHidden(false);
    EXPECT_EQ(windowList(), (std::vector<Window*>{normal2.get(), normal1.get(), statusBar.get(), alert.get()}));

    // A new level takes effect in the list at once.
    normal2->setWindowLevel(kWindowLevelAlert + 1);
    EXPECT_EQ(windowList(), (std::vector<Window*>{normal1.get(), statusBar.get(), alert.get(), normal2.get()}));
    // The front of the vector is the lowest window, so the list runs from back to front.
    EXPECT_EQ(Application::shared().windows().front().get(), normal1.get());
}

TEST(Window, OneKeyWindowAtATime)
{
    auto first = makeWindow(kWindowLevelNormal);
    auto second = makeWindow(kWindowLevelAlert);
    first->makeKeyAndVisible();
    EXPECT_FALSE(first->isHidden());
    EXPECT_TRUE(first->isKeyWindow());
    second->makeKeyAndVisible();
    EXPECT_TRUE(second->isKeyWindow());
    EXPECT_FALSE(first->isKeyWindow());
    EXPECT_EQ(Application::shared().keyWindow(), second);
    second.reset();
    // The first window is still visible here, yet it doesn't become key again when the second one
    // goes.
    EXPECT_EQ(Application::shared().keyWindow(), nullptr) << "the key window is held weakly";
}

TEST(Window, HitTestingStartsAtTheWindow)
{
    auto window = std::make_shared<Window>(Rect{0, 0, 100, 100});
    auto child = std::make_shared<View>(Rect{10, 10, 20, 20});
    window->addSubview(child);
    EXPECT_EQ(window->hitTest({15, 15}, nullptr), nullptr) << "a hidden window takes no touches";
    window->setHidden(false);
    // The child covers 10 to 30 on both axes, so (15, 15) lands on it, while (50, 50) misses it
    // and falls to the window itself.
    EXPECT_EQ(window->hitTest({15, 15}, nullptr), child.get());
    EXPECT_EQ(window->hitTest({50, 50}, nullptr), window.get());
}

} // namespace
} // namespace ui
