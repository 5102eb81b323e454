#pragma once

#include "../../vendors/im/ImServiceTestSupport.h"
#include "../core/PlatformApiTestSupport.h"
#include "ImKitSessionTestSupport.h"

#include "platform/core/HVConfigure.h"
#include "platform/core/HVSDKResource.h"
#include "platform/im_chat/BubbleMessageCellData.h"
#include "platform/im_chat/ImKitEntry.h"
#include "platform/im_chat/MessageDataProvider.h"

#include "vendors/im/V2TIMListeners.h"
#include "vendors/im/V2TIMManager.h"
#include "vendors/im/kit/ImKitStrings.h"

#include "tools/standin-server/Response.h"
#include "tools/standin-server/Service.h"

#include "os/foundation/Bundle.h"
#include "os/foundation/Clock.h"
#include "os/foundation/RunLoop.h"
#include "os/foundation/SettleRunLoop.h"
#include "os/foundation/Sandbox.h"
#include "os/ui/ImageLoader.h"

#include "../../support/ScopedTempDir.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace chatcellstest {

inline constexpr const char* kChatSecret = "chat-cells-secret";
inline constexpr const char* kChatGroup = "@GAME#123_1";

// Collects the messages the logged-in client receives, as the chat does.
class ChatInbox final : public vendors::im::V2TIMAdvancedMsgListener {
public:
    void onRecvNewMessage(const vendors::im::V2TIMMessage& message) override
    {
        messages.push_back(std::make_shared<vendors::im::V2TIMMessage>(message));
    }
    std::vector<std::shared_ptr<vendors::im::V2TIMMessage>> messages;
};

// The chat's cells against the stand-ins over loopback: the IM service with
// one game group (owner "owner", administrator "admin1", members "member1",
// "mgr1" and the player "me"), the platform API whose admin check says YES
// for "mgr1" and "me", the assembled bundle's pictures and texts, a sandbox
// home of its own and the manual clock. "me" is logged in; other users'
// messages come through the IM control endpoint.
class ChatCellsTest : public platformtest::PlatformApiTest {
protected:
    void SetUp() override
    {
        PlatformApiTest::SetUp();
        foundation::setClock(&clock);
        foundation::setHomeDirectory(home.path());
        std::filesystem::create_directories(home / "Documents/com_tencent_imsdk_data/image");
        imkittest::useBundleResources();
        BubbleMessageCellData::resetDefaultsForTesting();
        service->loadScenario({ { "login", { { "users", platformUsers() } } } });
        im = std::make_unique<imtest::InProcessImServer>(scenario());
        ASSERT_TRUE(im->ready());
        vendors::im::V2TIMManager::sharedInstance().addAdvancedMsgListener(&inbox);
        ASSERT_TRUE(imkittest::loginKitUser("me", kChatSecret));
    }
    void TearDown() override
    {
        // Animations still running (fades, toasts) end on this test's clock,
        // so the shared animator's step timer does not outlive it and wait
        // on the next test's fresh clock.
        settle(std::chrono::seconds(3));
        vendors::im::V2TIMManager::sharedInstance().removeAdvancedMsgListener(&inbox);
        imkittest::endKitSession();
        im.reset();
        BubbleMessageCellData::resetDefaultsForTesting();
        imkittest::dropBundleResources();
        foundation::setHomeDirectory("");
        foundation::setClock(nullptr);
        PlatformApiTest::TearDown();
    }

    static nlohmann::json platformUsers()
    {
        nlohmann::json users = nlohmann::json::array();
        for (const char* id : { "owner", "admin1", "member1" })
            users.push_back({ { "id", id }, { "isAdmin", false } });
        for (const char* id : { "mgr1", "me" })
            users.push_back({ { "id", id }, { "isAdmin", true } });
        return users;
    }

    // The IM service's scenario; a test of other groups gives its own.
    virtual nlohmann::json scenario() const { return imScenario(); }

