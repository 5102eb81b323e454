#include "vendors/im/ImTransport.h"
#include "vendors/im/V2TIMManager.h"

#include "ImServiceTestSupport.h"

#include "vendors/im/ImLocalStore.h"

#include "os/foundation/RunLoop.h"
#include "os/foundation/Sandbox.h"
#include "support/ScopedTempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vendors::im {
namespace {

using namespace std::chrono_literals;

constexpr const char* kMessagingSecret = "im-messaging-secret";
constexpr auto kMessagingWait = 20000ms;
constexpr int64_t kStartSeconds = 1'800'000'000;

bool waitFor(const std::function<bool()>& done)
{
    return foundation::RunLoop::main().runUntil(done, kMessagingWait);
}

// What one client hears.
class Inbox : public V2TIMAdvancedMsgListener, public V2TIMSDKListener {
public:
    void onKickedOffline() override { ++kicks; }
    void onConnecting() override { ++connecting; }
    void onConnectSuccess() override
    {
        ++connected;
        if (onConnected)
            onConnected();
    }
    void onRecvNewMessage(const V2TIMMessage& message) override { messages.push_back(message); }
    void onRecvMessageRevoked(const std::string& msgID) override { revoked.push_back(msgID); }

    std::vector<V2TIMMessage> messages;
    std::vector<std::string> revoked;
    int kicks = 0;
    int connecting = 0;
    int connected = 0;
    std::function<void()> onConnected;
};

// One real IM client, logged in as its user.
struct Client {
    V2TIMManager manager;
    Inbox inbox;
};

// The outcome of a send: the code (0 on success) and the stored message.
struct Sent {
    int code = -1;
    std::string desc;
    V2TIMMessage message;
};

class ImMessagingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.ready());
        foundation::setHomeDirectory(home.path());
    }
    void TearDown() override
    {
        clients.clear();
        foundation::setHomeDirectory("");
    }

    // The client of a user, logged in; name tells two clients of one user
    // apart.
    Client& client(const std::string& userId, const std::string& name = {})
    {
        std::unique_ptr<Client>& slot = clients[name.empty() ? userId : name];
        if (slot)
            return *slot;
        slot = std::make_unique<Client>();
        EXPECT_TRUE(slot->manager.initSDK(1400000001, {}));
        slot->manager.addAdvancedMsgListener(&slot->inbox);
        slot->manager.addSDKListener(&slot->inbox);
        std::optional<int> code;
        slot->manager.login(userId, standin::ImService::signatureFor(kMessagingSecret, userId), [&] { code = 0; },
            [&](int failure, const std::string&) { code = failure; });
        EXPECT_TRUE(waitFor([&] { return code.has_value(); }));
        EXPECT_EQ(code.value_or(-1), 0) << userId;
        return *slot;
    }

    Sent send(const std::string& from, const V2TIMMessage& message, const std::string& receiver,
        const std::string& groupID)
    {
        Sent sent;
        bool done = false;
        client(from).manager.sendMessage(
            message, receiver, groupID,
            [&](const V2TIMMessage& stored) {
                sent.code = 0;
                sent.message = stored;
                done = true;
            },
            [&](int code, const std::string& desc) {
                sent.code = code;
                sent.desc = desc;
                done = true;
            });
        EXPECT_TRUE(waitFor([&] { return done; }));
        return sent;
    }
    Sent sendText(const std::string& from, const std::string& text, const std::string& groupID)
    {
        return send(from, client(from).manager.createTextMessage(text), "", groupID);
    }

    // The logins of the user the service refused as a failing network does.
    size_t refusedLogins(const std::string& userId)
    {
        size_t refused = 0;
        for (const nlohmann::json& attempt : server.service().loginAttempts())
            refused += attempt.value("userId", "") == userId && attempt.value("code", 0) == 6002 ? 1 : 0;
        return refused;
    }
    // Holds the user's link down until a login of the client was refused.
    bool holdOffline(const std::string& userId)
    {
        const size_t before = refusedLogins(userId);
        return server.control("offline", nlohmann::json({ { "userId", userId }, { "offline", true } }).dump()) == 200u
            && waitFor([&] { return refusedLogins(userId) > before; });
    }
    bool letOnline(const std::string& userId)
    {
        return server.control("offline", nlohmann::json({ { "userId", userId }, { "offline", false } }).dump()) == 200u;
    }
    // Logs the client in as the user, with the user's own signature.
    static bool login(Client& on, const std::string& userId)
    {
        std::optional<int> code;
        on.manager.login(userId, standin::ImService::signatureFor(kMessagingSecret, userId), [&] { code = 0; },
            [&](int failure, const std::string&) { code = failure; });
        return waitFor([&] { return code.has_value(); }) && code == 0;
    }
    static bool logout(Client& on)
    {
        bool done = false;
        on.manager.logout([&] { done = true; }, [&](int, const std::string&) { done = true; });
        return waitFor([&] { return done; });
    }
    // The client's first history page of a group.
    static std::vector<V2TIMMessage> groupHistory(Client& of, const std::string& groupID)
    {
        std::optional<std::vector<V2TIMMessage>> page;
        of.manager.getGroupHistoryMessageList(groupID, 20, nullptr, [&](const auto& messages) { page = messages; },
            [&](int, const std::string&) { page = std::vector<V2TIMMessage>(); });
        EXPECT_TRUE(waitFor([&] { return page.has_value(); }));
        return page.value_or(std::vector<V2TIMMessage>());
    }
    static std::vector<V2TIMMessage> textsIn(const std::vector<V2TIMMessage>& messages, const std::string& text)
    {
        std::vector<V2TIMMessage> found;
        for (const V2TIMMessage& message : messages) {
            if (message.textElem && message.textElem->text == text)
                found.push_back(message);
        }
        return found;
    }

    int revoke(const std::string& by, const V2TIMMessage& message)
    {
        std::optional<int> code;
        client(by).manager.revokeMessage(message, [&] { code = 0; }, [&](int failure, const std::string&) { code = failure; });
        EXPECT_TRUE(waitFor([&] { return code.has_value(); }));
        return code.value_or(-1);
    }

    static nlohmann::json members()
    {
        return nlohmann::json::array({ { { "userID", "admin" }, { "role", 300 } }, { { "userID", "a" } },
            { { "userID", "b" }, { "role", 200 }, { "nameCard", "小B" } } });
    }

    testsupport::ScopedTempDir home { "im-messaging" };
    std::atomic<int64_t> seconds { kStartSeconds };
    imtest::InProcessImServer server { { { "secret", kMessagingSecret },
                                           { "profiles", { { "b", { { "nickName", "玩家B" } } } } },
                                           { "groups",
                                               { { "g-chat", { { "owner", "owner" }, { "members", members() } } },
                                                   { "g-muted",
                                                       { { "owner", "owner" }, { "allMuted", true },
                                                           { "members", members() } } } } } },
        [this] { return seconds.load(); } };
    std::map<std::string, std::unique_ptr<Client>> clients;
};

