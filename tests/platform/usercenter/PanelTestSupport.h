#pragma once

#include "platform/core/HVConfigure.h"
#include "platform/core/HVFeature.h"
#include "platform/core/HVFont.h"
#include "platform/usercenter/HVUserController.h"

#include "../core/PlatformCoreTestSupport.h"

#include "os/foundation/Clock.h"
#include "os/foundation/RunLoop.h"
#include "os/foundation/SettleRunLoop.h"
#include "os/ui/Application.h"
#include "os/ui/Screen.h"
#include "os/ui/Window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platformtest {

// A page that writes its life-cycle calls into a shared log as
// "<name>.<hook>".
class LoggingPage : public HVBaseView {
public:
    LoggingPage(std::string name, std::shared_ptr<std::vector<std::string>> log, bool staysOnShow = false)
        : m_name(std::move(name))
        , m_log(std::move(log))
        , m_staysOnShow(staysOnShow)
    {
    }
    bool isOnShowPage() const override { return m_staysOnShow; }
    void viewWillAppear() override { m_log->push_back(m_name + ".willAppear"); }
    void viewDidAppear() override { m_log->push_back(m_name + ".didAppear"); }
    void viewWillDisAppear() override { m_log->push_back(m_name + ".willDisAppear"); }

private:
    std::string m_name;
    std::shared_ptr<std::vector<std::string>> m_log;
    bool m_staysOnShow;
};

// The game's window, the floating ball's (hidden) and the panel's with an
// HVUserController at its root, on a screen of the given size at scale 3,
// with the manual clock installed and the SDK's defaults in a fresh sandbox.
class PanelFixture : public ::testing::Test {
protected:
    void SetUp() override { foundation::setClock(&m_clock); }
    void TearDown() override
    {
        m_controller.reset();
        m_panel.reset();
        m_ball.reset();
        m_game.reset();
        settle(std::chrono::seconds(2));
        HVFeatureSettingHelper::defaultFeature().setFeature(nullptr);
        HVConfigure::resetForTesting();
        ui::Application::shared().setStatusBarOrientation(ui::InterfaceOrientation::Portrait);
        ui::Screen::mainScreen().setSafeAreaInsets({});
        m_screen.reset();
        foundation::setClock(nullptr);
    }

    // The windows for an orientation mask, the status bar saying `status`
    // when the panel loads. Feature switches are the defaults (service on).
    void openPanel(ui::Size screen, uint64_t mask, ui::EdgeInsets safeArea = {},
        ui::InterfaceOrientation status = ui::InterfaceOrientation::Portrait)
    {
        m_screen.emplace(screen, 3);
        ui::Screen::mainScreen().setSafeAreaInsets(safeArea);
        ui::Application::shared().setStatusBarOrientation(status);
        HVConfigure::setOrientationMask(mask);
        HVFeatureSettingHelper::defaultFeature().setFeature(HVFeature::feature());

        m_game = std::make_shared<ui::Window>();
        m_game->makeKeyAndVisible();
        m_ball = std::make_shared<ui::Window>(ui::Rect(0, 100, dp(50), dp(50)));
        m_ball->setWindowLevel(HVConfigure::suspensionWindowLevel());
        m_ball->setTag(static_cast<int>(HVConfigure::suspensionWindowTag()));
        m_ball->setHidden(false);
        m_ball->setHidden(true);
        m_panel = std::make_shared<ui::Window>();
        m_panel->setWindowLevel(HVConfigure::interfaceWindowLevel());
        m_panel->setTag(static_cast<int>(HVConfigure::interfaceWindowTag()));
        m_controller = std::make_shared<HVUserController>();
        m_panel->setRootViewController(m_controller);
        m_panel->setHidden(false);
        m_panel->layoutIfNeeded();
    }

    // Runs the main run loop while the clock moves on by `duration` in
    // steps of 10 ms.
    void settle(std::chrono::milliseconds duration) { foundation::test::settleMainRunLoop(m_clock, duration); }

    // A tap at a screen point, as the host sends it.
    void tap(ui::Point point)
    {
        static int64_t id = 1000;
        ui::Application::shared().sendTouch(++id, ui::TouchPhase::Began, point, 0);
        ui::Application::shared().sendTouch(id, ui::TouchPhase::Ended, point, 0);
    }

    std::shared_ptr<LoggingPage> page(const std::string& name, bool staysOnShow = false)
    {
        return std::make_shared<LoggingPage>(name, m_log, staysOnShow);
    }

    foundation::ManualClock m_clock;
    SandboxScope m_sandbox;
    std::optional<ScreenScope> m_screen;
    std::shared_ptr<std::vector<std::string>> m_log = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<ui::Window> m_game;
    std::shared_ptr<ui::Window> m_ball;
    std::shared_ptr<ui::Window> m_panel;
    std::shared_ptr<HVUserController> m_controller;
};

} // namespace platformtest
