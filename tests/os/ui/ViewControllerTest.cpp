/*
 * Checks how view controllers are presented and dismissed: the order of their callbacks, the
 * window a presentation gets, who holds the key role and where touches go. The controllers append
 * their callbacks to one log owned by the fixture, and completion blocks often write there too, so
 * comparing one vector proves both what ran and in which order. The fixture puts a game window and
 * a status-bar window on screen before each test, and a presentation has to rise above both.
 * Several tests clear the log after their setup, so that the comparison covers just the step in
 * question.
 */
#include "os/ui/ViewController.h"
#include "os/ui/Window.h"

#include "TouchTestSupport.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ui {
namespace {

// Writes its callbacks into a shared log, with whether the controller was
// being presented or dismissed at the time.
class LoggingController : public ViewController {
public:
    LoggingController(std::string name, std::vector<std::string>& log)
        : m_name(std::move(name))
        , m_log(log)
    {
    }

protected:
    void viewDidLoad() override { m_log.push_back(m_name + " didLoad"); }
    void viewWillAppear(bool) override { m_log.push_back(m_name + " willAppear" + flags()); }
    void viewDidAppear(bool) override { m_log.push_back(m_name + " didAppear" + flags()); }
    void viewWillDisappear(bool) override { m_log.push_back(m_name + " willDisappear" + flags()); }
    void viewDidDisappear(bool) override { m_log.push_back(m_name + " didDisappear" + flags()); }

private:
    // Reads both flags at the moment of the callback, so the log proves the state was set before
    // the controller was called. During a presentation this gives "B willAppear presenting"; with
    // neither flag set nothing is added.
    std::string flags() const
    {
        return std::string(isBeingPresented() ? " presenting" : "") + (isBeingDismissed() ? " dismissing" : "");
    }

    std::string m_name;
    // Not owned, so the log must outlive the controller. The tests keep their controllers in local
    // variables, which go before the fixture that holds the log.
    std::vector<std::string>& m_log;
};

// A shown game window at the normal level, key, covered by a touch recorder,
// and a status-bar-level window shown above it.
class ViewControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        game->addSubview(gameView);
        game->makeKeyAndVisible();
        statusBar->setWindowLevel(kWindowLevelStatusBar);
        // Shown without being made key, so the key role stays with the game window, where later
        // tests expect it to return.
        statusBar->setHidden(false);
    }
    // The shared application outlives each test, so a touch still in progress would otherwise
    // carry over into the next one.
    void TearDown() override { Application::shared().cancelAllTouches(); }

    std::shared_ptr<LoggingController> make(const std::string& name)
    {
        return std::make_shared<LoggingController>(name, log);
    }
    // Compares addresses and never dereferences its argument, so a test can ask about a window
    // that may already be destroyed. A window that is registered but hidden counts as not listed.
    bool listed(const Window* window) const
    {
        for (const auto& w : Application::shared().windows()) {
            if (w.get() == window && !w->isHidden())
                return true;
        }
        return false;
    }

    // Members are built in the order of declaration, and the screen must come first: a Window made
    // without a frame takes the screen's size, here 320 x 480.
    test::ScreenScope screen {{320, 480}, 1};
    std::shared_ptr<Window> game = std::make_shared<Window>();
    std::shared_ptr<test::TouchRecorder> gameView = std::make_shared<test::TouchRecorder>(Rect(0, 0, 320, 480));
    std::shared_ptr<Window> statusBar = std::make_shared<Window>(Rect(0, 0, 320, 20));
    std::vector<std::string> log;
};

