#pragma once

#include "LoginRoadTestSupport.h"

#include "platform/core/HVKeychainHelper.h"

#include "os/ui/Automation.h"
#include "os/ui/Button.h"
#include "os/ui/TextField.h"

#include "../core/KeyboardCover.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

namespace platformtest {

// The login road with the stand-in's accounts: SMS code "2468", the user
// 502 ("ann", 13800000002, password "ann-old-pw") and the taken name
// "taken1". Pages are opened on the panel and driven by taps and typing.
class RegisterPageTest : public LoginRoadTest {
protected:
    void SetUp() override
    {
        LoginRoadTest::SetUp();
        loadAccounts({});
    }

    // The accounts, with scripted replies of their own for some paths.
    void loadAccounts(nlohmann::json replies)
    {
        nlohmann::json scenario = { { "login",
            { { "secret", kImSecret }, { "smsCode", "2468" },
                { "users",
                    { { { "id", "502" }, { "username", "ann" }, { "mobile", "13800000002" }, { "realType", "2" },
                        { "password", "ann-old-pw" } } } },
                { "takenNames", { "taken1" } } } } };
        if (!replies.is_null())
            scenario["replies"] = std::move(replies);
        service->loadScenario(scenario);
    }

    // The page pushed on the panel above a first page, laid out.
    template<typename Page> std::shared_ptr<Page> open(std::shared_ptr<Page> page = std::make_shared<Page>())
    {
        controller->setRootView(std::make_shared<HVBaseView>());
        controller->pushView(page, true);
        settle(std::chrono::seconds(1));
        panel->layoutIfNeeded();
        return page;
    }

    // Taps the view as a player would, on the panel as it is drawn; the view
    // must be shown. Keys lying over it are put away with the return key
    // first.
    void tap(const ui::View& view)
    {
        panel->layoutIfNeeded();
        testsupport::putKeyboardAwayFrom(view);
        ASSERT_TRUE(ui::Automation::tap(view));
    }
    // Taps the field, clears it and types the text.
    void typeInto(ui::TextField& field, const std::string& text)
    {
        tap(field);
        field.setText("");
        if (!text.empty())
            ui::Automation::type(text);
    }

    bool toastShown(const std::string& text) const
    {
        const auto shown = panelToasts();
        return std::find(shown.begin(), shown.end(), text) != shown.end();
    }
    // The newest toast on the panel; "" when none shows.
    std::string lastToast() const
    {
        const auto shown = panelToasts();
        return shown.empty() ? std::string() : shown.back();
    }
    // Whether an analytics event of that name carries the attribute text.
    bool analyticsHas(const std::string& name, const std::string& attribute) const
    {
        const auto events = analyticsEvents();
        return std::any_of(events.begin(), events.end(), [&](const std::string& line) {
            return line.starts_with(name + " ") && line.find(attribute) != std::string::npos;
        });
    }
};

} // namespace platformtest
