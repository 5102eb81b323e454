/*
 * Presents alerts and action sheets from a root controller in a visible window, taps their buttons
 * by the text on them and checks what follows. The handlers write into the fixture's log, which
 * shows which action ran, how often and whether the alert had gone by then. Other tests measure
 * the button frames on a screen of 375 x 667 points or read back the transcript, which has to be
 * opened before the alert is presented and closed before its file is read.
 */
#include "os/ui/AlertController.h"

#include "os/foundation/Transcript.h"
#include "os/ui/Automation.h"
#include "os/ui/Button.h"
#include "os/ui/Window.h"

#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace ui {
namespace {

// Members are destroyed in reverse order, so the screen declared first outlives the window and the
// controller that were made under it.
class AlertControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window->setRootViewController(root);
        window->makeKeyAndVisible();
    }
    void TearDown() override
    {
        // Whatever a test left presented is dismissed while the window is still visible; only then
        // is the window hidden.
        root->dismissViewController(false);
        window->setHidden(true);
    }

    std::shared_ptr<AlertController> alertWithTwoActions()
    {
        auto alert = AlertController::alertControllerWithTitle("Update", "A new version is out");
        alert->addAction({ "Later", AlertActionStyle::Cancel, [this](const AlertAction& action) {
                              // The handler asks the root at the moment it runs, so the log entry
                              // itself proves the order: "Later gone" means that the alert was
                              // dismissed first.
                              log.push_back(action.title + (root->presentedViewController() ? " shown" : " gone"));
                          } });
        alert->addAction({ "Delete", AlertActionStyle::Destructive, [this](const AlertAction& action) {
                              log.push_back(action.title);
                          } });
        return alert;
    }

    test::ScreenScope screen { Size(375, 667), 2 };
    std::shared_ptr<Window> window = std::make_shared<Window>();
    std::shared_ptr<ViewController> root = std::make_shared<ViewController>();
    std::vector<std::string> log;
};

TEST_F(AlertControllerTest, ATappedActionRunsItsHandlerOnceAfterTheAlertIsGone)
{
    auto alert = alertWithTwoActions();
    ASSERT_TRUE(root->presentViewController(alert, true));
    ASSERT_TRUE(Automation::isTextShown("A new version is out"));
    // Holding the button keeps it alive after the alert has gone, so that it can be pressed again
    // below.
    std::shared_ptr<View> later = Automation::find(ViewQuery { ViewQuery::By::Text, "Later" });
    ASSERT_TRUE(later);
    ASSERT_TRUE(Automation::tap(*later));

    EXPECT_EQ(log, (std::vector<std::string> { "Later gone" }));
    EXPECT_FALSE(root->presentedViewController());
    EXPECT_FALSE(Automation::isTextShown("Update"));
    // A second tap on a button of the dismissed alert runs nothing.
    static_cast<Button&>(*later).sendTouchUpInside();
    // Index 1 is "Delete", whose handler would add a second entry to the log.
    alert->tapAction(1);
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(AlertControllerTest, TwoActionsShareARowAndOtherCountsStack)
{
    // What is expected of the second button: with two actions it starts at x = 135 in the first
    // one's row, with three it sits at x = 0, 44 points lower.
    struct Row {
        int actions;
        double secondX;
        double secondYOffset;
    };
    for (const Row& row : { Row { 2, 135, 0 }, Row { 3, 0, 44 } }) {
        SCOPED_TRACE(row.actions);
        auto alert = AlertController::alertControllerWithTitle("T", "M");
        for (int i = 0; i < row.actions; ++i)
            alert->addAction({ "A" + std::to_string(i), AlertActionStyle::Default, {} });
        ASSERT_TRUE(root->presentViewController(alert, false));
        auto first = Automation::find(ViewQuery { ViewQuery::By::Text, "A0" });
        auto second = Automation::find(ViewQuery { ViewQuery::By::Text, "A1" });
        ASSERT_TRUE(first && second);
        EXPECT_EQ(second->frame().origin.x, row.secondX);
        EXPECT_EQ(second->frame().origin.y - first->frame().origin.y, row.secondYOffset);
        // The view that holds the buttons must end exactly where its last subview does, with no
        // gap and nothing sticking out.
        EXPECT_EQ(second->superview()->frame().size.height, second->superview()->subviews().back()->frame().maxY());
        // Each round ends its alert, so that the next search for "A0" can't find a button of this
        // one.
        root->dismissViewController(false);
    }
}

TEST_F(AlertControllerTest, TheTranscriptNamesTheAlertAndTheActionTapped)
{
    test::TempFolder folder;
    const std::string path = folder.file("transcript.jsonl");
    ASSERT_TRUE(foundation::Transcript::shared().open(path));
    auto alert = alertWithTwoActions();
    ASSERT_TRUE(root->presentViewController(alert, true));
    ASSERT_TRUE(Automation::tap(ViewQuery { ViewQuery::By::Text, "Delete" }));
    foundation::Transcript::shared().close();

    std::vector<nlohmann::json> alerts;
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);) {
        nlohmann::json entry = nlohmann::json::parse(line);
        // Lines of other kinds may stand in the transcript too and are passed over.
        if (entry["kind"] == "alert" || entry["kind"] == "alert-action")
            alerts.push_back(entry);
    }
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[0]["title"], "Update");
    EXPECT_EQ(alerts[0]["message"], "A new version is out");
    EXPECT_EQ(alerts[0]["actions"], nlohmann::json({ "Later", "Delete" }));
    EXPECT_EQ(alerts[1]["action"], "Delete");
    EXPECT_EQ(log, (std::vector<std::string> { "Delete" }));
}