TEST_F(ImMessagingTest, AGroupMessageReachesTheOtherMembersAsTheServiceStampedIt)
{
    Client& a = client("a");
    Client& owner = client("owner");
    Client& outsider = client("outsider");

    V2TIMMessage message = client("b").manager.createTextMessage("大家好");
    message.cloudCustomData = R"({"badge":"vip"})";
    const Sent sent = send("b", message, "", "g-chat");
    ASSERT_EQ(sent.code, 0) << sent.desc;
    EXPECT_EQ(sent.message.sender, "b");
    EXPECT_TRUE(sent.message.isSelf);
    EXPECT_EQ(sent.message.timestamp, kStartSeconds);
    EXPECT_EQ(sent.message.status, V2TIM_MSG_STATUS_SEND_SUCC);

    ASSERT_TRUE(waitFor([&] { return !a.inbox.messages.empty() && !owner.inbox.messages.empty(); }));
    for (const Client* member : { &a, &owner }) {
        ASSERT_EQ(member->inbox.messages.size(), 1u);
        const V2TIMMessage& got = member->inbox.messages[0];
        EXPECT_EQ(got.msgID, sent.message.msgID);
        EXPECT_EQ(got.sender, "b");
        EXPECT_EQ(got.nickName, "玩家B");
        EXPECT_EQ(got.groupID, "g-chat");
        EXPECT_EQ(got.cloudCustomData, R"({"badge":"vip"})");
        ASSERT_TRUE(got.textElem);
        EXPECT_EQ(got.textElem->text, "大家好");
    }

    // A one-to-one message goes to its receiver alone; a non-member heard
    // nothing of the group, and the sender does not get its own message.
    const Sent direct = send("a", a.manager.createCustomMessage(R"({"k":1})"), "outsider", "");
    ASSERT_EQ(direct.code, 0) << direct.desc;
    ASSERT_TRUE(waitFor([&] { return !outsider.inbox.messages.empty(); }));
    ASSERT_EQ(outsider.inbox.messages.size(), 1u);
    EXPECT_EQ(outsider.inbox.messages[0].userID, "a") << "the conversation is named by its peer";
    ASSERT_TRUE(outsider.inbox.messages[0].customElem);
    EXPECT_EQ(outsider.inbox.messages[0].customElem->data, R"({"k":1})");
    EXPECT_TRUE(client("b").inbox.messages.empty());
    EXPECT_EQ(a.inbox.messages.size(), 1u);
}

TEST_F(ImMessagingTest, AForgedSenderIsStampedOverWithTheSignedInUser)
{
    Client& b = client("b");
    // A client that writes its own frames claims to be the owner.
    auto raw = std::make_shared<ImTransport>(server.url());
    std::optional<nlohmann::json> loginReply;
    raw->request({ { "op", "login" }, { "userId", "a" },
                     { "userSig", standin::ImService::signatureFor(kMessagingSecret, "a") } },
        [&](const nlohmann::json& reply) { loginReply = reply; });
    ASSERT_TRUE(waitFor([&] { return loginReply.has_value(); }));
    ASSERT_EQ(loginReply->value("code", -1), 0);
    std::optional<nlohmann::json> sendReply;
    raw->request({ { "op", "sendMessage" }, { "groupID", "g-muted" },
                     { "message",
                         { { "sender", "owner" }, { "nickName", "群主" }, { "msgID", "mine" }, { "timestamp", 1 },
                             { "elemType", "text" }, { "text", "我是群主" } } } },
        [&](const nlohmann::json& reply) { sendReply = reply; });
    ASSERT_TRUE(waitFor([&] { return sendReply.has_value(); }));
    // The plain member a may not speak in the muted group, whoever it claims to be.
    EXPECT_EQ(sendReply->value("code", -1), 10017);

    sendReply.reset();
    raw->request({ { "op", "sendMessage" }, { "receiver", "b" },
                     { "message", { { "sender", "owner" }, { "elemType", "text" }, { "text", "hi" } } } },
        [&](const nlohmann::json& reply) { sendReply = reply; });
    ASSERT_TRUE(waitFor([&] { return !b.inbox.messages.empty(); }));
    EXPECT_EQ(b.inbox.messages[0].sender, "a");
    EXPECT_NE(b.inbox.messages[0].msgID, "mine");
    ASSERT_TRUE(sendReply.has_value() || waitFor([&] { return sendReply.has_value(); }));
    EXPECT_EQ((*sendReply)["message"]["sender"], "a");
    raw->close();
}

