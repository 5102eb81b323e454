#pragma once

#include "../core/PlatformApiTestSupport.h"
#include "../../vendors/im/ImServiceTestSupport.h"

#include "platform/core/HVConfigure.h"
#include "platform/core/HVFeature.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVGlobal.h"
#include "platform/core/HVNotification.h"
#include "platform/core/HVSDKResource.h"
#include "platform/im_chat/ImKitEntry.h"
#include "platform/login/HVLoginHelper.h"
#include "platform/usercenter/HVUserController.h"

#include "os/foundation/Bundle.h"
#include "os/foundation/Clock.h"
#include "os/foundation/RunLoop.h"
#include "os/foundation/SettleRunLoop.h"
#include "os/ui/Automation.h"
#include "os/ui/ProgressHUD.h"
#include "os/ui/TextField.h"
#include "os/ui/Window.h"
#include "vendors/analytics/Analytics.h"
#include "vendors/im/V2TIMManager.h"
#include "vendors/voice_scenario/VoiceRoomClient.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace platformtest {

inline constexpr const char* kImSecret = "im-secret";

// The platform API stand-in, the IM stand-in service (user "u1" with a
// title and a self signature of its own), the manual clock, the game window,
// a hidden floating-ball window and the panel with its navigator; the IM
// entry is set up. The login block writes its calls into loginCalls.
class LoginRoadTest : public PlatformApiTest {
protected:
    void SetUp() override
    {
        PlatformApiTest::SetUp();
        foundation::setClock(&m_clock);
        HVGlobal::resetForTesting();
        HVLoginHelper::resetForTesting();
        im = std::make_unique<imtest::InProcessImServer>(nlohmann::json { { "secret", kImSecret },
            { "profiles",
                { { "u1",
                    { { "selfSignature", "my own words" },
                        { "customInfo", { { "RLevel", R"({"name":"王者","background":"http://bg/1.png"})" } } } } } } },
            { "groups",
                { { "g1", { { "owner", "owner" }, { "members", { { { "userID", "u1" } }, { { "userID", "u2" } }, { { "userID", "u3" } } } } } },
                    { "g2", { { "owner", "u1" } } }, { "g3", { { "owner", "u2" }, { "members", { { { "userID", "u1" } } } } } } } } });
        ASSERT_TRUE(im->ready());
        foundation::Settings::shared().setOverride("platform.apiHost", "127.0.0.1:" + std::to_string(server->port()));
        ImKitEntry::sharedInstance().setupWithAppId(HVConfigure::TIMAppId(), 0);
        vendors::analytics::Analytics::shared().reset();
        HVFeatureSettingHelper::defaultFeature().setFeature(HVFeature::feature());

        ball = std::make_shared<ui::Window>(ui::Rect(0, 100, dp(50), dp(50)));
        ball->setWindowLevel(HVConfigure::suspensionWindowLevel());
        ball->setTag(static_cast<int>(HVConfigure::suspensionWindowTag()));
        panel = std::make_shared<ui::Window>(ui::Rect(0, 0, 390, 844));
        panel->setWindowLevel(HVConfigure::interfaceWindowLevel());
        panel->setTag(static_cast<int>(HVConfigure::interfaceWindowTag()));
        controller = std::make_shared<HVUserController>();
        panel->setRootViewController(controller);
        panel->setHidden(false);
        panel->layoutIfNeeded();
        controller->setLoginCallBack([this](const std::string& time, const std::string& name, const std::string& sign) {
            loginCalls.push_back(time + "|" + name + "|" + sign);
        });
    }
    void TearDown() override
    {
        controller.reset();
        panel.reset();
        ball.reset();
        settle(std::chrono::seconds(3));
        ImKitEntry::sharedInstance().resetForTesting();
        vendors::im::V2TIMManager::resetForTesting();
        vendors::voice_scenario::VoiceRoomClient::resetForTesting();
        im.reset();
        HVLoginHelper::resetForTesting();
        HVGlobal::resetForTesting();
        HVFeatureSettingHelper::defaultFeature().setFeature(nullptr);
        foundation::setClock(nullptr);
        PlatformApiTest::TearDown();
    }

    // Runs the main loop while the manual clock moves on in steps of 10 ms.
    void settle(std::chrono::milliseconds duration) { foundation::test::settleMainRunLoop(m_clock, duration); }

    // Waits (in real time, generously) until the stand-in received `count`
    // requests to the path, then lets the replies arrive.
    bool waitForRequests(const std::string& path, size_t count)
    {
        return waitFor([&] { return requestsTo(path).size() >= count; });
    }

    // The texts of the HUDs showing on the panel window.
    std::vector<std::string> panelToasts() const
    {
        std::vector<std::string> texts;
        for (const auto& view : panel->subviews()) {
            if (auto hud = std::dynamic_pointer_cast<ui::ProgressHUD>(view); hud && hud->isShowing())
                texts.push_back(hud->labelText());
        }
        return texts;
    }

    static void type(ui::TextField& field, const std::string& text)
    {
        field.becomeFirstResponder();
        field.setText(text);
    }

    template<typename Page> std::shared_ptr<Page> rootAs() const
    {
        return std::dynamic_pointer_cast<Page>(controller->rootView());
    }
    template<typename Page> std::shared_ptr<Page> topAs() const
    {
        return std::dynamic_pointer_cast<Page>(controller->topView());
    }

    std::vector<std::string> analyticsEvents() const
    {
        std::vector<std::string> names;
        for (const auto& event : vendors::analytics::Analytics::shared().events()) {
            std::string line = event.name;
            for (const auto& [key, value] : event.attributes)
                line += " " + key + "=" + value;
            names.push_back(line);
        }
        return names;
    }

    // The IM login attempts the stand-in saw.
    size_t imLogins() const { return im->service().loginAttempts().size(); }

    // A login reply's data for a user that enters the game at once.
    static nlohmann::json userData(const std::string& id = "u1")
    {
        return { { "id", id }, { "username", "user1" }, { "auto_token", "tok1" },
            { "userSig", standin::ImService::signatureFor(kImSecret, id) },
            { "avatar", "http://face/1.png" }, { "nicename", "Nick" }, { "realType", "2" },
            { "isrealname", false }, { "noticeStatus", false }, { "isAdverts", false },
            { "altaccount", { { "username", "alt1" }, { "login_time", "1700000000" }, { "sign", "s1" } } } };
    }

    foundation::ManualClock m_clock;
    std::unique_ptr<imtest::InProcessImServer> im;
    std::shared_ptr<ui::Window> ball;
    std::shared_ptr<ui::Window> panel;
    std::shared_ptr<HVUserController> controller;
    std::vector<std::string> loginCalls;
};

// Points the main bundle at the one the build assembles (its Info names the
// app icon, and it has the pictures the pages draw) while alive.
struct BuiltBundle {
    BuiltBundle()
    {
        foundation::Bundle::setMainBundlePath(OSTREL_BUNDLE_DIR);
        hv_resetSDKResourceBundleForTesting();
    }
    ~BuiltBundle()
    {
        foundation::Bundle::setMainBundlePath("");
        hv_resetSDKResourceBundleForTesting();
    }
    BuiltBundle(const BuiltBundle&) = delete;
    BuiltBundle& operator=(const BuiltBundle&) = delete;
};

} // namespace platformtest