TEST_F(ViewControllerTest, PresentShowsTheViewOverTheScreenInAKeyWindowAboveTheOthers)
{
    auto presenter = make("A");
    auto presented = make("B");
    bool completed = false;

    // Animation is asked for, yet everything is checked straight after the call, so the callbacks
    // and the completion must have run before it returns.
    ASSERT_TRUE(presenter->presentViewController(presented, true, [&] {
        log.push_back("completion");
        completed = true;
    }));

    EXPECT_TRUE(completed);
    EXPECT_EQ(log, (std::vector<std::string> {"B didLoad", "B willAppear presenting", "B didAppear presenting", "completion"}));
    // The log shows the flag set in both appearance callbacks; by now it must be clear again.
    EXPECT_FALSE(presented->isBeingPresented());
    EXPECT_EQ(presenter->presentedViewController(), presented);
    EXPECT_EQ(presented->presentingViewController(), presenter);
    Window* window = presented->view()->window();
    ASSERT_NE(window, nullptr);
    // The fixture's status-bar window is the highest on screen, and the new window must land one
    // level over it.
    EXPECT_EQ(window->windowLevel(), kWindowLevelStatusBar + 1);
    EXPECT_TRUE(window->isKeyWindow());
    EXPECT_FALSE(window->isHidden());
    EXPECT_EQ(window->frame(), Screen::mainScreen().bounds());
    EXPECT_EQ(presented->view()->frame(), window->bounds());
    EXPECT_EQ(Application::shared().windows().back().get(), window);

    // The controller's view follows the window's size.
    window->setFrame({0, 0, 480, 320});
    window->layoutIfNeeded();
    EXPECT_EQ(presented->view()->frame(), (Rect {0, 0, 480, 320}));
}

TEST_F(ViewControllerTest, PresentingIsRefusedWhileOneIsShownOrTheControllerIsShownAlready)
{
    auto a = make("A");
    auto b = make("B");
    auto c = make("C");
    ASSERT_TRUE(a->presentViewController(b, false));
    log.clear();

    // In turn: a already presents b; b is already presented by a; b is asked to present itself;
    // and there is no controller at all. A refusal must come before any callback, hence the empty
    // log.
    EXPECT_FALSE(a->presentViewController(c, false));
    EXPECT_FALSE(c->presentViewController(b, false));
    EXPECT_FALSE(b->presentViewController(a->presentedViewController(), false));
    EXPECT_FALSE(a->presentViewController(nullptr, false));
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(a->presentedViewController(), b);
}

TEST_F(ViewControllerTest, DismissRunsTheDisappearanceCallbacksAndGivesTheKeyRoleBack)
{
    struct Row {
        const char* name;
        bool fromPresenter;
    };
    for (const Row& row : {Row {"from the presented controller", false}, Row {"from the presenter", true}}) {
        SCOPED_TRACE(row.name);
        log.clear();
        auto presenter = make("A");
        auto presented = make("B");
        ASSERT_TRUE(presenter->presentViewController(presented, true));
        // Held weakly so that expired() below proves the dismissal let go of the window; a shared
        // pointer here would keep it alive.
        std::weak_ptr<Window> window = std::static_pointer_cast<Window>(presented->view()->window()->shared_from_this());
        log.clear();

        (row.fromPresenter ? presenter : presented)->dismissViewController(true, [&] { log.push_back("completion"); });

        EXPECT_EQ(log, (std::vector<std::string> {"B willDisappear dismissing", "B didDisappear dismissing", "completion"}));
        EXPECT_FALSE(presented->isBeingDismissed());
        EXPECT_EQ(presenter->presentedViewController(), nullptr);
        EXPECT_EQ(presented->presentingViewController(), nullptr);
        EXPECT_EQ(presented->view()->superview(), nullptr);
        EXPECT_TRUE(window.expired());
        EXPECT_TRUE(game->isKeyWindow());
        // The presenter can present again.
        EXPECT_TRUE(presenter->presentViewController(presented, false));
        // Leaves no presentation on screen for the next row, which builds its own pair and expects
        // the key role to go back to the game.
        presenter->dismissViewController(false);
    }
}