TEST_F(ImMessagingTest, TheServiceRefusesSendsWithoutTheRight)
{
    struct Case {
        const char* from;
        const char* group;
        int code;
    };
    for (const Case& c : std::vector<Case> {
             { "outsider", "g-chat", 10007 },
             { "a", "g-muted", 10017 },
             { "b", "g-muted", 10017 },
             { "owner", "g-muted", 0 },
             { "admin", "g-muted", 0 },
             { "a", "g-none", 10010 },
         }) {
        const Sent sent = sendText(c.from, "你好", c.group);
        EXPECT_EQ(sent.code, c.code) << c.from << " into " << c.group << ": " << sent.desc;
        if (c.code != 0) {
            EXPECT_FALSE(sent.desc.empty());
        }
    }

    // A client that is not logged in is refused before the service is asked.
    V2TIMManager stranger;
    ASSERT_TRUE(stranger.initSDK(1400000001, {}));
    std::optional<int> code;
    stranger.sendMessage(stranger.createTextMessage("x"), "a", "", nullptr, [&](int failure, const std::string&) { code = failure; });
    ASSERT_TRUE(waitFor([&] { return code.has_value(); }));
    EXPECT_EQ(*code, V2TIMManager::kErrSdkNotLoggedIn);
}

TEST_F(ImMessagingTest, OnlyTheSenderRevokesAndOnlyWithinTwoMinutes)
{
    Client& b = client("b");
    const Sent first = sendText("a", "撤回我", "g-chat");
    const Sent second = sendText("a", "太晚了", "g-chat");
    ASSERT_EQ(first.code, 0);
    ASSERT_EQ(second.code, 0);

    EXPECT_EQ(revoke("b", first.message), 10007);
    EXPECT_EQ(revoke("owner", first.message), 10007);
    seconds += 119;
    EXPECT_EQ(revoke("a", first.message), 0);
    ASSERT_TRUE(waitFor([&] { return !b.inbox.revoked.empty(); }));
    EXPECT_EQ(b.inbox.revoked, std::vector<std::string> { first.message.msgID });
    // Once revoked it is gone.
    EXPECT_EQ(revoke("a", first.message), 20001);

    seconds += 1;
    EXPECT_EQ(revoke("a", second.message), 20016);
    EXPECT_EQ(b.inbox.revoked.size(), 1u);
}

TEST_F(ImMessagingTest, HistoryComesInPagesNewestFirstToMembersOnly)
{
    std::vector<std::string> ids;
    for (int i = 0; i < 45; ++i) {
        const Sent sent = sendText(i % 2 ? "a" : "b", "第" + std::to_string(i) + "条", "g-chat");
        ASSERT_EQ(sent.code, 0) << sent.desc;
        ids.push_back(sent.message.msgID);
    }
    // A one-to-one message is no part of the group's history.
    ASSERT_EQ(send("a", client("a").manager.createTextMessage("私聊"), "b", "").code, 0);
    ASSERT_EQ(revoke("a", client("a").manager.createTextMessage("")), 20001);

    std::vector<size_t> sizes;
    std::vector<std::string> seen;
    std::optional<V2TIMMessage> last;
    for (int page = 0; page < 4; ++page) {
        std::optional<std::vector<V2TIMMessage>> got;
        client("owner").manager.getGroupHistoryMessageList("g-chat", 20, last ? &*last : nullptr,
            [&](const std::vector<V2TIMMessage>& messages) { got = messages; }, nullptr);
        ASSERT_TRUE(waitFor([&] { return got.has_value(); }));
        sizes.push_back(got->size());
        for (const V2TIMMessage& message : *got)
            seen.push_back(message.msgID);
        if (!got->empty())
            last = got->back();
    }
    EXPECT_EQ(sizes, (std::vector<size_t> { 20, 20, 5, 0 }));
    EXPECT_EQ(seen, std::vector<std::string>(ids.rbegin(), ids.rend()));

    std::optional<int> refused;
    client("outsider").manager.getGroupHistoryMessageList("g-chat", 20, nullptr, nullptr,
        [&](int code, const std::string&) { refused = code; });
    ASSERT_TRUE(waitFor([&] { return refused.has_value(); }));
    EXPECT_EQ(*refused, 10007);

    // A revoked message stays in the history, marked.
    std::optional<std::vector<V2TIMMessage>> direct;
    const Sent recent = send("b", client("b").manager.createTextMessage("撤回"), "a", "");
    ASSERT_EQ(revoke("b", recent.message), 0);
    client("a").manager.getC2CHistoryMessageList("b", 20, nullptr,
        [&](const std::vector<V2TIMMessage>& messages) { direct = messages; }, nullptr);
    ASSERT_TRUE(waitFor([&] { return direct.has_value(); }));
    ASSERT_EQ(direct->size(), 2u);
    EXPECT_EQ((*direct)[0].status, V2TIM_MSG_STATUS_LOCAL_REVOKED);
    EXPECT_FALSE((*direct)[0].isSelf);
    // Both directions name the one conversation by the peer.
    EXPECT_EQ((*direct)[0].userID, "b");
    EXPECT_EQ((*direct)[1].userID, "b");
    ASSERT_TRUE((*direct)[1].textElem);
    EXPECT_EQ((*direct)[1].textElem->text, "私聊");
    EXPECT_TRUE((*direct)[1].isSelf);
}

