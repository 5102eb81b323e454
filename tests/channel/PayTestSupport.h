#pragma once

#include "ChannelServerSupport.h"

#include "channel/TarvoSDK.h"
#include "channel/branch/HovaneSDKCalls.h"
#include "channel/branch/TarvoSDKBranch_Pellin.h"
#include "channel/core/TarvoSDKStatus.h"

#include "os/foundation/Clock.h"
#include "os/ui/Application.h"
#include "os/ui/Automation.h"
#include "os/ui/Screen.h"
#include "os/ui/ViewController.h"
#include "os/ui/Window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace paytest {

inline std::string k(const char* key)
{
    return tarvoSDKStr(key);
}

// The platform SDK double: records the pay page calls and keeps the pay
// block, so a test answers as the platform would.
class PayHovane final : public HovaneSDKCalls {
public:
    void loadPayPageWithRoleId(const std::string& roleId, const std::string& serverId, const std::string& name,
        const std::string& desc, const std::string& money, const std::string& attach, HVPayCallBack callback) override
    {
        pays.push_back({ roleId, serverId, name, desc, money, attach });
        payBlock = std::move(callback);
    }
    void uploadRoleInfoWithRoleId(const std::string& roleId, const std::string&, const std::string&,
        const std::string& zoneId, const std::string&, const std::string&, HVUploadRoleHandler) override
    {
        roles.push_back({ roleId, zoneId });
    }

    std::vector<std::vector<std::string>> pays;
    std::vector<std::vector<std::string>> roles;
    HVPayCallBack payBlock;
};

// The platform branch whose real-name registration keeps its callback, so a
// test can answer it.
class RealNameBranch final : public TarvoSDKBranch_Pellin {
public:
    void doTarvoSDKChannelRealNameRegister(int32_t kind, RealNameCallback callback) override
    {
        registrations.push_back(kind);
        realNameCallback = std::move(callback);
    }
    std::vector<int32_t> registrations;
    RealNameCallback realNameCallback;
};

class RecordingApp final : public TarvoSDKDelegate {
public:
    void initTarvoSDKSuccess(const nlohmann::json&) override {}
    void initTarvoSDKFail(const nlohmann::json&) override {}
    void loginTarvoSDKSuccess(const nlohmann::json&) override {}
    void loginTarvoSDKFail(const nlohmann::json&) override {}
    void logoutTarvoSDKSuccess(const nlohmann::json&) override {}
    void logoutTarvoSDKFail(const nlohmann::json&) override {}
    void RegchargTarvoSDKSuccess(const nlohmann::json& r) override { answers.push_back({ "success", r }); }
    void RegchargTarvoSDKFail(const nlohmann::json& r) override { answers.push_back({ "fail", r }); }
    void openTarvoSDKUserCenter() override {}
    void closeTarvoSDKUserCenter() override {}

    std::vector<std::pair<std::string, nlohmann::json>> answers;
};

// The stand-in channel server with the test's "pay" scenario, a logged-in
// user, a 375 × 667 key window with a root controller, the platform branch
// (with a registration that answers when asked) over the pay double, a
// facade with a recording app, and the manual clock.
class PayFixture : public ::testing::Test {
protected:
    explicit PayFixture(nlohmann::json pay = nlohmann::json::object())
        : server(nlohmann::json { { "pay", std::move(pay) } })
    {
    }
    void SetUp() override
    {
        foundation::setClock(&clock);
        m_screenSize = ui::Screen::mainScreen().bounds().size;
        ui::Screen::mainScreen().setBounds(ui::Size(375, 667));
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        HovaneSDKCalls::install(hovane);
        TarvoSDKBranch::useTarvoSDKInstanceForTesting(branch);
        TarvoSDKUtils& utils = TarvoSDKUtils::getSharedInstance();
        utils.TarvoSDKDomain = server.base("", "TarvoSDKServerUrl2");
        utils.TarvoSDKUserId = "u-100";
        TarvoSDKStatus::statusTarvoSDK().channelUserIdTarvoSDK = "cu-7";
        facade->setTarvoSDKDelegate(app);
        branch->setDelegate(facade);
    }
    void TearDown() override
    {
        // Toasts leave, so the shared HUD is free for the next test.
        ui::Automation::advance(clock, std::chrono::seconds(10));
        window->setHidden(true);
        HovaneSDKCalls::install(nullptr);
        TarvoSDKUtils::getSharedInstance().TarvoSDKUserId.clear();
        TarvoSDKStatus::statusTarvoSDK().channelUserIdTarvoSDK.clear();
        ui::Screen::mainScreen().setBounds(m_screenSize);
        foundation::setClock(nullptr);
    }

    // The requests the server received on the path of the table key.
    nlohmann::json requestsTo(const char* pathKey) const
    {
        nlohmann::json found = nlohmann::json::array();
        for (const auto& request : server.service().receivedRequests()) {
            if (request["path"].get<std::string>().ends_with("/" + k(pathKey)))
                found.push_back(request["fields"]);
        }
        return found;
    }
    bool runUntil(const std::function<bool()>& done) { return channeltest::ChannelServerScope::runMainUntil(done); }
    // Lets queued main-queue work and replies in flight settle.
    void settle()
    {
        for (int i = 0; i < 20; ++i)
            foundation::RunLoop::main().runUntil([] { return false; }, std::chrono::milliseconds(10));
    }

    // A toast fades in on the clock: true once the text shows.
    bool toastShown(const std::string& text)
    {
        return runUntil([&] {
            ui::Automation::advance(clock, std::chrono::milliseconds(100));
            return ui::Automation::isTextShown(text);
        });
    }

    nlohmann::json purchase(bool withExtra = true) const
    {
        nlohmann::json p = { { "TarvoSDK_IOS_PRODUCT_NAME", "60 钻石" }, { "TarvoSDK_IOS_PRODUCT_ID", "game.gem60" },
            { "TarvoSDK_IOS_PRODUCT_DESC", "一小袋钻石" }, { "TarvoSDK_IOS_PRODUCT_PRICE", "6" },
            { "TarvoSDK_IOS_CP_ORDERID", "cp-1" }, { "TarvoSDK_IOS_GOODS_NUM", "1" },
            { "TarvoSDK_IOS_ROLE_ID", "r-1" }, { "TarvoSDK_IOS_ROLE_NAME", "阿青" }, { "TarvoSDK_IOS_ROLE_LEVEL", "12" },
            { "TarvoSDK_IOS_SERVER_ID", "s-3" }, { "TarvoSDK_IOS_SERVER_NAME", "三区" } };
        if (withExtra)
            p["TarvoSDK_IOS_EXTRA"] = "extra text";
        return p;
    }

    mutable channeltest::ChannelServerScope server;
    foundation::ManualClock clock;
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(ui::Rect(0, 0, 375, 667));
    std::shared_ptr<ui::ViewController> root = std::make_shared<ui::ViewController>();
    std::shared_ptr<PayHovane> hovane = std::make_shared<PayHovane>();
    std::shared_ptr<RealNameBranch> branch = std::make_shared<RealNameBranch>();
    std::shared_ptr<TarvoSDK> facade = std::make_shared<TarvoSDK>();
    std::shared_ptr<RecordingApp> app = std::make_shared<RecordingApp>();

private:
    ui::Size m_screenSize;
};

} // namespace paytest
