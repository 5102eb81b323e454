/*
 * Checks the alert queue through a fake presenter that stands in for the screen: each text handed
 * to present is recorded, and pressButton plays the user closing the box, which lets the queue
 * present the next one. The queue and its presenter pointer are reached through free functions and
 * outlive a single test, so a test must leave the queue empty and the presenter unset.
 */
#include "engine/base/AlertQueue.h"

#include "engine/base/PlatformUtils.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Records what would be on screen and lets the test press the button.
class FakeAlertPresenter : public ostrel::AlertPresenter {
public:
    void present(const std::string& message, const std::string& buttonTitle, std::function<void()> onButton) override
    {
        // The queue has to wait for the button or a dismissal before it presents again, so an
        // overlap counts as a failure.
        EXPECT_FALSE(onScreen) << "a second box while one is on screen";
        shown.push_back(message);
        lastButtonTitle = buttonTitle;
        m_onButton = std::move(onButton);
        onScreen = true;
    }

    void dismiss() override
    {
        ++dismissCount;
        onScreen = false;
    }

    // Presses the button of the box on screen; returns the handler so that a
    // test can call it again later.
    std::function<void()> pressButton()
    {
        EXPECT_TRUE(onScreen);
        // The box is marked closed and the handler moved out before the call, because the handler
        // may present the next text at once, which checks onScreen and stores a new m_onButton.
        onScreen = false;
        std::function<void()> handler = std::move(m_onButton);
        handler();
        return handler;
    }

    std::vector<std::string> shown;
    std::string lastButtonTitle;
    bool onScreen = false;
    int dismissCount = 0;

private:
    std::function<void()> m_onButton;
};

class AlertQueueTest : public ::testing::Test {
protected:
    void SetUp() override { ostrel::setAlertPresenter(&m_presenter); }
    void TearDown() override
    {
        // Dismissing comes first, while the presenter is still set, so no text stays queued for
        // the next test; the pointer is then cleared before m_presenter is destroyed.
        ostrel::dismissAlerts();
        ostrel::setAlertPresenter(nullptr);
    }

    FakeAlertPresenter m_presenter;
};

TEST_F(AlertQueueTest, ShowsTextsOneAtATimeInOrder)
{
    ostrel::showAlert("first");
    ostrel::showAlert("second");
    ostrel::showAlert("third");
    EXPECT_EQ(m_presenter.shown, (std::vector<std::string>{"first"}));
    EXPECT_EQ(m_presenter.lastButtonTitle, ostrel::uikitLocalizedString("Cancel"));

    m_presenter.pressButton();
    EXPECT_EQ(m_presenter.shown, (std::vector<std::string>{"first", "second"}));
    m_presenter.pressButton();
    // The third press finds no text waiting, so shown stays at three entries and no box opens.
    m_presenter.pressButton();
    EXPECT_EQ(m_presenter.shown, (std::vector<std::string>{"first", "second", "third"}));
    EXPECT_FALSE(m_presenter.onScreen);

    ostrel::showAlert("later");
    EXPECT_EQ(m_presenter.shown.back(), "later") << "an empty queue presents at once";
}

TEST_F(AlertQueueTest, DismissAlertsEmptiesTheQueue)
{
    ostrel::showAlert("first");
    ostrel::showAlert("second");
    ostrel::dismissAlerts();
    EXPECT_EQ(m_presenter.dismissCount, 1);
    EXPECT_FALSE(m_presenter.onScreen);

    ostrel::showAlert("after stop");
    EXPECT_EQ(m_presenter.shown, (std::vector<std::string>{"first", "after stop"}));
    ostrel::dismissAlerts();
    ostrel::dismissAlerts();
    EXPECT_EQ(m_presenter.dismissCount, 2) << "nothing on screen: nothing to dismiss";
}

TEST_F(AlertQueueTest, ButtonOfDismissedBoxChangesNothing)
{
    ostrel::showAlert("old");
    const std::function<void()> oldButton = m_presenter.pressButton();
    ostrel::showAlert("current");
    ostrel::showAlert("next");
    ASSERT_EQ(m_presenter.shown.back(), "current");

    // This handler already ran for "old"; a second call must not bring up "next" while "current"
    // is still on screen.
    oldButton();
    EXPECT_EQ(m_presenter.shown.back(), "current") << "a stale button must not skip a text";
    m_presenter.pressButton();
    EXPECT_EQ(m_presenter.shown.back(), "next");
}

TEST(AlertQueueWithoutPresenterTest, TextsWaitForAPresenter)
{
    ostrel::setAlertPresenter(nullptr);
    ostrel::showAlert("queued 1");
    ostrel::showAlert("queued 2");

    FakeAlertPresenter presenter;
    // Setting a presenter is enough to present the first waiting text; no further showAlert is
    // needed.
    ostrel::setAlertPresenter(&presenter);
    EXPECT_EQ(presenter.shown, (std::vector<std::string>{"queued 1"}));
    presenter.pressButton();
    EXPECT_EQ(presenter.shown, (std::vector<std::string>{"queued 1", "queued 2"}));
    presenter.pressButton();
    EXPECT_FALSE(presenter.onScreen);
    ostrel::setAlertPresenter(nullptr);
}

} // namespace