TEST_F(ImMessagingTest, LocalIntegersAndInsertedMessagesStayOnTheDeviceThroughARestart)
{
    // The service's clock a little behind the device's, so that a message
    // inserted now is the newest.
    seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                  .count()
        - 100;
    Client& b = client("b");
    Sent sent = sendText("a", "记住我", "g-chat");
    ASSERT_EQ(sent.code, 0);
    client("a").manager.setLocalCustomInt(sent.message, 7);
    std::optional<V2TIMMessage> inserted;
    client("a").manager.insertGroupMessageToLocalStorage(client("a").manager.createCustomMessage(R"({"tip":"joined"})"),
        "g-chat", "a", [&](const V2TIMMessage& message) { inserted = message; }, nullptr);
    ASSERT_TRUE(waitFor([&] { return inserted.has_value(); }));
    EXPECT_EQ(inserted->status, V2TIM_MSG_STATUS_LOCAL_IMPORTED);

    // The inserted message is the conversation's last one, on this device.
    const auto lastMessageOf = [&](const std::string& userId) {
        std::optional<V2TIMConversation> got;
        client(userId).manager.getConversation("group_g-chat",
            [&](const V2TIMConversation& conversation) { got = conversation; }, nullptr);
        EXPECT_TRUE(waitFor([&] { return got.has_value(); }));
        return got && got->lastMessage ? got->lastMessage->msgID : std::string();
    };
    EXPECT_EQ(lastMessageOf("a"), inserted->msgID);

    // The store's file is named by the hex of the id.
    EXPECT_TRUE(std::filesystem::exists(home / "Library/im/61"));
    EXPECT_EQ(ImLocalStore::pathFor("../x"), foundation::libraryDirectory() + "/im/2e2e2f78");

    // A restart: a new client of a on the same device.
    clients.erase("a");
    const auto historyOf = [&](const std::string& userId) {
        std::optional<std::vector<V2TIMMessage>> got;
        client(userId).manager.getGroupHistoryMessageList("g-chat", 20, nullptr,
            [&](const std::vector<V2TIMMessage>& messages) { got = messages; }, nullptr);
        EXPECT_TRUE(waitFor([&] { return got.has_value(); }));
        return got.value_or(std::vector<V2TIMMessage> {});
    };
    const std::vector<V2TIMMessage> mine = historyOf("a");
    ASSERT_EQ(mine.size(), 2u);
    EXPECT_EQ(mine[0].msgID, inserted->msgID);
    EXPECT_EQ(lastMessageOf("a"), inserted->msgID);
    ASSERT_TRUE(mine[0].customElem);
    EXPECT_EQ(mine[0].customElem->data, R"({"tip":"joined"})");
    EXPECT_EQ(mine[1].msgID, sent.message.msgID);
    EXPECT_EQ(mine[1].localCustomInt, 7);

    // b's device knows neither; nothing of it reached b.
    const std::vector<V2TIMMessage> theirs = historyOf("b");
    ASSERT_EQ(theirs.size(), 1u);
    EXPECT_EQ(theirs[0].localCustomInt, 0);
    EXPECT_EQ(lastMessageOf("b"), sent.message.msgID);
    ASSERT_TRUE(waitFor([&] { return !b.inbox.messages.empty(); }));
    EXPECT_EQ(b.inbox.messages.size(), 1u);
}

TEST_F(ImMessagingTest, InjectedFailuresReachTheCallerAndTheStateShowsTheCalls)
{
    client("a");
    ASSERT_EQ(server.control("fail", R"({"op":"sendMessage","userId":"a","code":10016,"desc":"被拦截"})"), 200u);
    ASSERT_EQ(server.control("fail", R"({"op":"getHistory","code":6206,"desc":"always","every":true})"), 200u);
    for (const char* unusable : { R"({"code":1})", R"({"op":"x","code":"1"})", R"({"op":"x","code":1,"every":1})" })
        EXPECT_EQ(server.control("fail", unusable), 400u) << unusable;

    // Another user's send is not the one that fails; a's next is, once.
    EXPECT_EQ(sendText("b", "一", "g-chat").code, 0);
    const Sent refused = sendText("a", "二", "g-chat");
    EXPECT_EQ(refused.code, 10016);
    EXPECT_EQ(refused.desc, "被拦截");
    EXPECT_EQ(sendText("a", "三", "g-chat").code, 0);
    for (int i = 0; i < 2; ++i) {
        std::optional<std::pair<int, std::string>> failed;
        client("a").manager.getGroupHistoryMessageList("g-chat", 20, nullptr, nullptr,
            [&](int code, const std::string& desc) { failed = std::make_pair(code, desc); });
        ASSERT_TRUE(waitFor([&] { return failed.has_value(); }));
        EXPECT_EQ(*failed, std::make_pair(6206, std::string("always")));
    }

    const nlohmann::json state = server.state();
    ASSERT_EQ(state["messages"].size(), 2u);
    EXPECT_EQ(state["messages"][1]["sender"], "a");
    EXPECT_EQ(state["groups"]["g-muted"]["allMuted"], true);
    EXPECT_EQ(state["groups"]["g-chat"]["members"].size(), 4u);
    std::vector<std::string> calls;
    for (const auto& call : state["calls"]) {
        // Each login reads the own profile.
        if (call["op"] == "getUsersInfo")
            continue;
        calls.push_back(call["userId"].get<std::string>() + " " + call["op"].get<std::string>() + " "
            + std::to_string(call["code"].get<int>()));
    }
    EXPECT_EQ(calls,
        (std::vector<std::string> { "b sendMessage 0", "a sendMessage 10016", "a sendMessage 0", "a getHistory 6206",
            "a getHistory 6206" }));
}

TEST_F(ImMessagingTest, ASecondLoginOfAUserKicksTheOlderClientOffline)
{
    Client& first = client("a");
    Client& other = client("b");
    Client& second = client("a", "a on another device");
    ASSERT_TRUE(waitFor([&] { return first.inbox.kicks > 0; }));
    EXPECT_EQ(first.inbox.kicks, 1);
    EXPECT_EQ(first.manager.getLoginUser(), "");
    EXPECT_EQ(second.inbox.kicks, 0);
    EXPECT_EQ(other.inbox.kicks, 0);

    // Messages for a now reach the newer client only.
    ASSERT_EQ(send("b", other.manager.createTextMessage("在吗"), "a", "").code, 0);
    ASSERT_TRUE(waitFor([&] { return !second.inbox.messages.empty(); }));
    EXPECT_TRUE(first.inbox.messages.empty());
    EXPECT_EQ(second.inbox.kicks, 0);
}

} // namespace
// The service cuts a client's connection, as a failing network does: the
// client connects and logs in again by itself, and messages flow both ways
// afterwards, where every send used to fail with "not logged in".
TEST_F(ImMessagingTest, ALostConnectionLogsInAgainAndMessagesFlowBothWays)
{
    Client& a = client("a");
    Client& b = client("b");
    ASSERT_EQ(sendText("a", "before", "g-chat").code, 0);
    ASSERT_TRUE(waitFor([&] { return !b.inbox.messages.empty(); }));
    const int connectedBefore = a.inbox.connected;

    // What a listener asks as the connection comes back goes after the
    // login again, so it is answered as the logged-in user's.
    std::optional<int> askedOnConnect;
    a.inbox.onConnected = [&] {
        a.manager.getConversationList(0, 10, [&](const auto&, uint64_t, bool) { askedOnConnect = 0; },
            [&](int code, const std::string&) { askedOnConnect = code; });
    };
    ASSERT_EQ(server.control("drop", R"({"userId":"a"})"), 200u);
    ASSERT_TRUE(waitFor([&] { return a.inbox.connected > connectedBefore; })) << "a never connected again";
    ASSERT_TRUE(waitFor([&] { return askedOnConnect.has_value(); }));
    EXPECT_EQ(*askedOnConnect, 0);
    a.inbox.onConnected = nullptr;
    EXPECT_GE(a.inbox.connecting, 1);
    EXPECT_EQ(a.manager.getLoginUser(), "a");

    const Sent after = sendText("a", "after", "g-chat");
    ASSERT_EQ(after.code, 0) << after.desc;
    ASSERT_TRUE(waitFor([&] { return b.inbox.messages.back().msgID == after.message.msgID; }));
    const size_t heard = a.inbox.messages.size();
    ASSERT_EQ(sendText("b", "welcome back", "g-chat").code, 0);
    ASSERT_TRUE(waitFor([&] { return a.inbox.messages.size() > heard; }));
    ASSERT_TRUE(a.inbox.messages.back().textElem);
    EXPECT_EQ(a.inbox.messages.back().textElem->text, "welcome back");
    EXPECT_EQ(server.control("drop", R"({"userId":1})"), 400u);
}

