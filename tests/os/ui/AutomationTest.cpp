/*
 * Checks that views can be looked up, tapped and dumped as a tree through static calls that take
 * no window, so each test depends on the fixture having shown its own window first. Lookups pass
 * over hidden views while the dump keeps them, and taps are judged by a counter that the button's
 * action raises.
 */
#include "os/ui/Automation.h"

#include "os/ui/Button.h"
#include "os/ui/Label.h"
#include "os/ui/Window.h"

#include "UiTestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>

namespace ui {
namespace {

class AutomationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The panel's origin (50, 40) adds to its children's, so the button at (10, 10) lies at
        // (60, 50) on screen, which is the frame the dump test expects.
        window->setFrame(Rect(0, 0, 400, 300));
        panel->setAccessibilityIdentifier("panel");
        window->addSubview(panel);
        button->setTitle("确定");
        button->addTouchUpInsideAction([this](Button&) { ++taps; });
        // The order of these additions fixes the indexes read from the dump: button 0, label 1,
        // hidden label 2.
        panel->addSubview(button);
        label->setText("Hello");
        panel->addSubview(label);
        hiddenLabel->setText("Secret");
        hiddenLabel->setHidden(true);
        panel->addSubview(hiddenLabel);
        window->makeKeyAndVisible();
    }

    std::shared_ptr<Window> window = std::make_shared<Window>();
    std::shared_ptr<View> panel = std::make_shared<View>(Rect(50, 40, 300, 200));
    std::shared_ptr<Button> button = std::make_shared<Button>(Rect(10, 10, 100, 40));
    std::shared_ptr<Label> label = std::make_shared<Label>(Rect(10, 60, 100, 20));
    std::shared_ptr<Label> hiddenLabel = std::make_shared<Label>(Rect(10, 90, 100, 20));
    int taps = 0;
};

TEST_F(AutomationTest, FindsShownViewsByTitleIdentifierAndClass)
{
    EXPECT_EQ(Automation::find({ViewQuery::By::Text, "确定"}), button);
    EXPECT_EQ(Automation::find({ViewQuery::By::Identifier, "panel"}), panel);
    EXPECT_EQ(Automation::find({ViewQuery::By::Class, "Label"}), label) << "the hidden label is not found";
    EXPECT_EQ(Automation::find({ViewQuery::By::Text, "Secret"}), nullptr);
    EXPECT_FALSE(Automation::isTextShown("Secret"));
    // Part of a text is enough here: "ell" is found inside "Hello".
    EXPECT_TRUE(Automation::isTextShown("ell"));

    // A view under a hidden one is hidden too, and so is a hidden window.
    panel->setHidden(true);
    EXPECT_EQ(Automation::find({ViewQuery::By::Text, "Hello"}), nullptr);
    panel->setHidden(false);
    window->setHidden(true);
    // The panel itself is shown again by now, so the null result comes from the window alone.
    EXPECT_EQ(Automation::find({ViewQuery::By::Identifier, "panel"}), nullptr);
}

TEST_F(AutomationTest, TapOnAFoundButtonFiresItOnce)
{
    ASSERT_TRUE(Automation::tap({ViewQuery::By::Text, "确定"}));
    EXPECT_EQ(taps, 1);
    EXPECT_FALSE(Automation::tap({ViewQuery::By::Text, "Missing"}));
    // A view over the button takes the tap, as it would from a finger.
    auto cover = std::make_shared<View>(Rect(0, 0, 300, 200));
    panel->addSubview(cover);
    // The cover was added last and fills the panel, so it lies above the button. The result is
    // true although the button's action does not run, so true does not mean that the button fired.
    EXPECT_TRUE(Automation::tap(*button));
    EXPECT_EQ(taps, 1);
}

TEST_F(AutomationTest, DumpGivesTheTreeWithScreenFramesAndTexts)
{
    const nlohmann::json windows = Automation::dumpWindows();
    nlohmann::json ours;
    // Looks through the top-level nodes for the one whose first subview is the panel, instead of
    // relying on its position; ours stays null when none matches.
    for (const nlohmann::json& node : windows) {
        if (node.contains("subviews") && node["subviews"][0].value("id", "") == "panel")
            ours = node;
    }
    ASSERT_FALSE(ours.is_null()) << windows.dump(2);
    EXPECT_EQ(ours["class"], "Window");
    EXPECT_EQ(ours["level"], 0);
    const nlohmann::json& panelNode = ours["subviews"][0];
    EXPECT_EQ(panelNode["frame"], nlohmann::json({50, 40, 300, 200}));
    const nlohmann::json& buttonNode = panelNode["subviews"][0];
    EXPECT_EQ(buttonNode["class"], "Button");
    EXPECT_EQ(buttonNode["text"], "确定");
    EXPECT_EQ(buttonNode["frame"], nlohmann::json({60, 50, 100, 40}));
    EXPECT_EQ(panelNode["subviews"][2]["hidden"], true);
    EXPECT_EQ(panelNode["subviews"][2]["alpha"], 1.0);
}

} // namespace
} // namespace ui
