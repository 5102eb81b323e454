#pragma once

#include "../../vendors/im/ImServiceTestSupport.h"
#include "../core/PlatformApiTestSupport.h"
#include "../im_chat/ImKitSessionTestSupport.h"

#include "platform/account/HVBindPhoneView.h"
#include "platform/core/HVAlertHelper.h"
#include "platform/core/HVConfigure.h"
#include "platform/core/HVGlobal.h"
#include "platform/core/HVUserInfo.h"
#include "platform/usercenter/HVUserController.h"

#include "vendors/im/V2TIMListeners.h"
#include "vendors/im/V2TIMManager.h"

#include "os/foundation/Clock.h"
#include "os/foundation/Sandbox.h"
#include "os/foundation/SettleRunLoop.h"
#include "os/ui/Automation.h"
#include "os/ui/Button.h"
#include "os/ui/View.h"
#include "os/ui/Window.h"

#include "../../support/ScopedTempDir.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace grouptest {

inline constexpr const char* kGroupSecret = "group-pages-secret";
// The binding alert's message before joining a group.
inline constexpr const char* kJoinPhoneText = "进入群聊需要绑定手机号,您尚未绑定手机号, 是否立即绑定?";

// A second IM client, as another player's phone: it logs in and hears the
// join requests of the groups it manages and the groups' REST custom data.
class SecondClient final : public vendors::im::V2TIMGroupListener {
public:
    void onReceiveJoinApplication(const std::string& groupID, const vendors::im::V2TIMGroupMemberInfo& member,
        const std::string& reason) override
    {
        applications.push_back(groupID + ":" + member.userID + ":" + reason);
    }
    void onReceiveRESTCustomData(const std::string& groupID, const std::string& data) override
    {
        customData.push_back(groupID + ":" + data);
    }
    vendors::im::V2TIMManager manager;
    std::vector<std::string> applications;
    // The group REST custom data heard, as "group:data".
    std::vector<std::string> customData;
};

// The group pages in the panel against the stand-ins over loopback: the
// platform API whose chat tools read the IM service's groups, the IM
// service, the assembled bundle's pictures and texts, the manual clock and
// "me" (phone bound, nickname "小明") logged in to both. The panel window
// (the key window, 390 × 844) has the navigator at its root and a host view
// above it on which the pages open. Game 123's groups: "@GAME#123_1" free
// to join, "@GAME#123_2" with "me" as member, "@GAME#123_3" with approval,
// "@GAME#123_4" closed; "@USER#7" is a player group that "me" owns with
// the members "m2" and "m3".
class GroupPagesTest : public platformtest::PlatformApiTest {
protected:
    void SetUp() override
    {
        PlatformApiTest::SetUp();
        if (HasFatalFailure())
            return;
        foundation::setClock(&clock);
        std::filesystem::create_directories(home / "Documents");
        foundation::setHomeDirectory(home.path());
        imkittest::useBundleResources();
        im = std::make_unique<imtest::InProcessImServer>(scenario());
        ASSERT_TRUE(im->ready());
        service->setImService(im->sharedService());
        auto user = std::make_shared<HVUserInfo>();
        user->userId = "me";
        user->nicename = "小明";
        user->mobile = "13800000000";
        HVGlobal::global().setUserInfo(user);

        window->setWindowLevel(HVConfigure::interfaceWindowLevel());
        window->setTag(static_cast<int>(HVConfigure::interfaceWindowTag()));
        window->setRootViewController(navigator);
        window->makeKeyAndVisible();
        host->setFrame({ 0, 0, 390, 700 });
        window->addSubview(host);

        ASSERT_TRUE(imkittest::loginKitUser("me", kGroupSecret));
    }
    void TearDown() override
    {
        settle(std::chrono::seconds(3));
        host->removeFromSuperview();
        window->setRootViewController(nullptr);
        for (auto& [id, client] : clients)
            client->manager.removeGroupListener(client.get());
        clients.clear();
        imkittest::endKitSession();
        service->setImService(nullptr);
        im.reset();
        imkittest::dropBundleResources();
        foundation::setHomeDirectory("");
        foundation::setClock(nullptr);
        PlatformApiTest::TearDown();
    }

    // The IM scenario a fixture starts with; the group pages' by default.
    virtual nlohmann::json scenario() const { return imScenario(); }
    static nlohmann::json imScenario()
    {
        std::string text = R"({"secret": ")";
        text += kGroupSecret;
        text += R"(",
            "profiles": {"me": {"nickName": "小明"}},
            "groups": {
                "@GAME#123_1": {"owner": "owner", "groupName": "官方一群", "introduction": "欢迎",
                                "members": [{"userID": "m1"}]},
                "@GAME#123_2": {"owner": "owner", "groupName": "官方二群", "members": [{"userID": "me"}]},
                "@GAME#123_3": {"owner": "owner", "groupName": "审核群", "groupAddOpt": 1},
                "@GAME#123_4": {"owner": "owner", "groupName": "关闭群", "groupAddOpt": 0},
                "@USER#7": {"owner": "me", "groupName": "我的群",
                            "members": [{"userID": "m2"}, {"userID": "m3", "role": 300}]}}})";
        return nlohmann::json::parse(text);
    }

    // A second client logged in as userId.
    SecondClient& secondClient(const std::string& userId)
    {
        auto& slot = clients[userId];
        if (slot)
            return *slot;
        slot = std::make_unique<SecondClient>();
        EXPECT_TRUE(slot->manager.initSDK(HVConfigure::TIMAppId(), {}));
        slot->manager.addGroupListener(slot.get());
        bool done = false;
        slot->manager.login(userId, standin::ImService::signatureFor(kGroupSecret, userId), [&] { done = true; },
            [&](int, const std::string&) { done = true; });
        EXPECT_TRUE(waitFor([&] { return done; }));
        return *slot;
    }

    // The members of a group as the IM service keeps them.
    std::vector<std::string> membersOf(const std::string& groupId)
    {
        std::vector<std::string> ids;
        const auto group = im->service().groupRecord(groupId);
        if (group) {
            for (const auto& member : (*group)["members"])
                ids.push_back(member["userID"]);
        }
        return ids;
    }

    void setMobile(const std::string& mobile) { HVGlobal::global().userInfo()->mobile = mobile; }

    // The top page of the panel navigator.
    std::shared_ptr<HVBaseView> topPage() const { return navigator->topView(); }

    // Taps a shown view by its text; false when none shows.
    static bool tapText(const std::string& text) { return ui::Automation::tap({ ui::ViewQuery::By::Text, text }); }

    // Runs the main loop while the manual clock moves on in 10 ms steps.
    void settle(std::chrono::milliseconds duration) { foundation::test::settleMainRunLoop(clock, duration); }

    foundation::ManualClock clock;
    testsupport::ScopedTempDir home { "group-pages" };
    std::unique_ptr<imtest::InProcessImServer> im;
    std::shared_ptr<HVUserController> navigator = std::make_shared<HVUserController>();
    std::shared_ptr<ui::View> host = std::make_shared<ui::View>();
    std::map<std::string, std::unique_ptr<SecondClient>> clients;
};

} // namespace grouptest