// A user held offline by the service has its link cut and its logins
// answered as a failing network would: the client keeps trying, hears
// nothing sent meanwhile, and is back by itself once the service lets it.
TEST_F(ImMessagingTest, AUserHeldOfflineKeepsTryingAndComesBackOnceLetBack)
{
    Client& a = client("a");
    client("b");
    const int connectedBefore = a.inbox.connected;
    const auto refusedLogins = [&] { return this->refusedLogins("a"); };
    ASSERT_EQ(server.control("offline", R"({"userId":"a","offline":true})"), 200u);
    ASSERT_TRUE(waitFor([&] { return refusedLogins() >= 1; }));
    ASSERT_EQ(sendText("b", "while away", "g-chat").code, 0);
    ASSERT_TRUE(waitFor([&] { return refusedLogins() >= 2; })) << "the client tries again";
    EXPECT_EQ(a.inbox.connected, connectedBefore);

    ASSERT_EQ(server.control("offline", R"({"userId":"a","offline":false})"), 200u);
    ASSERT_TRUE(waitFor([&] { return a.inbox.connected > connectedBefore; }));
    EXPECT_EQ(a.manager.getLoginUser(), "a");
    for (const V2TIMMessage& heard : a.inbox.messages)
        EXPECT_FALSE(heard.textElem && heard.textElem->text == "while away") << "nothing reached the held link";
    EXPECT_EQ(server.control("offline", R"({"userId":"a"})"), 400u);
}

// While a held link keeps failing its logins, nothing that needs the login
// goes out on a connection that is not logged in: a history page says the
// link is being restored, and a message waits through the failed attempts
// and reaches the others once the user is back. A message left waiting when
// the service refuses the kept signature fails as a lost link does.
TEST_F(ImMessagingTest, CallsWhileTheLinkComesBackWaitForItOrSayWhy)
{
    Client& a = client("a");
    Client& b = client("b");
    const auto refusedLogins = [&] { return this->refusedLogins("a"); };
    std::optional<Sent> waiting;
    const auto sendWhileAway = [&](const std::string& text) {
        waiting.reset();
        a.manager.sendMessage(
            a.manager.createTextMessage(text), "", "g-chat",
            [&](const V2TIMMessage& stored) { waiting = Sent { 0, {}, stored }; },
            [&](int code, const std::string& desc) { waiting = Sent { code, desc, {} }; });
    };
    ASSERT_EQ(server.control("offline", R"({"userId":"a","offline":true})"), 200u);
    ASSERT_TRUE(waitFor([&] { return refusedLogins() >= 1; }));
    std::optional<int> historyCode;
    std::string historyDesc;
    a.manager.getGroupHistoryMessageList("g-chat", 20, nullptr, [&](const auto&) { historyCode = 0; },
        [&](int code, const std::string& desc) {
            historyCode = code;
            historyDesc = desc;
        });
    ASSERT_TRUE(waitFor([&] { return historyCode.has_value(); }));
    EXPECT_EQ(*historyCode, V2TIMManager::kErrSdkLinkRestoring);
    // Described as a page shows it to the player, in the app's language.
    EXPECT_EQ(historyDesc, "网络连接中断，正在重新连接");
    sendWhileAway("written while away");
    const size_t refusedBefore = refusedLogins();
    ASSERT_TRUE(waitFor([&] { return refusedLogins() >= refusedBefore + 1; })) << "the client tries again";
    EXPECT_FALSE(waiting) << "the message waits for the link";

    ASSERT_EQ(server.control("offline", R"({"userId":"a","offline":false})"), 200u);
    ASSERT_TRUE(waitFor([&] { return waiting.has_value(); }));
    EXPECT_EQ(waiting->code, 0) << waiting->desc;
    ASSERT_TRUE(waitFor([&] {
        return std::any_of(b.inbox.messages.begin(), b.inbox.messages.end(), [](const V2TIMMessage& heard) {
            return heard.textElem && heard.textElem->text == "written while away";
        });
    }));
    const nlohmann::json state = server.service().state();
    for (const nlohmann::json& call : state.at("calls"))
        EXPECT_NE(call.value("code", 0), 6014) << call.dump() << ": asked before the login";

    // The service lets the link back but refuses the kept signature.
    ASSERT_EQ(server.control("offline", R"({"userId":"a","offline":true})"), 200u);
    ASSERT_TRUE(waitFor([&] { return refusedLogins() > refusedBefore + 1; }));
    sendWhileAway("never sent");
    ASSERT_EQ(server.control("failLogin", R"({"userId":"a","code":70001})"), 200u);
    ASSERT_EQ(server.control("offline", R"({"userId":"a","offline":false})"), 200u);
    ASSERT_TRUE(waitFor([&] { return waiting.has_value(); }));
    EXPECT_EQ(waiting->code, ImTransport::kNetworkFailure);
    EXPECT_EQ(waiting->desc, "网络连接失败，请检查网络");
}

