/*
 * Checks the order in which view controllers hear about gaining or losing a parent and about
 * coming on or off the screen. The controllers of a test write into one log, so comparing the
 * whole log proves the order between parent and child as well as the absence of extra calls. Tests
 * clear the log between steps to look at one step at a time.
 */
#include "os/ui/ViewController.h"
#include "os/ui/Window.h"

#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ui {
namespace {

// Writes its appearance and parent moves into a shared log.
class ParentMoveLogController : public ViewController {
public:
    // Keeps a reference to the log, not a copy, so the log must outlive the controller.
    ParentMoveLogController(std::string name, std::vector<std::string>& log)
        : m_name(std::move(name))
        , m_log(log)
    {
    }

    void willMoveToParentViewController(ViewController* parent) override
    {
        m_log.push_back(m_name + " willMove " + nameOf(parent));
    }
    void didMoveToParentViewController(ViewController* parent) override
    {
        m_log.push_back(m_name + " didMove " + nameOf(parent));
    }
    const std::string& name() const { return m_name; }

protected:
    void viewWillAppear(bool) override { m_log.push_back(m_name + " willAppear"); }
    void viewDidAppear(bool) override { m_log.push_back(m_name + " didAppear"); }
    void viewWillDisappear(bool) override { m_log.push_back(m_name + " willDisappear"); }
    void viewDidDisappear(bool) override { m_log.push_back(m_name + " didDisappear"); }

private:
    static std::string nameOf(ViewController* parent)
    {
        // The cast gives null both for a null parent and for a controller of another type, so
        // "none" stands for either.
        auto* logged = dynamic_cast<ParentMoveLogController*>(parent);
        return logged ? logged->name() : "none";
    }

    std::string m_name;
    std::vector<std::string>& m_log;
};

class ChildViewControllerTest : public ::testing::Test {
protected:
    std::shared_ptr<ParentMoveLogController> make(const std::string& name)
    {
        return std::make_shared<ParentMoveLogController>(name, log);
    }

    test::ScreenScope screen { { 320, 480 }, 1 };
    std::vector<std::string> log;
};

TEST_F(ChildViewControllerTest, ChildrenFollowTheirParentOnAndOffTheScreen)
{
    auto parent = make("P");
    auto child = make("C");
    parent->addChildViewController(child);
    // Adding sends only willMove; the caller has to send didMove itself. The log below would hold
    // a second didMove if adding sent it too.
    child->didMoveToParentViewController(parent.get());
    EXPECT_EQ(child->parentViewController(), parent.get());
    ASSERT_EQ(parent->childViewControllers().size(), 1u);
    // Not on screen yet: the child only hears of its new parent.
    EXPECT_EQ(log, (std::vector<std::string> { "C willMove P", "C didMove P" }));

    log.clear();
    // The parent is driven by hand, without a window. Each half of the transition reaches the
    // parent first and then its child.
    parent->beginAppearanceTransition(true, false);
    parent->endAppearanceTransition();
    EXPECT_EQ(log, (std::vector<std::string> { "P willAppear", "C willAppear", "P didAppear", "C didAppear" }));

    // One added while the parent shows appears at once.
    log.clear();
    auto late = make("L");
    parent->addChildViewController(late);
    // No didMove is listed for L because the test does not send it this time; the appearance calls
    // do not wait for it.
    EXPECT_EQ(log, (std::vector<std::string> { "L willMove P", "L willAppear", "L didAppear" }));
    EXPECT_TRUE(late->isAppeared());

    // Removal: the container announces it, the child leaves the screen and
    // then hears that it has no parent.
    log.clear();
    // Removal mirrors adding: here the caller sends willMove with null, and
    // removeFromParentViewController sends the didMove itself.
    late->willMoveToParentViewController(nullptr);
    late->removeFromParentViewController();
    EXPECT_EQ(log, (std::vector<std::string> { "L willMove none", "L willDisappear", "L didDisappear", "L didMove none" }));
    EXPECT_EQ(late->parentViewController(), nullptr);
    EXPECT_EQ(parent->childViewControllers().size(), 1u);

    // A second appearance of a shown parent changes nothing.
    log.clear();
    parent->beginAppearanceTransition(true, false);
    parent->endAppearanceTransition();
    EXPECT_TRUE(log.empty());
}

TEST_F(ChildViewControllerTest, AChildMovesBetweenParentsAndNoAncestorBecomesAChild)
{
    auto first = make("A");
    auto second = make("B");
    auto child = make("C");
    first->addChildViewController(child);
    // The second parent takes the child from the first without a separate removal. That brings a
    // didMove to none before the new willMove, but no willMove to none. Neither parent is on
    // screen, so no appearance calls show up.
    second->addChildViewController(child);
    EXPECT_EQ(child->parentViewController(), second.get());
    EXPECT_TRUE(first->childViewControllers().empty());
    EXPECT_EQ(log, (std::vector<std::string> { "C willMove A", "C didMove none", "C willMove B" }));

    log.clear();
    // B is already the parent of C, so adding it under C would close a loop. This, adding C to
    // itself and adding null are each ignored before any callback is sent.
    child->addChildViewController(second);
    child->addChildViewController(child);
    child->addChildViewController(nullptr);
    EXPECT_TRUE(child->childViewControllers().empty());
    EXPECT_TRUE(log.empty());
}

TEST_F(ChildViewControllerTest, AChildOfTheRootOfAShownWindowAppearsWhenAdded)
{
    auto window = std::make_shared<Window>();
    auto root = make("R");
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    auto child = make("C");
    root->addChildViewController(child);
    // The log was not cleared after the window was shown, so this also requires that R itself
    // logged nothing. The child still appears at once, although the test never starts an
    // appearance transition on R.
    EXPECT_EQ(log, (std::vector<std::string> { "C willMove R", "C willAppear", "C didAppear" }));
    window->setHidden(true);
}

} // namespace
} // namespace ui
