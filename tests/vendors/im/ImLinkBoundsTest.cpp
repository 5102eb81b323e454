#include "vendors/im/ImTransport.h"
#include "vendors/im/V2TIMManager.h"

#include "ImServiceTestSupport.h"

#include "os/foundation/Clock.h"
#include "os/foundation/RunLoop.h"
#include "os/foundation/Sandbox.h"
#include "support/ScopedTempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The IM client's link when the service stops answering, and the messages
// that have not left the device when the client goes: the time the bounds
// measure is a manual clock the tests step, the service a real one.

namespace vendors::im::linkbounds {
namespace {

using namespace std::chrono_literals;

constexpr const char* kBoundsSecret = "im-bounds-secret";
constexpr int kReplyBoundSeconds = 5;
constexpr int kKeepAliveSeconds = 10;

bool waitFor(const std::function<bool()>& done)
{
    return foundation::RunLoop::main().runUntil(done, 20000ms);
}

// Runs the main loop a while, for what is due at the clock's time to run
// (it runs at the loop's next turn; what is not due must not).
void settle()
{
    foundation::RunLoop::main().runUntil([] { return false; }, 200ms);
}

class ConnectionCount : public V2TIMSDKListener {
public:
    void onConnectSuccess() override { ++connected; }
    int connected = 0;
};

struct Client {
    V2TIMManager manager;
    ConnectionCount connections;
};

// The outcome of one call: 0 or the failure's code, and what succ got.
struct Outcome {
    std::optional<int> code;
    V2TIMMessage message;
    int completions = 0;
};

class ImLinkBoundsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.ready());
        foundation::setHomeDirectory(home.path());
        foundation::setClock(&clock);
        foundation::Settings::shared().setOverride(V2TIMManager::kReplyTimeoutSetting, kReplyBoundSeconds);
        // A bound given as a command line gives it: as text.
        foundation::Settings::shared().setOverride(V2TIMManager::kKeepAliveSetting, std::to_string(kKeepAliveSeconds));
    }
    void TearDown() override
    {
        clients.clear();
        foundation::setClock(nullptr);
        foundation::setHomeDirectory("");
    }

    // A new client logged in as the user (a quit client's successor).
    Client& login(const std::string& userId)
    {
        std::unique_ptr<Client>& slot = clients[userId];
        slot = std::make_unique<Client>();
        EXPECT_TRUE(slot->manager.initSDK(1400000001, {}));
        slot->manager.addSDKListener(&slot->connections);
        Outcome outcome;
        slot->manager.login(userId, standin::ImService::signatureFor(kBoundsSecret, userId), [&] { outcome.code = 0; },
            [&](int code, const std::string&) { outcome.code = code; });
        EXPECT_TRUE(waitFor([&] { return outcome.code.has_value(); }));
        EXPECT_EQ(outcome.code.value_or(-1), 0) << userId;
        return *slot;
    }

    // Starts a send into the group; outcome fills as it ends.
    static void send(Client& from, const V2TIMMessage& message, Outcome& outcome)
    {
        from.manager.sendMessage(message, "", "g-chat",
            [&outcome](const V2TIMMessage& sent) {
                ++outcome.completions;
                outcome.code = 0;
                outcome.message = sent;
            },
            [&outcome](int code, const std::string&) {
                ++outcome.completions;
                outcome.code = code;
            });
    }

    static std::vector<V2TIMMessage> groupHistory(Client& of)
    {
        std::optional<std::vector<V2TIMMessage>> page;
        of.manager.getGroupHistoryMessageList("g-chat", 20, nullptr, [&](const auto& messages) { page = messages; },
            [&](int, const std::string&) { page = std::vector<V2TIMMessage>(); });
        EXPECT_TRUE(waitFor([&] { return page.has_value(); }));
        return page.value_or(std::vector<V2TIMMessage>());
    }

    // The texts (or "image") the service stored, each as often as stored.
    std::vector<std::string> storedTexts()
    {
        std::vector<std::string> texts;
        const nlohmann::json state = server.state();
        for (const nlohmann::json& message : state["messages"])
            texts.push_back(message.value("elemType", "") == "image" ? "image" : message.value("text", ""));
        return texts;
    }

    bool control(const std::string& operation, const nlohmann::json& body)
    {
        return server.control(operation, body.dump()) == 200u;
    }

    // The logins of the user the service answered with success.
    size_t logins(const std::string& userId)
    {
        size_t count = 0;
        for (const nlohmann::json& attempt : server.service().loginAttempts())
            count += attempt.value("userId", "") == userId && attempt.value("code", -1) == 0 ? 1 : 0;
        return count;
    }

    size_t refusedLogins(const std::string& userId)
    {
        size_t count = 0;
        for (const nlohmann::json& attempt : server.service().loginAttempts())
            count += attempt.value("userId", "") == userId && attempt.value("code", 0) == 6002 ? 1 : 0;
        return count;
    }

    // A call that goes to the service and back, so that what was sent
    // before it was answered too.
    static bool roundTrip(Client& on)
    {
        bool done = false;
        on.manager.getUsersInfo({ "a" }, [&](const auto&) { done = true; }, [&](int, const std::string&) { done = true; });
        return waitFor([&] { return done; });
    }

    testsupport::ScopedTempDir home { "im-bounds" };
    foundation::ManualClock clock;
    imtest::InProcessImServer server { { { "secret", kBoundsSecret },
        { "groups",
            { { "g-chat",
                { { "owner", "owner" },
                    { "members", nlohmann::json::array({ { { "userID", "a" } }, { { "userID", "b" } } }) } } } } } } };
    std::map<std::string, std::unique_ptr<Client>> clients;
};

