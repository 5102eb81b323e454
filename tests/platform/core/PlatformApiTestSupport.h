#pragma once

#include "PlatformCoreTestSupport.h"

#include "platform/core/HVConfigure.h"
#include "tools/standin-server/PlatformService.h"
#include "tools/standin-server/Router.h"
#include "tools/standin-server/RunningServer.h"

#include "os/foundation/Device.h"
#include "os/foundation/RunLoop.h"
#include "os/foundation/Settings.h"
#include "os/ui/Application.h"
#include "os/ui/ProgressHUD.h"
#include "os/ui/Screen.h"
#include "os/ui/Window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platformtest {

// The SDK against the in-process stand-in platform API: a 390 × 844 screen
// at scale 3, a phone on 16.4.1 ("iPhone15,2"), game 123 registered, and a key
// window for the client's toasts. The key and IV come from the bundle's
// settings, as in the app; only the host points at the stand-in.
class PlatformApiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_screenSize = ui::Screen::mainScreen().bounds().size;
        m_scale = ui::Screen::mainScreen().scale();
        ui::Screen::mainScreen().setBounds(ui::Size(390, 844));
        ui::Screen::mainScreen().setScale(3);
        foundation::Device& device = foundation::Device::current();
        m_version = device.systemVersion();
        m_machine = device.machine();
        device.setSystemVersion("16.4.1");
        device.setMachine("iPhone15,2");
        HVConfigure::setGameId("123");
        HVConfigure::setAppId("77");
        window->makeKeyAndVisible();

        standin::Router router;
        ASSERT_TRUE(standin::mountPlatformService(router, service));
        server = std::make_unique<standin::test::RunningServer>(std::move(router));
        ASSERT_TRUE(server->listening());
        foundation::Settings::shared().setOverride("platform.apiHost", "127.0.0.1:" + std::to_string(server->port()));
    }
    void TearDown() override
    {
        server.reset();
        foundation::Settings::shared().setOverride("platform.apiHost", nullptr);
        window->setHidden(true);
        HVConfigure::resetForTesting();
        foundation::Device::current().setSystemVersion(m_version);
        foundation::Device::current().setMachine(m_machine);
        ui::Screen::mainScreen().setBounds(m_screenSize);
        ui::Screen::mainScreen().setScale(m_scale);
    }

    // The key and IV the stand-in opens bodies with: the bundle's settings.
    static standin::PlatformCipher bundleCipher()
    {
        foundation::Settings& settings = foundation::Settings::shared();
        return standin::PlatformCipher(settings.stringForKey("platform.apiKey"), settings.stringForKey("platform.apiIv"));
    }

    // Runs the main loop until done, with a bound far above any real wait.
    static bool waitFor(const std::function<bool()>& done)
    {
        return foundation::RunLoop::main().runUntil(done, std::chrono::seconds(20));
    }

    // The requests the stand-in received for a path.
    std::vector<nlohmann::ordered_json> requestsTo(const std::string& path) const
    {
        std::vector<nlohmann::ordered_json> found;
        for (const auto& request : service->receivedRequests()) {
            if (request["path"] == path)
                found.push_back(request);
        }
        return found;
    }

    // The texts of the HUDs showing on the key window, oldest first.
    std::vector<std::string> toasts() const
    {
        std::vector<std::string> texts;
        for (const auto& view : window->subviews()) {
            if (auto hud = std::dynamic_pointer_cast<ui::ProgressHUD>(view); hud && hud->isShowing())
                texts.push_back(hud->labelText());
        }
        return texts;
    }

    // Takes every HUD off the key window.
    void clearToasts()
    {
        const auto subviews = window->subviews();
        for (const auto& view : subviews) {
            if (std::dynamic_pointer_cast<ui::ProgressHUD>(view))
                view->removeFromSuperview();
        }
    }

    void setReplies(const std::string& path, nlohmann::json replies)
    {
        service->loadScenario({ { "replies", { { path, std::move(replies) } } } });
    }

    SandboxScope sandbox;
    std::shared_ptr<standin::PlatformService> service
        = std::make_shared<standin::PlatformService>(nlohmann::json::object(), bundleCipher());
    std::unique_ptr<standin::test::RunningServer> server;
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(ui::Rect(0, 0, 390, 844));

private:
    ui::Size m_screenSize;
    double m_scale = 2;
    std::string m_version;
    std::string m_machine;
};

} // namespace platformtest
