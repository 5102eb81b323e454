/*
 * Puts progress HUDs over a host view and checks when they block taps, when they hide, which one a
 * lookup finds, how they are coloured and what they write to the transcript. Showing, delayed
 * hiding and fading depend on the manual clock, so the tests advance it to just before and just
 * after a deadline. Most tests use the call that creates, adds and shows a HUD in one step; the
 * first does those steps by hand. HUDs are configured after they are shown, and the later settings
 * must still take effect.
 */
#include "os/ui/ProgressHUD.h"

#include "os/foundation/Clock.h"
#include "os/foundation/RunLoop.h"
#include "os/foundation/Transcript.h"
#include "os/ui/ActivityIndicator.h"
#include "os/ui/Automation.h"
#include "os/ui/Button.h"
#include "os/ui/ImageView.h"
#include "os/ui/Label.h"
#include "os/ui/Surface.h"
#include "os/ui/Window.h"

#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>
#include <memory>

namespace ui {
namespace {

using namespace std::chrono_literals;

class ProgressHUDTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        foundation::setClock(&clock);
        window->setFrame(Rect(0, 0, 400, 300));
        window->addSubview(host);
        button->setTitle("Play");
        button->addTouchUpInsideAction([this](Button&) { ++taps; });
        host->addSubview(button);
        window->makeKeyAndVisible();
    }
    void TearDown() override
    {
        // Five seconds outlast the longest delay used here, 3 s, so pending hides and fades finish
        // before the clock, a member of the fixture, is taken away.
        Automation::advance(clock, 5s);
        foundation::setClock(nullptr);
    }

    foundation::ManualClock clock;
    std::shared_ptr<Window> window = std::make_shared<Window>();
    std::shared_ptr<View> host = std::make_shared<View>(Rect(0, 0, 400, 300));
    // Its middle is (200, 150), the middle of the host as well.
    std::shared_ptr<Button> button = std::make_shared<Button>(Rect(150, 130, 100, 40));
    int taps = 0;
};

TEST_F(ProgressHUDTest, OnlyASpinnerStopsTapsFromReachingTheHost)
{
    struct Row {
        ProgressHUDMode mode;
        int taps;
    };
    for (const Row& row : {Row {ProgressHUDMode::Indeterminate, 0}, Row {ProgressHUDMode::Text, 1},
             Row {ProgressHUDMode::CustomView, 1}}) {
        SCOPED_TRACE(static_cast<int>(row.mode));
        taps = 0;
        auto hud = std::make_shared<ProgressHUD>(*host);
        hud->setMode(row.mode);
        hud->setLabelText("Loading");
        host->addSubview(hud);
        hud->showAnimated(true);
        Automation::advance(clock, 500ms);
        EXPECT_TRUE(Automation::isTextShown("Loading"));
        // The helper reports success even when the HUD swallows the tap, so the counter, reset for
        // each row, decides whether the button was reached.
        EXPECT_TRUE(Automation::tap(*button));
        EXPECT_EQ(taps, row.taps);
        hud->removeFromSuperview();
    }
}

TEST_F(ProgressHUDTest, CustomViewToastHidesAfterItsDelayRunsItsCompletionOnceAndLeaves)
{
    std::shared_ptr<ProgressHUD> hud = ProgressHUD::showHUDAddedTo(*host, true);
    hud->setMode(ProgressHUDMode::CustomView);
    hud->setCustomView(std::make_shared<ImageView>(Rect(0, 0, 37, 37)));
    hud->setLabelText("支付成功");
    hud->setLabelFont(Font::systemFont(11));
    hud->setRemoveFromSuperViewOnHide(true);
    int completions = 0;
    hud->setCompletionBlock([&] { ++completions; });
    hud->hideAnimated(true, 3);

    // 100 ms before the 3 s delay is over the toast must still be up. The next step covers the
    // missing 100 ms, the fade and a margin of 0.1 s.
    Automation::advance(clock, 2900ms);
    EXPECT_TRUE(Automation::isTextShown("支付成功"));
    EXPECT_EQ(hud->superview(), host.get());
    // The fade-out after the delay.
    Automation::advance(clock, 100ms + std::chrono::duration_cast<std::chrono::nanoseconds>(
                                           std::chrono::duration<double>(ProgressHUD::kFadeDuration + 0.1)));
    EXPECT_FALSE(Automation::isTextShown("支付成功"));
    // The local pointer keeps the HUD alive after it has left the host, so it can still be asked,
    // and hidden a second time.
    EXPECT_EQ(hud->superview(), nullptr);
    EXPECT_EQ(completions, 1);
    // A second hide finds nothing to do.
    hud->hideAnimated(false);
    Automation::advance(clock, 1s);
    EXPECT_EQ(completions, 1);
}

TEST_F(ProgressHUDTest, ShowingAgainCallsOffAPendingHide)
{
    std::shared_ptr<ProgressHUD> hud = ProgressHUD::showHUDAddedTo(*host, false);
    hud->setLabelText("Wait");
    hud->hideAnimated(false, 1);
    Automation::advance(clock, 500ms);
    hud->showAnimated(false);
    // 2.5 s after the hide was asked for, long past its delay of 1 s. A timer that survived the
    // second show would have hidden the HUD by now.
    Automation::advance(clock, 2s);
    EXPECT_TRUE(hud->isShowing());
    EXPECT_TRUE(Automation::isTextShown("Wait"));
}

