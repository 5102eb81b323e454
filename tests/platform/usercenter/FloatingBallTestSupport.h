#pragma once

#include "PanelTestSupport.h"

#include "platform/core/HVGlobal.h"
#include "platform/core/HVNotification.h"
#include "platform/core/HVNotificationNames.h"
#include "platform/core/HVUserInfo.h"
#include "platform/usercenter/HVContinuousManager.h"
#include "platform/usercenter/HVMotionManager.h"
#include "platform/usercenter/HVSuspensionController.h"
#include "platform/usercenter/HVWindow.h"
#include "tools/standin-server/PlatformService.h"
#include "tools/standin-server/Router.h"
#include "tools/standin-server/RunningServer.h"

#include "os/foundation/Settings.h"
#include "os/media/MotionSource.h"
#include "os/ui/Automation.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platformtest {

// The panel of a game with the stand-in platform on a loopback port, the
// demo user logged in, the device's motion fed by hand and a floating ball
// made as the SDK makes it. Notifications "HVNotification_userInterface_show"
// are kept with their userInfo.
class FloatingBallFixture : public PanelFixture {
protected:
    void SetUp() override
    {
        PanelFixture::SetUp();
        standin::Router router;
        ASSERT_TRUE(standin::mountPlatformService(router, m_service));
        m_server = std::make_unique<standin::test::RunningServer>(std::move(router));
        ASSERT_TRUE(m_server->listening());
        foundation::Settings::shared().setOverride("platform.apiHost", "127.0.0.1:" + std::to_string(m_server->port()));
        // Balls ask for a welfare hint; by default there is none.
        setReply("v1/Tips/welfare", { { "info", "" } });
        auto user = std::make_shared<HVUserInfo>();
        user->userId = "501";
        HVGlobal::global().setUserInfo(user);
        media::setMotionSource(&m_motion);
        HVNotification::registerNotification(HVNotification_userInterface_show, this,
            [this](const foundation::Notification& shown) { m_panelShows.push_back(shown.userInfo); });
    }
    void TearDown() override
    {
        HVNotification::unRegisterAllNotificationObserver(this);
        HVMotionManager::defaultManager().stopMotion();
        media::setMotionSource(nullptr);
        HVContinuousManager::sharedInstance().setRecordTouchWindow(nullptr);
        m_hvBall.reset();
        HVGlobal::global().setUserInfo(nullptr);
        foundation::Settings::shared().setOverride("platform.apiHost", nullptr);
        PanelFixture::TearDown();
        m_server.reset();
    }

    // The game's windows for the orientation, and a shown ball at `origin`.
    void openGame(ui::Size screen, uint64_t mask, ui::InterfaceOrientation status, ui::EdgeInsets safeArea = {},
        ui::Point origin = { 0, 300 })
    {
        m_hvBall.reset();
        openPanel(screen, mask, safeArea, status);
        m_panel->setHidden(true);
        // The SDK finds its ball by level and tag: only the real one stays.
        m_ball.reset();
        m_hvBall = std::make_shared<HVWindow>(ui::Rect(origin.x, origin.y, side(), side()));
        m_hvBall->setWindowLevel(HVConfigure::suspensionWindowLevel());
        m_hvBall->setTag(static_cast<int>(HVConfigure::suspensionWindowTag()));
        m_hvBall->setRootViewController(std::make_shared<HVSuspensionController>());
        m_hvBall->setHidden(false);
    }

    static double side() { return dp(50); }

    // Runs the loop as the clock moves on, then lays the windows out, as
    // the host's refresh does before a person could touch them.
    void settle(std::chrono::milliseconds duration)
    {
        PanelFixture::settle(duration);
        for (const auto& window : ui::Application::shared().windows())
            window->layoutIfNeeded();
    }

    // From now on the stand-in answers the path with code 200 and `data`.
    void setReply(const std::string& path, const nlohmann::json& data)
    {
        m_replies[path] = nlohmann::json::array(
            { { { "json", { { "code", 200 }, { "msg", "成功" }, { "data", data } } } } });
        m_service->loadScenario({ { "replies", m_replies } });
    }

    // One touch sequence through the host path: down at `from`, a move to
    // each point, up at the last one.
    void touchPath(ui::Point from, const std::vector<ui::Point>& moves, bool cancel = false)
    {
        static int64_t id = 5000;
        ++id;
        ui::Application& app = ui::Application::shared();
        double time = 0;
        app.sendTouch(id, ui::TouchPhase::Began, from, time);
        ui::Point last = from;
        for (const ui::Point& point : moves) {
            app.sendTouch(id, ui::TouchPhase::Moved, point, time += 0.05);
            last = point;
        }
        app.sendTouch(id, cancel ? ui::TouchPhase::Cancelled : ui::TouchPhase::Ended, last, time + 0.05);
    }

    // Drags the ball by its centre so that its centre ends at `centre`.
    void dragBallTo(ui::Point centre)
    {
        const ui::Point start = m_hvBall->center();
        const ui::Point middle { (start.x + centre.x) / 2, (start.y + centre.y) / 2 };
        touchPath(start, { middle, centre });
    }

    // Drags the ball onto the hide target's circle in the middle of the
    // screen.
    void dropBallOnTarget()
    {
        const ui::Rect screen = ui::Screen::mainScreen().bounds();
        dragBallTo({ screen.size.width / 2 + 5, screen.size.height / 2 - 20 });
    }

    static bool waitFor(const std::function<bool()>& done)
    {
        return foundation::RunLoop::main().runUntil(done, std::chrono::seconds(20));
    }

    std::vector<nlohmann::ordered_json> requestsTo(const std::string& path) const
    {
        std::vector<nlohmann::ordered_json> found;
        for (const auto& request : m_service->receivedRequests()) {
            if (request["path"] == path)
                found.push_back(request);
        }
        return found;
    }

    std::shared_ptr<standin::PlatformService> m_service = std::make_shared<standin::PlatformService>(
        nlohmann::json::object(), standin::PlatformCipher(foundation::Settings::shared().stringForKey("platform.apiKey"),
                                      foundation::Settings::shared().stringForKey("platform.apiIv")));
    std::unique_ptr<standin::test::RunningServer> m_server;
    nlohmann::json m_replies = nlohmann::json::object();
    media::MotionSourceScripted m_motion;
    std::shared_ptr<HVWindow> m_hvBall;
    std::vector<nlohmann::json> m_panelShows;
};

} // namespace platformtest