// A message the player makes carries the player's names before it is sent,
// so the own bubble shows them as the others will see them, not the id.
TEST_F(ImMessagingTest, OwnMessagesCarryTheOwnNamesFromTheStart)
{
    Client& b = client("b");
    ASSERT_TRUE(waitFor([&] { return b.manager.createTextMessage("x").nickName == "玩家B"; }));
    EXPECT_EQ(b.manager.createCustomMessage("{}").nickName, "玩家B");
    EXPECT_EQ(b.manager.createTextMessage("x").sender, "b");
    // Without a nickname there is none to show: the id stays the name.
    EXPECT_EQ(client("a").manager.createTextMessage("x").nickName, "");
}

// A message still waiting for the link when its writer logs out fails, and
// stays in the writer's history as failed: another user's history does not
// show it, the writer's does after logging in again; sent again it reaches
// the group and leaves the kept copy behind.
TEST_F(ImMessagingTest, AMessageLeftWaitingAtALogoutStaysFailedInItsWritersHistory)
{
    Client& a = client("a");
    client("b");
    const auto history = [&] { return textsIn(groupHistory(a, "g-chat"), "left waiting"); };
    ASSERT_TRUE(holdOffline("a"));
    std::optional<int> failed;
    a.manager.sendMessage(a.manager.createTextMessage("left waiting"), "", "g-chat", nullptr,
        [&](int code, const std::string&) { failed = code; });
    ASSERT_TRUE(logout(a));
    ASSERT_TRUE(waitFor([&] { return failed.has_value(); }));
    EXPECT_EQ(*failed, V2TIMManager::kErrSdkNotLoggedIn);
    ASSERT_TRUE(letOnline("a"));

    // Another user of the device sees nothing of it.
    ASSERT_TRUE(login(a, "b"));
    EXPECT_TRUE(history().empty());
    ASSERT_TRUE(login(a, "a"));
    std::vector<V2TIMMessage> kept = history();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].status, V2TIM_MSG_STATUS_SEND_FAIL);
    EXPECT_TRUE(kept[0].isSelf);

    const Sent again = send("a", kept[0], "", "g-chat");
    ASSERT_EQ(again.code, 0) << again.desc;
    kept = history();
    ASSERT_EQ(kept.size(), 1u) << "the sent copy alone";
    EXPECT_EQ(kept[0].msgID, again.message.msgID);
    EXPECT_EQ(kept[0].status, V2TIM_MSG_STATUS_SEND_SUCC);
}

// A photo, a recording, a video and a file left waiting at a logout come
// back in the writer's history as they were written: their local files,
// the recording's and the video's duration, the file's name and the
// writer's name. Sent again from there, each is uploaded and reaches the
// group once, and the history holds each once, sent.
TEST_F(ImMessagingTest, MediaLeftWaitingAtALogoutKeepsItsFilesAndWriterAndIsSentOnce)
{
    Client& b = client("b");
    ASSERT_TRUE(waitFor([&] { return b.manager.createTextMessage("x").nickName == "玩家B"; }));
    const std::string folder = foundation::documentsDirectory() + "/com_tencent_imsdk_data/";
    const auto put = [&](const std::string& name, const std::string& contents) {
        std::filesystem::create_directories(std::filesystem::path(folder + name).parent_path());
        std::ofstream(folder + name, std::ios::binary) << contents;
        return folder + name;
    };
    const auto contentsOf = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string photo = folder + "image/heart.png";
    std::filesystem::create_directories(folder + "image");
    std::filesystem::copy_file(std::string(OSTREL_SOURCE_DIR) + "/demo/game/heart.png", photo);
    const std::string voice = put("voice/voice_b_1.m4a", std::string(70 * 1024, 'v'));
    const std::string video = put("video/clip.mp4", std::string(60 * 1024, 'm'));
    const std::string snapshot = put("video/clip.png", contentsOf(photo));
    const std::string document = put("file/report.pdf", std::string(2048, 'd'));
    const V2TIMMessage written[] = {
        b.manager.createImageMessage(photo),
        b.manager.createSoundMessage(voice, 3),
        b.manager.createVideoMessage(video, "mp4", 7, snapshot),
        b.manager.createFileMessage(document, "报告.pdf"),
    };

    ASSERT_TRUE(holdOffline("b"));
    int failures = 0;
    for (const V2TIMMessage& message : written)
        b.manager.sendMessage(message, "", "g-chat", nullptr, [&](int, const std::string&) { ++failures; });
    ASSERT_TRUE(logout(b));
    ASSERT_TRUE(waitFor([&] { return failures == 4; }));
    ASSERT_TRUE(letOnline("b"));
    ASSERT_TRUE(login(b, "b"));

    std::vector<V2TIMMessage> kept = groupHistory(b, "g-chat");
    ASSERT_EQ(kept.size(), 4u);
    std::map<V2TIMElemType, V2TIMMessage> byKind;
    for (const V2TIMMessage& message : kept) {
        SCOPED_TRACE(message.elemType);
        EXPECT_EQ(message.status, V2TIM_MSG_STATUS_SEND_FAIL);
        EXPECT_EQ(message.nickName, "玩家B");
        EXPECT_TRUE(message.isSelf);
        byKind[message.elemType] = message;
    }
    ASSERT_TRUE(byKind[V2TIM_ELEM_TYPE_IMAGE].imageElem);
    EXPECT_EQ(byKind[V2TIM_ELEM_TYPE_IMAGE].imageElem->path, photo);
    ASSERT_TRUE(byKind[V2TIM_ELEM_TYPE_SOUND].soundElem);
    EXPECT_EQ(byKind[V2TIM_ELEM_TYPE_SOUND].soundElem->path, voice);
    EXPECT_EQ(byKind[V2TIM_ELEM_TYPE_SOUND].soundElem->duration, 3);
    ASSERT_TRUE(byKind[V2TIM_ELEM_TYPE_VIDEO].videoElem);
    EXPECT_EQ(byKind[V2TIM_ELEM_TYPE_VIDEO].videoElem->videoPath, video);
    EXPECT_EQ(byKind[V2TIM_ELEM_TYPE_VIDEO].videoElem->snapshotPath, snapshot);
    EXPECT_EQ(byKind[V2TIM_ELEM_TYPE_VIDEO].videoElem->duration, 7);
    ASSERT_TRUE(byKind[V2TIM_ELEM_TYPE_FILE].fileElem);
    EXPECT_EQ(byKind[V2TIM_ELEM_TYPE_FILE].fileElem->path, document);
    EXPECT_EQ(byKind[V2TIM_ELEM_TYPE_FILE].fileElem->filename, "报告.pdf");

    for (const V2TIMMessage& message : kept) {
        const Sent again = send("b", message, "", "g-chat");
        EXPECT_EQ(again.code, 0) << message.elemType << ": " << again.desc;
    }
    std::map<std::string, int> stored;
    const nlohmann::json state = server.state();
    for (const nlohmann::json& message : state["messages"])
        ++stored[message.value("elemType", "")];
    EXPECT_EQ(stored, (std::map<std::string, int> { { "image", 1 }, { "sound", 1 }, { "video", 1 }, { "file", 1 } }));
    kept = groupHistory(b, "g-chat");
    ASSERT_EQ(kept.size(), 4u) << "the sent copies alone";
    for (const V2TIMMessage& message : kept)
        EXPECT_EQ(message.status, V2TIM_MSG_STATUS_SEND_SUCC) << message.elemType;
    // What went up is what was written: the recording fetched back whole.
    ASSERT_TRUE(byKind[V2TIM_ELEM_TYPE_SOUND].soundElem);
    for (const V2TIMMessage& message : kept) {
        if (!message.soundElem)
            continue;
        std::optional<int> fetched;
        message.soundElem->downloadSound(
            home.path() + "/heard.m4a", nullptr, [&] { fetched = 0; }, [&](int code, const std::string&) { fetched = code; });
        ASSERT_TRUE(waitFor([&] { return fetched.has_value(); }));
        EXPECT_EQ(fetched, 0);
        EXPECT_EQ(contentsOf(home.path() + "/heard.m4a"), contentsOf(voice));
    }
}