// The service takes a text but its answer never comes: at the reply bound
// the send fails as timed out, once (the late answer changes nothing). Sent
// again, the service answers with the message it kept: one message, one id.
// A call that is answered in time is not ended by the bound.
TEST_F(ImLinkBoundsTest, ASendUnansweredWithinTheBoundFailsAndItsResendIsKeptOnce)
{
    Client& a = login("a");
    const V2TIMMessage text = a.manager.createTextMessage("无回音");
    ASSERT_TRUE(control("hold", { { "userId", "a" }, { "held", true } }));
    Outcome first;
    send(a, text, first);
    ASSERT_TRUE(waitFor([&] { return storedTexts() == std::vector<std::string> { "无回音" }; }));
    clock.advance(std::chrono::seconds(kReplyBoundSeconds) - 1ms);
    settle();
    EXPECT_FALSE(first.code.has_value()) << "not before the bound";
    clock.advance(1ms);
    ASSERT_TRUE(waitFor([&] { return first.code.has_value(); }));
    EXPECT_EQ(*first.code, ImTransport::kRequestTimedOut);

    // The held answer comes late, and is dropped.
    ASSERT_TRUE(control("hold", { { "userId", "a" }, { "held", false } }));
    ASSERT_TRUE(roundTrip(a));
    EXPECT_EQ(first.completions, 1);

    Outcome again;
    send(a, text, again);
    ASSERT_TRUE(waitFor([&] { return again.code.has_value(); }));
    ASSERT_EQ(*again.code, 0);
    EXPECT_EQ(storedTexts(), std::vector<std::string> { "无回音" });
    EXPECT_EQ(again.message.msgID, server.state()["messages"][0].value("msgID", ""));
    clock.advance(std::chrono::seconds(kReplyBoundSeconds));
    ASSERT_TRUE(roundTrip(a));
    EXPECT_EQ(again.completions, 1) << "an answered call is not timed out later";

    // Another message is another message, though its text is the same.
    Outcome other;
    send(a, a.manager.createTextMessage("无回音"), other);
    ASSERT_TRUE(waitFor([&] { return other.code.has_value(); }));
    EXPECT_EQ(storedTexts(), (std::vector<std::string> { "无回音", "无回音" }));
}

// A link whose pings are answered stays up through many quiet periods. One
// that answers nothing (its answers held, the socket open) is pinged after a
// quiet period and taken as lost after the next: the client logs in again
// on a new connection, its listeners hear it back, and what was written to
// it meanwhile is in its history.
TEST_F(ImLinkBoundsTest, ALinkThatAnswersNoPingIsTakenAsLostAndLogsInAgain)
{
    Client& a = login("a");
    Client& b = login("b");
    const size_t loginsBefore = logins("a");
    for (int period = 0; period < 4; ++period) {
        clock.advance(std::chrono::seconds(kKeepAliveSeconds));
        // The ping, if one went, is answered before this call's reply.
        ASSERT_TRUE(roundTrip(a));
    }
    EXPECT_EQ(logins("a"), loginsBefore) << "an answering link stays";

    ASSERT_TRUE(control("hold", { { "userId", "a" }, { "held", true } }));
    Outcome written;
    send(b, b.manager.createTextMessage("掉线时写的"), written);
    ASSERT_TRUE(waitFor([&] { return written.code.has_value(); }));
    const int connectedBefore = a.connections.connected;
    // The period of the last round trip ends; the next one is quiet and
    // ends with a ping, unanswered through the one after.
    clock.advance(std::chrono::seconds(kKeepAliveSeconds));
    settle();
    clock.advance(std::chrono::seconds(kKeepAliveSeconds));
    settle();
    clock.advance(std::chrono::seconds(kKeepAliveSeconds) - 1ms);
    settle();
    EXPECT_EQ(logins("a"), loginsBefore) << "not before the second quiet period ends";
    EXPECT_EQ(a.connections.connected, connectedBefore);
    clock.advance(1ms);
    ASSERT_TRUE(waitFor([&] { return a.connections.connected > connectedBefore; }));
    EXPECT_EQ(logins("a"), loginsBefore + 1);
    const std::vector<V2TIMMessage> history = groupHistory(a);
    ASSERT_FALSE(history.empty());
    ASSERT_TRUE(history.front().textElem);
    EXPECT_EQ(history.front().textElem->text, "掉线时写的");
}

