/*
 * Gives panel tests a fixed screen, a visible key window and time that moves only when the test
 * advances it. SetUp installs the clock and screen before the window is shown, and TearDown closes
 * what was presented before it puts the shared state back.
 */
#pragma once

#include "ChannelTestSupport.h"

#include "channel/core/TarvoSDKBranch.h"
#include "channel/core/TarvoSDKStringUtil.h"

#include "os/foundation/Clock.h"
#include "os/foundation/RunLoop.h"
#include "os/ui/Automation.h"
#include "os/ui/Screen.h"
#include "os/ui/ViewController.h"
#include "os/ui/Window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace channeltest {

// A 375 × 667 screen whose key window's root controller is the branch's
// current view controller, with the bundle's table and an empty sandbox, on
// the manual clock.
class PanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        foundation::setClock(&clock);
        // Saved before the override, since the screen is shared and TearDown restores this size.
        m_screenSize = ui::Screen::mainScreen().bounds().size;
        ui::Screen::mainScreen().setBounds(ui::Size(375, 667));
        bundle.setInfo({ { "TarvoSDKParams", { { "ChannelParams", { { tarvoSDKStr("TarvoSDKChannelName"), "Pellin" } } } } } });
        TarvoSDKBranch::forgetTarvoSDKInstanceForTesting();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
    }
    void TearDown() override
    {
        root->dismissViewController(false);
        window->setHidden(true);
        // Lets work due within a second of the dismissal run while the window, the branch and the
        // manual clock still exist, rather than in a later test.
        advance(std::chrono::seconds(1));
        TarvoSDKBranch::forgetTarvoSDKInstanceForTesting();
        ui::Screen::mainScreen().setBounds(m_screenSize);
        // The installed pointer refers to a member, so it must be withdrawn before the fixture is
        // destroyed.
        foundation::setClock(nullptr);
    }
    void advance(std::chrono::nanoseconds time) { ui::Automation::advance(clock, time); }
    // Runs what was posted to the main queue.
    void runMain() { advance(std::chrono::milliseconds(20)); }
    bool tapText(const std::string& text) { return ui::Automation::tap({ ui::ViewQuery::By::Text, text }); }

    // Declared first and so destroyed last: the bundle and sandbox outlast the window and root
    // controller.
    ChannelBundleScope bundle;
    foundation::ManualClock clock;
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(ui::Rect(0, 0, 375, 667));
    std::shared_ptr<ui::ViewController> root = std::make_shared<ui::ViewController>();

private:
    ui::Size m_screenSize;
};

} // namespace channeltest