TEST_F(ProgressHUDTest, HUDForViewFindsTheFrontShowingHUDUntilItHasHidden)
{
    EXPECT_FALSE(ProgressHUD::HUDForView(*host));
    auto older = ProgressHUD::showHUDAddedTo(*host, false);
    auto newer = ProgressHUD::showHUDAddedTo(*host, false);
    // A HUD elsewhere in the tree is not the host's.
    ProgressHUD::showHUDAddedTo(*button, false);
    // The one added last is in front. The button is a child of the host, so a match on its HUD
    // would mean that the search goes deeper than the host's own subviews.
    EXPECT_EQ(ProgressHUD::HUDForView(*host), newer);

    // One fading out is still found; once hidden the one behind it is.
    newer->hideAnimated(true);
    EXPECT_EQ(ProgressHUD::HUDForView(*host), newer);
    Automation::advance(clock, 500ms);
    EXPECT_EQ(ProgressHUD::HUDForView(*host), older);
    older->setRemoveFromSuperViewOnHide(true);
    // Without animation the hide takes effect inside the call, so the lookup is empty with no time
    // passing.
    ProgressHUD::HUDForView(*host)->hideAnimated(false);
    EXPECT_FALSE(ProgressHUD::HUDForView(*host));
}

TEST_F(ProgressHUDTest, BezelAndContentColoursPaintTheBoxSpinnerLabelAndTint)
{
    const Color theme = Color::rgba(250 / 255.0, 175 / 255.0, 59 / 255.0);
    auto hud = ProgressHUD::showHUDAddedTo(*host, false);
    hud->setBezelColor(Color::blackColor());
    // The content colour is set before the custom view exists, so the HUD must hand it on to an
    // icon that arrives later.
    hud->setContentColor(theme);
    hud->setLabelText("Loading");
    auto icon = std::make_shared<View>(Rect(0, 0, 20, 20));
    hud->setCustomView(icon);
    window->layoutIfNeeded();

    // Relies on the box being the HUD's first subview.
    const View& bezel = *hud->subviews().front();
    Surface pixels = window->snapshot(1);
    // A point 3 in from the box's left edge at half its height, clear of the corners. The snapshot
    // has scale 1, so the converted coordinates serve as pixel positions.
    const Point corner = bezel.convertPoint({ 3, bezel.bounds().height() / 2 }, nullptr);
    EXPECT_TRUE(test::colorNear(pixels.pixelAt(static_cast<int>(corner.x), static_cast<int>(corner.y)), Color::blackColor()));
    for (const std::shared_ptr<View>& part : bezel.subviews()) {
        if (auto spinner = std::dynamic_pointer_cast<ActivityIndicator>(part)) {
            EXPECT_EQ(spinner->color(), theme);
        }
        if (auto label = std::dynamic_pointer_cast<Label>(part)) {
            EXPECT_EQ(label->textColor(), theme);
        }
    }
    EXPECT_EQ(icon->tintColor(), theme);
    EXPECT_EQ(hud->bezelColor(), Color::blackColor());
}

TEST_F(ProgressHUDTest, AToastsTranscriptLineNamesItsIconAndWindow)
{
    test::TempFolder folder;
    const std::string path = folder.file("transcript.jsonl");
    ASSERT_TRUE(foundation::Transcript::shared().open(path));
    window->setTag(7);
    auto hud = ProgressHUD::showHUDAddedTo(*host, true);
    auto icon = std::make_shared<ImageView>();
    icon->setAccessibilityIdentifier("hv_hud_success");
    hud->setCustomView(icon);
    hud->setMode(ProgressHUDMode::CustomView);
    hud->setLabelText("成功");
    // The line must carry the icon, mode and text set after the show call, so it is written later,
    // when time moves on. Closing the transcript before this would lose it.
    Automation::advance(clock, 10ms);
    // Outside a window there is no window tag.
    auto loose = std::make_shared<View>(Rect(0, 0, 100, 100));
    ProgressHUD::showHUDAddedTo(*loose, false)->setLabelText("loose");
    Automation::advance(clock, 10ms);
    foundation::Transcript::shared().close();
    window->setTag(0);

    std::vector<nlohmann::json> huds;
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);) {
        nlohmann::json entry = nlohmann::json::parse(line);
        if (entry["kind"] == "hud") {
            // The expected objects have no such entry, and the comparison covers whole objects, so
            // a surplus or absent key fails it. That is how the second line proves that a HUD
            // outside a window gets neither a window nor an icon key.
            entry.erase("t");
            huds.push_back(entry);
        }
    }
    ASSERT_EQ(huds.size(), 2u);
    EXPECT_EQ(huds[0], (nlohmann::json { { "kind", "hud" }, { "mode", "custom-view" }, { "text", "成功" },
                           { "icon", "hv_hud_success" }, { "window", 7 } }));
    EXPECT_EQ(huds[1], (nlohmann::json { { "kind", "hud" }, { "mode", "spinner" }, { "text", "loose" } }));
}

} // namespace
} // namespace ui