// The copy kept when the service refused the kept signature goes, whichever
// copy of the message is then sent or deleted: the row that first sent it
// (its chat stayed open) as well as the kept copy. A copy that fails again
// replaces the kept one.
TEST_F(ImMessagingTest, AKeptCopyGoesWhicheverCopyOfItIsSentOrDeleted)
{
    Client& a = client("a");
    client("b");
    ASSERT_TRUE(holdOffline("a"));
    const V2TIMMessage resent = a.manager.createTextMessage("re-sent from its row");
    const V2TIMMessage deleted = a.manager.createTextMessage("deleted from its row");
    const V2TIMMessage failedTwice = a.manager.createTextMessage("failed twice");
    int failures = 0;
    for (const V2TIMMessage* message : { &resent, &deleted, &failedTwice })
        a.manager.sendMessage(*message, "", "g-chat", nullptr, [&](int, const std::string&) { ++failures; });
    ASSERT_EQ(server.control("failLogin", R"({"userId":"a","code":70001})"), 200u);
    ASSERT_TRUE(letOnline("a"));
    ASSERT_TRUE(waitFor([&] { return failures == 3; }));
    ASSERT_TRUE(login(a, "a"));
    for (const char* text : { "re-sent from its row", "deleted from its row", "failed twice" })
        EXPECT_EQ(textsIn(groupHistory(a, "g-chat"), text).size(), 1u) << text << " is kept";

    const Sent sent = send("a", resent, "", "g-chat");
    ASSERT_EQ(sent.code, 0) << sent.desc;
    bool deletedDone = false;
    a.manager.deleteMessages({ deleted }, [&] { deletedDone = true; }, [&](int, const std::string&) { deletedDone = true; });
    ASSERT_TRUE(waitFor([&] { return deletedDone; }));
    // The row that first sent it fails again, at a logout this time.
    ASSERT_TRUE(holdOffline("a"));
    a.manager.sendMessage(failedTwice, "", "g-chat", nullptr, [&](int, const std::string&) { ++failures; });
    ASSERT_TRUE(logout(a));
    ASSERT_TRUE(waitFor([&] { return failures == 4; }));
    ASSERT_TRUE(letOnline("a"));
    ASSERT_TRUE(login(a, "a"));

    const std::vector<V2TIMMessage> history = groupHistory(a, "g-chat");
    const std::vector<V2TIMMessage> shown = textsIn(history, "re-sent from its row");
    ASSERT_EQ(shown.size(), 1u) << "the sent copy alone";
    EXPECT_EQ(shown[0].msgID, sent.message.msgID);
    EXPECT_TRUE(textsIn(history, "deleted from its row").empty());
    const std::vector<V2TIMMessage> again = textsIn(history, "failed twice");
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].status, V2TIM_MSG_STATUS_SEND_FAIL);
}