    static nlohmann::json imScenario()
    {
        const nlohmann::json members = nlohmann::json::array({ { { "userID", "admin1" }, { "role", 300 } },
            { { "userID", "member1" }, { "role", 200 }, { "nameCard", "群名片" } },
            { { "userID", "mgr1" }, { "role", 200 } }, { { "userID", "me" }, { "role", 200 } } });
        return { { "secret", kChatSecret },
            { "profiles",
                { { "member1", { { "nickName", "成员一" }, { "faceURL", "http://127.0.0.1:1/face.png" } } },
                    { "owner", { { "nickName", "群主" } } }, { "admin1", { { "nickName", "管理" } } },
                    { "mgr1", { { "nickName", "平台管理" } } } } },
            { "groups", { { kChatGroup, { { "owner", "owner" }, { "members", members } } } } } };
    }

    // Posts a message as another user through the control endpoint and waits
    // for it to arrive; null when it did not.
    std::shared_ptr<vendors::im::V2TIMMessage> receive(nlohmann::json message)
    {
        const size_t before = inbox.messages.size();
        if (im->control("message", message.dump()) != 200)
            return nullptr;
        if (!waitFor([&] { return inbox.messages.size() > before; }))
            return nullptr;
        return inbox.messages.back();
    }

    // A custom message from sender into the group (or to "me" when inGroup
    // is false), with cloud data when given.
    std::shared_ptr<vendors::im::V2TIMMessage> receiveCustom(const std::string& sender, const std::string& data,
        bool inGroup = true, const std::string& cloudCustomData = {})
    {
        nlohmann::json message = { { "sender", sender }, { "elemType", "custom" }, { "data", data } };
        if (inGroup)
            message["groupID"] = kChatGroup;
        else
            message["receiver"] = "me";
        if (!cloudCustomData.empty())
            message["cloudCustomData"] = cloudCustomData;
        return receive(std::move(message));
    }

    // Sends a message as "me" into the group; the stored message (isSelf).
    std::shared_ptr<vendors::im::V2TIMMessage> sendOwn(vendors::im::V2TIMMessage message)
    {
        std::shared_ptr<vendors::im::V2TIMMessage> stored;
        vendors::im::V2TIMManager::sharedInstance().sendMessage(message, "", kChatGroup,
            [&](const vendors::im::V2TIMMessage& sent) { stored = std::make_shared<vendors::im::V2TIMMessage>(sent); },
            [](int, const std::string&) {});
        EXPECT_TRUE(waitFor([&] { return stored != nullptr; }));
        return stored;
    }

    // Runs the main loop while the manual clock moves on in 10 ms steps.
    void settle(std::chrono::milliseconds duration) { foundation::test::settleMainRunLoop(clock, duration); }

    static std::string kitText(const char* key) { return vendors::im::ImKitStrings::shared().text(key); }

    foundation::ManualClock clock;
    testsupport::ScopedTempDir home { "chat-cells" };
    std::unique_ptr<imtest::InProcessImServer> im;
    ChatInbox inbox;
};

// Serves one PNG under /pictures/ and counts the requests.
class CountingPictures {
public:
    CountingPictures()
    {
        standin::Router router;
        const std::string bytes = pngBytes();
        auto requests = m_requests;
        m_mounted = router.mount("/pictures/", std::make_unique<standin::ServiceFunction>(
            [bytes, requests](const standin::Request& request, std::string_view) -> standin::Response {
                ++*requests;
                standin::StringResponse response { standin::http::status::ok, request.version() };
                response.set(standin::http::field::content_type, "image/png");
                response.body() = bytes;
                response.prepare_payload();
                return response;
            }));
        m_server = std::make_unique<standin::test::RunningServer>(std::move(router));
    }
    std::string url(const std::string& name) const
    {
        return "http://127.0.0.1:" + std::to_string(m_server->port()) + "/pictures/" + name;
    }
    int requests() const { return *m_requests; }
    bool ready() const { return m_mounted && m_server->listening(); }

private:
    static std::string pngBytes()
    {
        std::ifstream in(std::string(OSTREL_BUNDLE_DIR) + "/HVSDKResource.bundle/im_kit/msg_error@2x.png",
            std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::shared_ptr<std::atomic<int>> m_requests = std::make_shared<std::atomic<int>>(0);
    bool m_mounted = false;
    std::unique_ptr<standin::test::RunningServer> m_server;
};

} // namespace chatcellstest