TEST_F(AlertControllerTest, AnActionSheetStacksItsActionsOnTheBottomEdgeWithCancelApart)
{
    // Replaces the fixture's screen for this test with one that has safe area insets; the 34
    // points at the bottom are the ones that move Cancel up.
    test::ScreenScope notched { Size(375, 667), 2, EdgeInsets { 44, 0, 34, 0 } };
    auto sheet = AlertController::alertControllerWithTitle("Avatar", "", AlertControllerStyle::ActionSheet);
    // Cancel is added second on purpose, so that its place at the bottom can't come from the order
    // of adding.
    for (const auto& [title, style] : { std::pair { "Camera", AlertActionStyle::Default }, std::pair { "Cancel", AlertActionStyle::Cancel },
             std::pair { "Album", AlertActionStyle::Default }, std::pair { "Remove", AlertActionStyle::Destructive } }) {
        sheet->addAction({ title, style, [this](const AlertAction& action) { log.push_back(action.title); } });
    }
    ASSERT_TRUE(root->presentViewController(sheet, false));

    // The buttons sit in different panels, so their frames are converted to one common space
    // before they are compared. A text that isn't found gives an empty Rect, which fails the
    // checks without a null access.
    const auto frameOnScreen = [](const char* text) {
        std::shared_ptr<View> view = Automation::find(ViewQuery { ViewQuery::By::Text, text });
        return view ? view->convertRect(view->bounds(), nullptr) : Rect();
    };
    // Cancel sits alone above the safe area; the others keep their order
    // under the title, 8 points above it; both panels 8 from the sides.
    const Rect cancel = frameOnScreen("Cancel");
    // The top is 667 - 34 - 57 = 576, and the width is 375 - 2 * 8 = 359. The panel above must
    // therefore end at 568.
    EXPECT_EQ(cancel, (Rect { 8, 667 - 34 - 57, 359, 57 }));
    const Rect camera = frameOnScreen("Camera");
    const Rect album = frameOnScreen("Album");
    const Rect remove = frameOnScreen("Remove");
    EXPECT_EQ(album.minY(), camera.maxY());
    EXPECT_EQ(remove.minY(), album.maxY());
    EXPECT_EQ(remove.maxY(), cancel.minY() - 8);
    EXPECT_EQ(camera.minX(), 8);
    EXPECT_EQ(camera.width(), 359);
    EXPECT_LT(frameOnScreen("Avatar").maxY(), camera.minY());

    // Each button runs its own action, wherever cancel was added.
    ASSERT_TRUE(Automation::tap(ViewQuery { ViewQuery::By::Text, "Album" }));
    // Album was added at index 2 but is second in its panel. A button that used its place in the
    // panel, index 1, would log "Cancel".
    EXPECT_EQ(log, (std::vector<std::string> { "Album" }));
}

} // namespace
} // namespace ui
