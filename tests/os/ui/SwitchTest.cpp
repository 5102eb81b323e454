/*
 * A switch in a small visible window is driven by touches sent through the application, and its
 * look is checked on snapshots. Each value its action reports lands in a list, which lets the
 * tests tell a change by the user from one made in code.
 */
#include "os/ui/Switch.h"

#include "TouchTestSupport.h"

#include "os/ui/Window.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using namespace ui;

class SwitchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_window = std::make_shared<Window>(Rect(0, 0, 200, 100));
        // The switch covers x from 20 to 71 and y from 20 to 51, the range that the touch points
        // and pixels below rely on.
        m_switch->setFrame({ 20, 20, 51, 31 });
        m_window->addSubview(m_switch);
        m_window->setHidden(false);
        m_switch->addValueChangedAction([this](Switch& changed) { values.push_back(changed.isOn()); });
    }

    std::shared_ptr<Window> m_window;
    std::shared_ptr<Switch> m_switch = std::make_shared<Switch>();
    std::vector<bool> values;
};

TEST_F(SwitchTest, ATapFlipsTheValueAndTellsTheActionsButSetOnDoesNot)
{
    test::tapAt({ 40, 35 }, 11);
    test::tapAt({ 40, 35 }, 12);
    // The two taps have left the switch off, so this really changes the value, yet the list gains
    // no third entry.
    m_switch->setOn(true);
    EXPECT_TRUE(m_switch->isOn());
    EXPECT_EQ(values, (std::vector<bool> { true, false }));

    // A finger that slides off before lifting changes nothing.
    Application::shared().sendTouch(13, TouchPhase::Began, { 40, 35 }, 1);
    // The point (150, 80) is outside the switch but still inside the window.
    Application::shared().sendTouch(13, TouchPhase::Ended, { 150, 80 }, 2);
    m_switch->setEnabled(false);
    test::tapAt({ 40, 35 }, 14);
    EXPECT_TRUE(m_switch->isOn());
    EXPECT_EQ(values.size(), 2u);
}

TEST_F(SwitchTest, TheKnobSitsOnTheSideOfTheValueInTheTrackColour)
{
    m_switch->setOnTintColor(Color::rgba(1, 0, 0));
    m_switch->setThumbTintColor(Color::rgba(0, 0, 1));
    m_switch->setOn(true);
    // At scale 1 a pixel equals a point, so window coordinates can be used directly.
    Surface on = m_window->snapshot(1);
    // Knob on the right, the on colour showing at the left end.
    EXPECT_GT(on.pixelAt(58, 35).blue, 0.9);
    EXPECT_GT(on.pixelAt(30, 35).red, 0.9);
    m_switch->setOn(false);
    Surface off = m_window->snapshot(1);
    EXPECT_GT(off.pixelAt(33, 35).blue, 0.9);
    // With the knob gone to the left, neither its blue nor the red of the on state may remain at
    // the right end.
    EXPECT_LT(off.pixelAt(58, 35).blue, 0.9);
    EXPECT_LT(off.pixelAt(58, 35).red, 0.9);
}

} // namespace
