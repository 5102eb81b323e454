#include "os/ui/ProgressHUD.h"

#include "os/foundation/Clock.h"
#include "os/foundation/RunLoop.h"
#include "os/ui/Automation.h"
#include "os/ui/Button.h"
#include "os/ui/ImageView.h"
#include "os/ui/Window.h"

#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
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
        Automation::advance(clock, 5s);
        foundation::setClock(nullptr);
    }

    foundation::ManualClock clock;
    std::shared_ptr<Window> window = std::make_shared<Window>();
    std::shared_ptr<View> host = std::make_shared<View>(Rect(0, 0, 400, 300));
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

    Automation::advance(clock, 2900ms);
    EXPECT_TRUE(Automation::isTextShown("支付成功"));
    EXPECT_EQ(hud->superview(), host.get());
    // The fade-out after the delay.
    Automation::advance(clock, 100ms + std::chrono::duration_cast<std::chrono::nanoseconds>(
                                           std::chrono::duration<double>(ProgressHUD::kFadeDuration + 0.1)));
    EXPECT_FALSE(Automation::isTextShown("支付成功"));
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
    Automation::advance(clock, 2s);
    EXPECT_TRUE(hud->isShowing());
    EXPECT_TRUE(Automation::isTextShown("Wait"));
}

} // namespace
} // namespace ui
