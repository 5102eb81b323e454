#pragma once

#include "ChannelDoubles.h"
#include "ChannelServerSupport.h"

#include "channel/TarvoSDK.h"
#include "channel/core/TarvoSDKBranch.h"
#include "channel/core/TarvoSDKSecurityUtil.h"
#include "channel/core/TarvoSDKStatus.h"
#include "channel/startup/TarvoSDKData.h"

#include "os/foundation/Clock.h"
#include "os/foundation/NotificationCenter.h"
#include "os/foundation/RunLoop.h"
#include "os/foundation/SystemLog.h"
#include "os/ui/Application.h"
#include "os/ui/Automation.h"
#include "os/ui/ProgressHUD.h"
#include "os/ui/Screen.h"
#include "os/ui/ViewController.h"
#include "os/ui/Window.h"
#include "tools/standin-server/AdService.h"
#include "tools/standin-server/ReportService.h"
#include "tools/standin-server/Router.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace channeltest {

// The login road as the app drives it: the facade over the platform branch,
// whose platform SDK is the recording double, the stand-in channel server
// with the scenario's users, the attribution and report services, a key
// window with a root controller, and the manual clock. The logout
// notification is observed as the initialisation registers it: it asks the
// branch to log out. Every request the utilities start is counted by path,
// and any started off the main thread is noted.
class LoginRoadFixture : public ::testing::Test {
protected:
    explicit LoginRoadFixture(nlohmann::json users)
        : server(nlohmann::json { { "users", withPlatformTokens(std::move(users)) } })
    {
    }

    // The platform double signs each login "sig-<uid>" (startLogin); the
    // channel checks every user's token, so a user without a token of its
    // own is known with that one.
    static nlohmann::json withPlatformTokens(nlohmann::json users)
    {
        for (auto& [uid, user] : users.items()) {
            if (user.is_object() && !user.contains("channelToken"))
                user["channelToken"] = "sig-" + uid;
        }
        return users;
    }

    void SetUp() override
    {
        foundation::setClock(&clock);
        nlohmann::json table = *TarvoSDKStringUtil::instance().dicTarvoSDK();
        ad = std::make_shared<standin::AdService>(table["TarvoSDKAdURL"].get<std::string>(),
            table["TarvoSDKAdSecret"].get<std::string>());
        reports = std::make_shared<standin::ReportService>(table["TarvoSDKBiUrl"].get<std::string>());
        standin::Router router;
        ASSERT_TRUE(standin::mountAdService(router, ad));
        ASSERT_TRUE(standin::mountReportService(router, reports));
        extra = std::make_unique<standin::test::RunningServer>(std::move(router));
        const std::string host = "http://127.0.0.1:" + std::to_string(extra->port());
        table["TarvoSDKAdURL"] = host + ad->mountPrefix();
        table["TarvoSDKBiUrl"] = host + reports->mountPrefix() + "report";
        TarvoSDKStringUtil::instance().setDicTarvoSDK(table);
        TarvoSDKStatus::statusTarvoSDK() = TarvoSDKStatus();
        TarvoSDKData::initTarvoSDKData("1234", "key", "0");

        resetUtils();
        utils().TarvoSDKDomain = server.base("", "TarvoSDKServerUrl2");
        TarvoSDKUtils::setTarvoSDKRequestHookForTesting([this](const std::string& url) {
            if (!foundation::RunLoop::isMainThread())
                offMainThread.push_back(url);
            started.push_back(url);
        });

        m_screenSize = ui::Screen::mainScreen().bounds().size;
        ui::Screen::mainScreen().setBounds(ui::Size(375, 667));
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        HovaneSDKCalls::install(hovane);
        facade->setTarvoSDKDelegate(app);
        branch = TarvoSDKBranch::branchTarvoSDKInstance();
        ASSERT_TRUE(branch);
        // The platform's registration, for its sign-out block; the init
        // answer is not the subject here, so it goes to no delegate.
        branch->setDelegate(nullptr);
        branch->doTarvoSDKChannelInit();
        branch->setDelegate(facade);
        observer = foundation::NotificationCenter::defaultCenter().addObserver("TarvoSDK_FCM_LOGOUT",
            [facade = facade](const foundation::Notification&) { facade->TarvoSDK_FCM_LOGOUT(); });
    }

    void TearDown() override
    {
        foundation::NotificationCenter::defaultCenter().removeObserver(observer);
        resetUtils();
        // Runs the review prompts' waits and the toasts to their end, so that
        // none acts in a later test.
        ui::Automation::advance(clock, std::chrono::seconds(6));
        TarvoSDKUtils::setTarvoSDKRequestHookForTesting(nullptr);
        HovaneSDKCalls::install(nullptr);
        window->setHidden(true);
        ui::Screen::mainScreen().setBounds(m_screenSize);
        foundation::setClock(nullptr);
        TarvoSDKStatus::statusTarvoSDK() = TarvoSDKStatus();
        EXPECT_TRUE(offMainThread.empty()) << "requests started off the main thread: " << offMainThread.size();
    }

