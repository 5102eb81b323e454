#pragma once

#include "../login/LoginRoadTestSupport.h"

#include "os/ui/Automation.h"
#include "os/ui/Button.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace platformtest {

// The login road with the stand-in's login model serving user "u1" (the
// IM stand-in's user), its five alt accounts in pages of two and no
// default, and the notices the scenario gives. login() hands a login reply to
// the road as the login pages do and lets the first page come in.
class PostLoginTest : public LoginRoadTest {
protected:
    void SetUp() override
    {
        LoginRoadTest::SetUp();
        service->loadScenario(scenario());
    }

    // The scenario: "u1" with five alt accounts "a1" … "a5" and the extra
    // "replies" given.
    static nlohmann::json scenario(const nlohmann::json& replies = nlohmann::json::object())
    {
        nlohmann::json alts = nlohmann::json::array();
        for (int i = 1; i <= 5; ++i) {
            const std::string n = std::to_string(i);
            alts.push_back({ { "id", "70" + n }, { "username", "a" + n }, { "nickname", "小号" + n },
                { "show_username", "show" + n }, { "login_time", "170000000" + n }, { "sign", "s" + n } });
        }
        return { { "replies", replies },
            { "login",
                { { "secret", kImSecret }, { "altPageSize", 2 },
                    { "users", { { { "id", "u1" }, { "username", "user1" }, { "altaccounts", alts } } } } } } };
    }

    // A user without a default alt account, verified unless told.
    static nlohmann::json postLoginUser(bool verified = true)
    {
        auto data = userData();
        data.erase("altaccount");
        data["isrealname"] = verified;
        return data;
    }

    void login(const nlohmann::json& data)
    {
        HVGlobal::global().setLoginState(HVLoginStateRequesting);
        HVLoginHelper::processWithUserInfo(data, "13800138000", HVLoginStyleMobile, false);
        settle(std::chrono::milliseconds(500));
        panel->layoutIfNeeded();
    }

    // Lets the run loop and the clock move on until the condition holds
    // (replies arrive in real time; animations follow the manual clock).
    bool settleUntil(const std::function<bool()>& done)
    {
        return waitFor([&] {
            settle(std::chrono::milliseconds(20));
            panel->layoutIfNeeded();
            return done();
        });
    }

    static bool tapText(const std::string& text)
    {
        return ui::Automation::tap(ui::ViewQuery { ui::ViewQuery::By::Text, text });
    }

    bool toastShown(const std::string& text) const
    {
        const auto shown = panelToasts();
        return std::find(shown.begin(), shown.end(), text) != shown.end();
    }

    // The parameters of the requests to a path, in order.
    std::vector<nlohmann::ordered_json> parametersTo(const std::string& path) const
    {
        std::vector<nlohmann::ordered_json> found;
        for (const auto& request : requestsTo(path))
            found.push_back(request["parameters"]);
        return found;
    }
};

} // namespace platformtest
