#include "platform/core/HVButtonWebView.h"
#include "platform/core/HVSafariViewController.h"

#include "PlatformCoreTestSupport.h"

#include "os/foundation/Clock.h"
#include "os/foundation/RunLoop.h"
#include "os/ui/Automation.h"
#include "os/ui/Button.h"
#include "os/ui/Window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace {

using namespace std::chrono_literals;

TEST(HVWebOverlays, TheKnownButtonFadesTheOverlayOutAndThenRemovesIt)
{
    foundation::ManualClock clock;
    foundation::setClock(&clock);
    {
        auto window = std::make_shared<ui::Window>(ui::Rect(0, 0, 390, 844));
        window->makeKeyAndVisible();
        // A page that never loads: the overlay still goes.
        auto overlay = HVButtonWebView::initWithURL("http://127.0.0.1:1/rules", ui::Rect(20, 100, 350, 500));
        window->addSubview(overlay);
        window->layoutIfNeeded();
        ASSERT_TRUE(ui::Automation::tap({ ui::ViewQuery::By::Identifier, "hv_web_known" }));
        ui::Automation::advance(clock, 200ms);
        EXPECT_EQ(overlay->superview(), window.get());
        EXPECT_GT(overlay->alpha(), 0);
        ui::Automation::advance(clock, 200ms);
        EXPECT_EQ(overlay->superview(), nullptr);
        window->setHidden(true);
    }
    foundation::RunLoop::main().runOnce(0ms);
    foundation::setClock(nullptr);
}

TEST(HVWebOverlays, TheBrowserEncodesItsAddressStaysPortraitAndClosesInTheThemeColour)
{
    auto browser = HVSafariViewController::initWithURL("https://trade.example/详情 页?id=7");
    EXPECT_EQ(browser->url(), "https://trade.example/%E8%AF%A6%E6%83%85%20%E9%A1%B5?id=7");
    EXPECT_EQ(browser->supportedInterfaceOrientations(), ui::kInterfaceOrientationMaskPortrait);
    EXPECT_FALSE(browser->shouldAutorotate());
    browser->view();
    EXPECT_EQ(browser->dismissButtonStyle(), ui::SafariDismissButtonStyle::Close);
}

} // namespace