    static TarvoSDKUtils& utils() { return TarvoSDKUtils::getSharedInstance(); }

    static void resetUtils()
    {
        TarvoSDKUtils& u = utils();
        u.dropTarvoSDKPendingAnswersForTesting();
        u.resetTarvoSDKHeartTaskForTesting();
        u.isTarvoSDKShiMing = false;
        u.isTarvoSDKChengNian = false;
        u.needSendTarvoSDKPlayTime = false;
        u.wcnTarvoSDKMessage.clear();
        u.TarvoSDKUserInfoDic = nullptr;
        u.TarvoSDKUserId.clear();
        u.TarvoSDKToken.clear();
    }

    // The table value of a path key; the play-time path is kept as Base64.
    static std::string pathOf(const char* key)
    {
        const std::string value = tarvoSDKStr(key);
        if (std::string_view(key) == "TarvoSDKPlayInfo")
            return TarvoSDKSecurityUtil::decodeBase64TarvoSDKString(value).value_or("");
        return value;
    }

    // The requests the channel server received on the path, in order.
    nlohmann::json received(const char* key)
    {
        nlohmann::json found = nlohmann::json::array();
        for (const auto& request : server.service().receivedRequests())
            if (request["path"].get<std::string>().ends_with("/" + pathOf(key)))
                found.push_back(request["fields"]);
        return found;
    }
    // Of the keys, those whose requests were started, in order.
    std::vector<std::string> startedAmong(const std::vector<const char*>& keys) const
    {
        std::vector<std::string> order;
        for (const std::string& url : started)
            for (const char* key : keys)
                if (url.ends_with("/" + pathOf(key)))
                    order.push_back(key);
        return order;
    }
    size_t startedCount(const char* key) const
    {
        return startedAmong({ key }).size();
    }

    // Starts a login and lets the platform answer for the user.
    void startLogin(const std::string& uid)
    {
        hovane->loginBlock = nullptr;
        facade->startTarvoSDKLogin();
        ASSERT_TRUE(ChannelServerScope::runMainUntil([&] { return bool(hovane->loginBlock); }));
        hovane->loginBlock("1700000000", uid, "sig-" + uid);
    }
    // Runs the main queue until the app has heard count answers.
    bool waitForAnswers(size_t count)
    {
        return ChannelServerScope::runMainUntil([&] { return app->answers.size() >= count; });
    }
    // Runs the main queue until the reply on the path was handled count times
    // (the client logs each parsed reply once its handler has returned).
    bool waitForHandled(const char* key, size_t count = 1)
    {
        return ChannelServerScope::runMainUntil([&] {
            size_t handled = 0;
            for (const std::string& line : log.lines())
                if (line.find("TarvoSDK finish j1 ") != std::string::npos
                    && line.find("/" + pathOf(key) + " ") != std::string::npos)
                    ++handled;
            return handled >= count;
        });
    }
    // Runs the main queue briefly, for checks that something did not happen.
    static void settle()
    {
        foundation::RunLoop::main().runUntil([] { return false; }, std::chrono::milliseconds(100));
    }
    // Moves the clock and runs what became due.
    void advance(std::chrono::seconds step)
    {
        clock.advance(step);
        foundation::RunLoop::main().runOnce(std::chrono::milliseconds(0));
    }
    bool tapText(const std::string& text)
    {
        return ui::Automation::tap({ ui::ViewQuery::By::Text, text });
    }
    // Whether the last toast, with the text, is on the key window's root view.
    bool toastShown(const std::string& text) const
    {
        const auto& hud = utils().processTarvoSDK;
        return hud && hud->superview() == root->view().get() && hud->labelText() == text;
    }
    std::vector<std::string> eventNames() const
    {
        std::vector<std::string> names;
        for (const auto& report : reports->reports())
            for (const auto& record : report["records"])
                names.push_back(record.value("event_name", ""));
        return names;
    }

    foundation::SystemLogCapture log;
    foundation::ManualClock clock;
    ChannelServerScope server;
    std::shared_ptr<standin::AdService> ad;
    std::shared_ptr<standin::ReportService> reports;
    std::unique_ptr<standin::test::RunningServer> extra;
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(ui::Rect(0, 0, 375, 667));
    std::shared_ptr<ui::ViewController> root = std::make_shared<ui::ViewController>();
    std::shared_ptr<RecordingHovane> hovane = std::make_shared<RecordingHovane>();
    std::shared_ptr<RecordingAppDelegate> app = std::make_shared<RecordingAppDelegate>();
    std::shared_ptr<TarvoSDK> facade = std::make_shared<TarvoSDK>();
    std::shared_ptr<TarvoSDKBranch> branch;
    foundation::ObserverToken observer;
    std::vector<std::string> started;
    std::vector<std::string> offMainThread;

private:
    ui::Size m_screenSize;
};

} // namespace channeltest