// A text held for the link and a photo still uploading when the client
// goes without a logout (a quit, a crash) are on the device: the next
// client of the user shows both failed, the photo with its file, and each
// sent from there reaches the service once. While the first client still
// sends the photo its history does not show the kept copy twice.
TEST_F(ImLinkBoundsTest, MessagesThatHaveNotLeftWhenTheClientGoesComeBackFailedAndAreSentOnce)
{
    const std::string photo = foundation::documentsDirectory() + "/heart.png";
    std::filesystem::create_directories(foundation::documentsDirectory());
    std::filesystem::copy_file(std::string(OSTREL_SOURCE_DIR) + "/demo/game/heart.png", photo);
    // Gone while the photo uploads, the link up.
    {
        Client& a = login("a");
        ASSERT_TRUE(control("delay", { { "op", "upload" }, { "userId", "a" }, { "ms", 600000 }, { "every", true } }));
        Outcome uploading;
        send(a, a.manager.createImageMessage(photo), uploading);
        ASSERT_TRUE(waitFor([&] { return !server.state()["delayed"].empty(); }));
        EXPECT_TRUE(groupHistory(a).empty()) << "the uploading photo shows in its own row alone";
        EXPECT_FALSE(uploading.code.has_value());
        clients.erase("a");
    }
    // Gone while the text waits for the link.
    {
        Client& a = login("a");
        const size_t refused = refusedLogins("a");
        ASSERT_TRUE(control("offline", { { "userId", "a" }, { "offline", true } }));
        ASSERT_TRUE(waitFor([&] { return refusedLogins("a") > refused; }));
        Outcome held;
        send(a, a.manager.createTextMessage("等网时退出"), held);
        settle();
        EXPECT_FALSE(held.code.has_value());
        clients.erase("a");
    }
    ASSERT_TRUE(control("offline", { { "userId", "a" }, { "offline", false } }));

    Client& again = login("a");
    std::vector<V2TIMMessage> kept = groupHistory(again);
    ASSERT_EQ(kept.size(), 2u);
    for (const V2TIMMessage& message : kept) {
        EXPECT_EQ(message.status, V2TIM_MSG_STATUS_SEND_FAIL);
        EXPECT_TRUE(message.isSelf);
    }
    const V2TIMMessage& text = kept[0].textElem ? kept[0] : kept[1];
    const V2TIMMessage& image = kept[0].imageElem ? kept[0] : kept[1];
    ASSERT_TRUE(text.textElem && image.imageElem);
    EXPECT_EQ(text.textElem->text, "等网时退出");
    EXPECT_EQ(image.imageElem->path, photo);

    for (const V2TIMMessage* message : { &text, &image }) {
        Outcome sent;
        send(again, *message, sent);
        // The upload's delay holds every piece until let go.
        ASSERT_TRUE(waitFor([&] {
            server.service().releaseDelayed("a", "upload");
            return sent.code.has_value();
        }));
        EXPECT_EQ(*sent.code, 0);
    }
    std::vector<std::string> stored = storedTexts();
    std::sort(stored.begin(), stored.end());
    EXPECT_EQ(stored, (std::vector<std::string> { "image", "等网时退出" }));
    kept = groupHistory(again);
    ASSERT_EQ(kept.size(), 2u) << "the sent copies alone";
    for (const V2TIMMessage& message : kept)
        EXPECT_EQ(message.status, V2TIM_MSG_STATUS_SEND_SUCC);
}

} // namespace
} // namespace vendors::im::linkbounds
