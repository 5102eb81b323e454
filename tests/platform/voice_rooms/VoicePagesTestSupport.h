#pragma once

#include "../core/PlatformApiTestSupport.h"

#include "platform/core/HVConfigure.h"
#include "platform/core/HVGlobal.h"
#include "platform/core/HVSDKResource.h"
#include "platform/core/HVUserInfo.h"
#include "platform/usercenter/HVUserController.h"
#include "platform/voice_rooms/HVVoiceInteractionRoomView.h"
#include "platform/voice_rooms/HVVoicePageView.h"
#include "platform/voice_rooms/HVVoicePrepareView.h"
#include "platform/voice_rooms/HVVoiceRoomListView.h"

#include "os/foundation/Bundle.h"
#include "os/foundation/Clock.h"
#include "os/foundation/SettleRunLoop.h"
#include "os/ui/Automation.h"
#include "os/ui/CollectionView.h"
#include "os/ui/ImageLoader.h"
#include "os/ui/RefreshControl.h"
#include "os/ui/TextField.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace voicepagetest {

// The voice page as a host of the main panel's kind shows it, against the
// in-process stand-in platform over loopback: the panel window (key, 390 ×
// 844) with the navigator at its root and a host page on it, into which the
// voice page is added and driven through pageDidLoad and pageDidShow. The
// manual clock runs the view layer; user "501" ("Demo", avatar served by the
// stand-in) is logged in to game 123.
class VoicePagesTest : public platformtest::PlatformApiTest {
protected:
    void SetUp() override
    {
        PlatformApiTest::SetUp();
        if (HasFatalFailure())
            return;
        foundation::setClock(&clock);
        foundation::Bundle::setMainBundlePath(OSTREL_BUNDLE_DIR);
        hv_resetSDKResourceBundleForTesting();
        auto user = std::make_shared<HVUserInfo>();
        user->userId = "501";
        user->nicename = "Demo";
        user->avatar = avatarUrl();
        HVGlobal::global().setUserInfo(user);

        window->setWindowLevel(HVConfigure::interfaceWindowLevel());
        window->setTag(static_cast<int>(HVConfigure::interfaceWindowTag()));
        window->setRootViewController(navigator);
        window->makeKeyAndVisible();
        navigator->pushView(host, false);
        window->layoutIfNeeded();
    }
    void TearDown() override
    {
        if (page)
            page->removeFromSuperview();
        page.reset();
        settle(std::chrono::seconds(2));
        window->setRootViewController(nullptr);
        ui::ImageLoader::shared().clearMemoryCache();
        foundation::Bundle::setMainBundlePath("");
        hv_resetSDKResourceBundleForTesting();
        foundation::setClock(nullptr);
        PlatformApiTest::TearDown();
    }

    // A room of game 123 as the scenario lists it.
    static nlohmann::json room(const std::string& id, const std::string& show, const std::string& name,
        const std::string& owner, const std::string& nick = "房主")
    {
        return { { "room_id", id }, { "room_id_show", show }, { "game_id", "123" }, { "name", name },
            { "owner", owner }, { "nick", nick }, { "cover", "" }, { "create_time", 1767225600 } };
    }
    // The "voice" section with the rooms given, "501" permitted.
    static nlohmann::json voiceScenario(const nlohmann::json& rooms, int64_t pageSize = 10)
    {
        return { { "voice", { { "pageSize", pageSize }, { "power", { { "501", 1 } } }, { "rooms", rooms },
                                { "nextRoomId", 4242 }, { "nextRoomIdShow", 1001 } } } };
    }
    std::string avatarUrl() const
    {
        return "http://127.0.0.1:" + std::to_string(server->port()) + "/sdk/advert/close.png";
    }

    // Hosts the voice page in the panel and shows it, as the main panel
    // does with a tab page; true once page 1 has been answered.
    bool showVoicePage()
    {
        page = std::make_shared<HVVoicePageView>();
        page->setFrame(host->bounds());
        host->addSubview(page);
        page->pageDidLoad();
        page->pageDidShow();
        return settleUntil([&] { return requestsTo("v1/Voice/list").size() == 1 && !isLoading(); });
    }
    HVVoiceRoomListView& list() { return *page->listView(); }
    // Taps the list's add button; the preparation page it pushed.
    std::shared_ptr<HVVoicePrepareView> tapAdd()
    {
        if (!ui::Automation::tap(ui::ViewQuery { ui::ViewQuery::By::Identifier, "voiceRoomList.add" }))
            return nullptr;
        return std::dynamic_pointer_cast<HVVoicePrepareView>(topPage());
    }
    // The preparation page once its permission check has shown a child and
    // the loading indicator has faded.
    std::shared_ptr<HVVoicePrepareView> openPreparePage()
    {
        auto prepare = tapAdd();
        if (!prepare || !settleUntil([&] { return prepare->showView() != nullptr; }))
            return nullptr;
        settle(std::chrono::milliseconds(500));
        return prepare;
    }
    bool isLoading()
    {
        const auto& grid = list().collectionView();
        return grid->refreshHeader()->isRefreshing() || grid->refreshFooter()->isRefreshing();
    }

    // Lets the run loop and the clock move on until the condition holds
    // (replies arrive in real time; timers and animations follow the manual
    // clock).
    bool settleUntil(const std::function<bool()>& done)
    {
        return waitFor([&] {
            settle(std::chrono::milliseconds(20));
            window->layoutIfNeeded();
            return done();
        });
    }
    // Runs the main loop while the manual clock moves on in 10 ms steps.
    void settle(std::chrono::milliseconds duration) { foundation::test::settleMainRunLoop(clock, duration); }

    // The parameters of the requests to a path, in order.
    std::vector<nlohmann::ordered_json> parametersTo(const std::string& path) const
    {
        std::vector<nlohmann::ordered_json> found;
        for (const auto& request : requestsTo(path))
            found.push_back(request["parameters"]);
        return found;
    }

    static bool tapText(const std::string& text)
    {
        return ui::Automation::tap(ui::ViewQuery { ui::ViewQuery::By::Text, text });
    }
    // Makes the field first responder by a tap and types the text.
    static bool typeInto(const ui::TextField& field, const std::string& text)
    {
        if (!ui::Automation::tap(field))
            return false;
        ui::Automation::type(text);
        return true;
    }

    std::shared_ptr<HVBaseView> topPage() const { return navigator->topView(); }
    // The room screen the creation form put on the page, if any.
    static std::shared_ptr<HVVoiceInteractionRoomView> roomScreenOn(const ui::View& page)
    {
        for (const auto& child : page.subviews()) {
            if (auto screen = std::dynamic_pointer_cast<HVVoiceInteractionRoomView>(child))
                return screen;
        }
        return nullptr;
    }

    foundation::ManualClock clock;
    std::shared_ptr<HVUserController> navigator = std::make_shared<HVUserController>();
    std::shared_ptr<HVBaseView> host = std::make_shared<HVBaseView>();
    std::shared_ptr<HVVoicePageView> page;
};

// The voice page shown on a game without rooms, "501" permitted.
class VoicePageShownTest : public VoicePagesTest {
protected:
    void SetUp() override
    {
        VoicePagesTest::SetUp();
        if (HasFatalFailure())
            return;
        service->loadScenario(voiceScenario(nlohmann::json::array()));
        ASSERT_TRUE(showVoicePage());
    }
};

} // namespace voicepagetest