// A message deleted before it has left the device is never sent: a photo
// uploading to a slow service, and a text and a photo waiting for the link.
// The delete needs no link; the send ends with none of its blocks run;
// nothing of it goes once the upload is answered or the link is back, and
// nothing is kept failed at a logout. A text whose request is on the wire
// cannot be stopped: the delete fails, saying why, and changes nothing; the
// text reaches the group once its answer comes.
TEST_F(ImMessagingTest, AMessageDeletedBeforeItLeavesTheDeviceIsNeverSent)
{
    Client& a = client("a");
    client("b");
    const std::string photo = foundation::documentsDirectory() + "/heart.png";
    std::filesystem::copy_file(std::string(OSTREL_SOURCE_DIR) + "/demo/game/heart.png", photo);
    int stoppedBlocks = 0;
    // A send that is to stop counts every block it runs.
    const auto start = [&](const V2TIMMessage& message, std::function<void(const V2TIMMessage&)> succ = nullptr) {
        const bool stopping = !succ;
        if (stopping)
            succ = [&](const V2TIMMessage&) { ++stoppedBlocks; };
        a.manager.sendMessage(message, "", "g-chat", nullptr, [&, stopping](uint32_t) { stoppedBlocks += stopping; },
            succ, [&](int, const std::string&) { ++stoppedBlocks; });
    };
    const auto deleteNow = [&](const V2TIMMessage& message) {
        std::optional<Sent> outcome;
        a.manager.deleteMessages({ message }, [&] { outcome = Sent { 0, {}, {} }; },
            [&](int code, const std::string& desc) { outcome = Sent { code, desc, {} }; });
        EXPECT_TRUE(waitFor([&] { return outcome.has_value(); }));
        return outcome.value_or(Sent {});
    };
    const auto stored = [&](const std::string& elemType) {
        std::vector<nlohmann::json> found;
        const nlohmann::json state = server.state();
        for (const nlohmann::json& message : state["messages"]) {
            if (message.value("elemType", "") == elemType)
                found.push_back(message);
        }
        return found;
    };
    // The calls of "a" of that operation the service answered, or holds.
    const auto calls = [&](const std::string& op, const char* list = "calls") {
        const nlohmann::json all = server.state()[list];
        return std::count_if(all.begin(), all.end(),
            [&](const nlohmann::json& call) { return call.value("userId", "") == "a" && call.value("op", "") == op; });
    };

    ASSERT_EQ(server.control("delay", R"({"op":"upload","userId":"a","ms":600000})"), 200u);
    ASSERT_EQ(server.control("delay", R"({"op":"sendMessage","userId":"a","ms":600000})"), 200u);
    const V2TIMMessage uploading = a.manager.createImageMessage(photo);
    start(uploading);
    std::optional<V2TIMMessage> wentOut;
    const V2TIMMessage onTheWire = a.manager.createTextMessage("on its way");
    start(onTheWire, [&](const V2TIMMessage& sent) { wentOut = sent; });
    EXPECT_EQ(deleteNow(uploading).code, 0);
    const Sent refused = deleteNow(onTheWire);
    EXPECT_EQ(refused.code, V2TIMManager::kErrSdkMessageOnItsWay);
    EXPECT_EQ(refused.desc, "消息正在发送，发送完成后才能删除");
    // The upload's answer comes: the photo goes no further.
    ASSERT_TRUE(waitFor([&] { return calls("upload", "delayed") == 1 && calls("sendMessage", "delayed") == 1; }));
    ASSERT_EQ(server.control("release", R"({"op":"upload","userId":"a"})"), 200u);
    ASSERT_TRUE(waitFor([&] { return calls("upload") == 1; }));
    ASSERT_EQ(server.control("release", R"({"op":"sendMessage","userId":"a"})"), 200u);
    ASSERT_TRUE(waitFor([&] { return wentOut.has_value(); }));
    EXPECT_EQ(stored("text").size(), 1u);
    EXPECT_TRUE(stored("image").empty());
    EXPECT_EQ(calls("upload"), 1) << "one piece, answered after the delete";

    ASSERT_TRUE(holdOffline("a"));
    const V2TIMMessage heldText = a.manager.createTextMessage("held then deleted");
    const V2TIMMessage heldPhoto = a.manager.createImageMessage(photo);
    start(heldText);
    start(heldPhoto);
    EXPECT_EQ(deleteNow(heldText).code, 0);
    EXPECT_EQ(deleteNow(heldPhoto).code, 0);
    ASSERT_TRUE(logout(a));
    ASSERT_TRUE(letOnline("a"));
    ASSERT_TRUE(login(a, "a"));
    const std::vector<V2TIMMessage> history = groupHistory(a, "g-chat");
    EXPECT_TRUE(textsIn(history, "held then deleted").empty());
    EXPECT_EQ(textsIn(history, "on its way").size(), 1u);
    EXPECT_TRUE(std::none_of(history.begin(), history.end(), [](const V2TIMMessage& message) {
        return message.elemType == V2TIM_ELEM_TYPE_IMAGE;
    })) << "nothing kept failed";
    EXPECT_EQ(stored("text").size(), 1u);
    EXPECT_TRUE(stored("image").empty());
    EXPECT_EQ(calls("upload"), 1);
    EXPECT_EQ(stoppedBlocks, 0);

    // A copy kept before messages carried a key is known by its local id:
    // re-sent, it cannot be deleted once on the wire either.
    ASSERT_TRUE(ImLocalStore("a").insertMessage("group:g-chat",
        { { "sender", "a" }, { "msgID", "local-1800000000-7" }, { "elemType", "text" }, { "text", "kept before" },
            { "timestamp", kStartSeconds }, { "groupID", "g-chat" }, { "sendFailed", true } }));
    const std::vector<V2TIMMessage> keptBefore = textsIn(groupHistory(a, "g-chat"), "kept before");
    ASSERT_EQ(keptBefore.size(), 1u);
    ASSERT_EQ(server.control("delay", R"({"op":"sendMessage","userId":"a","ms":600000})"), 200u);
    std::optional<V2TIMMessage> resent;
    start(keptBefore[0], [&](const V2TIMMessage& sent) { resent = sent; });
    EXPECT_EQ(deleteNow(keptBefore[0]).code, V2TIMManager::kErrSdkMessageOnItsWay);
    ASSERT_TRUE(waitFor([&] { return calls("sendMessage", "delayed") == 1; }));
    ASSERT_EQ(server.control("release", R"({"op":"sendMessage","userId":"a"})"), 200u);
    ASSERT_TRUE(waitFor([&] { return resent.has_value(); }));
    EXPECT_EQ(stored("text").size(), 2u);
}

} // namespace vendors::im