TEST_F(ViewControllerTest, DismissingAPresenterDismissesTheChainAboveItTopmostFirst)
{
    auto a = make("A");
    auto b = make("B");
    auto c = make("C");
    ASSERT_TRUE(a->presentViewController(b, false));
    ASSERT_TRUE(b->presentViewController(c, false));
    EXPECT_GT(c->view()->window()->windowLevel(), b->view()->window()->windowLevel());
    log.clear();

    // Called at the bottom of the chain a, b, c. The controller a has no presenter, so it stays as
    // it is and logs nothing, while c finishes both of its callbacks before b starts.
    a->dismissViewController(false);

    EXPECT_EQ(log, (std::vector<std::string> {"C willDisappear dismissing", "C didDisappear dismissing",
                       "B willDisappear dismissing", "B didDisappear dismissing"}));
    EXPECT_EQ(a->presentedViewController(), nullptr);
    EXPECT_EQ(b->presentedViewController(), nullptr);
    EXPECT_TRUE(game->isKeyWindow());
}

TEST_F(ViewControllerTest, DismissWithNothingPresentedStillCompletes)
{
    auto a = make("A");
    bool completed = false;
    // Code that waits for the completion must be able to go on even when there is nothing to
    // dismiss, so the block runs without any disappearance callback.
    a->dismissViewController(false, [&] { completed = true; });
    EXPECT_TRUE(completed);
    EXPECT_TRUE(log.empty());
}

TEST_F(ViewControllerTest, PresentedWindowTakesTheTouchesThatWouldReachTheGame)
{
    auto presenter = make("A");
    auto presented = make("B");
    auto inside = std::make_shared<test::TouchRecorder>(Rect(0, 0, 320, 480));
    // Asking for the view loads it before the presentation, so the recorder is already in place
    // when the window appears.
    presented->view()->addSubview(inside);
    ASSERT_TRUE(presenter->presentViewController(presented, false));

    test::tapAt({100, 200});
    EXPECT_EQ(inside->entries.size(), 2u);
    EXPECT_TRUE(gameView->entries.empty());

    presenter->dismissViewController(false);
    test::tapAt({100, 200});
    // Still the two entries of the first tap. The second tap went to the game view, which now has
    // two of its own.
    EXPECT_EQ(inside->entries.size(), 2u);
    EXPECT_EQ(gameView->entries.size(), 2u);
}

TEST_F(ViewControllerTest, DestroyingThePresenterTakesItsPresentationOffTheScreen)
{
    auto presenter = make("A");
    auto presented = make("B");
    ASSERT_TRUE(presenter->presentViewController(presented, false));
    const Window* window = presented->view()->window();
    ASSERT_TRUE(listed(window));

    // Someone else still holds the presented controller.
    presenter.reset();
    // The link back to the presenter does not keep it alive and reads as null once it is gone. The
    // presentation itself stays up until the presented controller is told to dismiss.
    EXPECT_EQ(presented->presentingViewController(), nullptr);
    EXPECT_TRUE(listed(window));
    presented->dismissViewController(false);
    EXPECT_FALSE(listed(window));
    EXPECT_EQ(presented->view()->window(), nullptr);

    // And when nobody does, the presentation goes with the presenter.
    auto second = make("C");
    std::weak_ptr<LoggingController> weakSecond = second;
    auto presenter2 = make("D");
    ASSERT_TRUE(presenter2->presentViewController(second, false));
    const Window* secondWindow = second->view()->window();
    // From here the presentation alone keeps the controller alive, so destroying the presenter
    // must release it, take its window away and hand the key role back.
    second.reset();
    presenter2.reset();
    EXPECT_TRUE(weakSecond.expired());
    EXPECT_FALSE(listed(secondWindow));
    EXPECT_TRUE(game->isKeyWindow());
}

TEST_F(ViewControllerTest, ViewIsLoadedOnceOnFirstAccess)
{
    auto a = make("A");
    // Must come before the first view() call, and must not load the view by asking.
    EXPECT_FALSE(a->isViewLoaded());
    const View* first = a->view().get();
    EXPECT_EQ(a->view().get(), first);
    EXPECT_EQ(a->view()->frame(), Screen::mainScreen().bounds());
    // Three calls to view() gave one didLoad, and no appearance callbacks, since nothing was
    // presented.
    EXPECT_EQ(log, (std::vector<std::string> {"A didLoad"}));
}

} // namespace
} // namespace ui
