#pragma once

#include "../core/PlatformApiTestSupport.h"

#include "platform/core/HVConfigure.h"
#include "platform/core/HVFeature.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVGlobal.h"
#include "platform/core/HVNotification.h"
#include "platform/im_chat/ImKitEntry.h"
#include "platform/login/HVLoginHelper.h"
#include "platform/usercenter/HVUserController.h"

#include "os/foundation/Clock.h"
#include "os/foundation/RunLoop.h"
#include "os/ui/Automation.h"
#include "os/ui/ProgressHUD.h"
#include "os/ui/TextField.h"
#include "os/ui/Window.h"
#include "vendors/analytics/Analytics.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace platformtest {

// An IM client that writes each call into a log ("login u1 sig1",
// "getUsersInfo u1", "setSelfInfo face|nick|signature") and answers a login
// as told: at once with success or failure, or held until the test answers.
class RecordingImService : public ImKitService {
public:
    enum class LoginAnswer { Succeed, Fail, Hold };

    void initSDK(int32_t, int) override { log.push_back("initSDK"); }
    void login(const std::string& userId, const std::string& userSig, Success succ, Failure fail) override
    {
        log.push_back("login " + userId + " " + userSig);
        if (loginAnswer == LoginAnswer::Succeed)
            succ();
        else if (loginAnswer == LoginAnswer::Fail)
            fail(6206, "UserSig is expired");
        else
            held.push_back({ std::move(succ), std::move(fail) });
    }
    void logout(Success, Failure) override { log.push_back("logout"); }
    void getUsersInfo(const std::vector<std::string>& ids, ProfilesSuccess succ, Failure) override
    {
        log.push_back("getUsersInfo " + (ids.empty() ? std::string() : ids.front()));
        if (succ)
            succ(profiles);
    }
    void setSelfInfo(const ImUserFullInfo& info, Success, Failure) override
    {
        log.push_back("setSelfInfo " + info.faceURL.value_or("") + "|" + info.nickName.value_or("") + "|"
            + (info.selfSignature ? *info.selfSignature : "<unset>"));
    }

    LoginAnswer loginAnswer = LoginAnswer::Succeed;
    std::vector<std::pair<Success, Failure>> held;
    std::vector<ImUserFullInfo> profiles;
    std::vector<std::string> log;
};

// The platform API stand-in, the manual clock, the game window, a hidden
// floating-ball window and the panel with its navigator, and a recording IM
// client behind the IM entry. The login block writes its calls into
// loginCalls.
class LoginRoadTest : public PlatformApiTest {
protected:
    void SetUp() override
    {
        PlatformApiTest::SetUp();
        foundation::setClock(&m_clock);
        HVGlobal::resetForTesting();
        HVLoginHelper::resetForTesting();
        ImKitEntry::sharedInstance().resetForTesting();
        ImKitEntry::sharedInstance().setService(im);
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
        HVLoginHelper::resetForTesting();
        HVGlobal::resetForTesting();
        HVFeatureSettingHelper::defaultFeature().setFeature(nullptr);
        foundation::setClock(nullptr);
        PlatformApiTest::TearDown();
    }

    // Runs the main loop while the manual clock moves on in steps of 10 ms.
    void settle(std::chrono::milliseconds duration)
    {
        using namespace std::chrono_literals;
        foundation::RunLoop::main().runOnce(0ms);
        for (auto passed = 0ms; passed < duration; passed += 10ms) {
            m_clock.advance(10ms);
            foundation::RunLoop::main().runOnce(0ms);
        }
    }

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

    // A login reply's data for a user that enters the game at once.
    static nlohmann::json userData()
    {
        return { { "id", "u1" }, { "username", "user1" }, { "auto_token", "tok1" }, { "userSig", "sig1" },
            { "avatar", "http://face/1.png" }, { "nicename", "Nick" }, { "realType", "2" },
            { "isrealname", false }, { "noticeStatus", false }, { "isAdverts", false },
            { "altaccount", { { "username", "alt1" }, { "login_time", "1700000000" }, { "sign", "s1" } } } };
    }

    foundation::ManualClock m_clock;
    std::shared_ptr<RecordingImService> im = std::make_shared<RecordingImService>();
    std::shared_ptr<ui::Window> ball;
    std::shared_ptr<ui::Window> panel;
    std::shared_ptr<HVUserController> controller;
    std::vector<std::string> loginCalls;
};

} // namespace platformtest
