#pragma once

#include "../login/LoginRoadTestSupport.h"

#include "platform/core/HVGlobal.h"
#include "platform/core/HVUserInfo.h"

#include "os/ui/Application.h"
#include "os/ui/RefreshControl.h"
#include "os/ui/ScrollView.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace platformtest {

// The panel against the stand-in with user "u1" logged in (game 123); the
// coupon lists' replies come from scenarios built here.
class CouponPagesTest : public LoginRoadTest {
protected:
    void SetUp() override
    {
        LoginRoadTest::SetUp();
        auto user = std::make_shared<HVUserInfo>();
        user->userId = "u1";
        HVGlobal::global().setUserInfo(user);
    }
    void TearDown() override
    {
        HVGlobal::global().setUserInfo(nullptr);
        LoginRoadTest::TearDown();
    }

    // A discount coupon element as the server sends it.
    static nlohmann::json coupon(const std::string& id, const std::string& money = "5")
    {
        return { { "id", id }, { "money", money }, { "title", "券" + id }, { "game_type", 1 }, { "satisfy_type", 0 },
            { "num_type", 0 }, { "num", 0 }, { "take_num", 0 }, { "is_receive", false } };
    }
    static nlohmann::json voucher(const std::string& id, int64_t left = 5)
    {
        return { { "id", id }, { "djq_name", "代金券" + id }, { "money", "6" }, { "djq_num", left },
            { "is_receive", false }, { "gamename", "G" } };
    }
    // A list reply matched by its parameters; kept, so it answers every
    // matching request.
    static nlohmann::json listReply(const nlohmann::json& match, const nlohmann::json& list)
    {
        return { { "keep", true }, { "match", match },
            { "json", { { "code", 200 }, { "msg", "成功" }, { "data", { { "list", list } } } } } };
    }

    // Lets replies arrive (in real time, generously) while the manual clock
    // moves on, until the condition holds.
    bool settleUntil(const std::function<bool()>& done)
    {
        return waitFor([&] {
            settle(std::chrono::milliseconds(20));
            panel->layoutIfNeeded();
            return done();
        });
    }

    std::vector<nlohmann::ordered_json> parametersTo(const std::string& path) const
    {
        std::vector<nlohmann::ordered_json> found;
        for (const auto& request : requestsTo(path))
            found.push_back(request["parameters"]);
        return found;
    }

    // The "page" of each request to the path with the "type" (any when
    // empty), in order.
    std::vector<int64_t> pagesAsked(const std::string& path, const std::string& type = {}) const
    {
        std::vector<int64_t> pages;
        for (const auto& parameters : parametersTo(path)) {
            if (!type.empty() && parameters.value("type", std::string()) != type)
                continue;
            const auto& page = parameters["page"];
            pages.push_back(page.is_string() ? std::stoll(page.get<std::string>()) : page.get<int64_t>());
        }
        return pages;
    }

    bool toastShown(const std::string& text) const
    {
        const auto shown = panelToasts();
        return std::find(shown.begin(), shown.end(), text) != shown.end();
    }

    static bool tapText(const std::string& text)
    {
        return ui::Automation::tap(ui::ViewQuery { ui::ViewQuery::By::Text, text });
    }

    static void pullUp(ui::ScrollView& list) { list.refreshFooter()->beginRefreshing(); }
    static void pullDown(ui::ScrollView& list) { list.refreshHeader()->beginRefreshing(); }
    static bool endsWithNoMoreData(ui::ScrollView& list)
    {
        return list.refreshFooter()->state() == ui::RefreshState::NoMoreData;
    }
};

} // namespace platformtest
