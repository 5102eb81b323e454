/*
 * Drives the IM client against the in-process service and checks logins, profile edits, pushed
 * messages and status changes, refused control requests, and a request to an unreachable address.
 * The fixture points the shared manager at its service and registers one recorder for both kinds
 * of listener. Answers come through callbacks, so a test starts a call and then runs the main run
 * loop until an Outcome or the recorder holds what it waits for. Tests steer the service through
 * control requests and read its profiles and login attempts directly, which lets them compare both
 * ends.
 */
#include "vendors/im/ImTransport.h"
#include "vendors/im/V2TIMManager.h"

#include "ImServiceTestSupport.h"

#include "os/foundation/RunLoop.h"
#include "os/foundation/Transcript.h"
#include "support/ScopedTempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace vendors::im {
namespace {

using namespace std::chrono_literals;

// The scenario and signatureOf must share this secret: a signature made under another one is
// refused with 70001.
constexpr const char* kSecret = "im-scenario-secret";
constexpr int32_t kAppId = 1400000001;

// Generous: the service answers on loopback, but CI machines may be busy.
constexpr auto kWait = 20000ms;

// Runs the main run loop on the calling thread, so callbacks queued there get their turn; sleeping
// here instead would hold them back until the time is up. The result is false when kWait passes
// first.
bool waitUntil(const std::function<bool()>& done)
{
    return foundation::RunLoop::main().runUntil(done, kWait);
}

// Records what the IM SDK reports, and whether it came on the main thread.
class Recorder : public V2TIMSDKListener, public V2TIMAdvancedMsgListener {
public:
    void onKickedOffline() override { note("kicked"); }
    void onUserSigExpired() override { note("expired"); }
    void onRecvNewMessage(const V2TIMMessage& message) override
    {
        messages.push_back(message);
        note("message");
    }
    void note(const std::string& what)
    {
        events.push_back(what);
        // Sticky: one report off the main thread keeps this true, however many proper ones follow.
        offMain = offMain || !foundation::RunLoop::isMainThread();
    }

    std::vector<std::string> events;
    std::vector<V2TIMMessage> messages;
    bool offMain = false;
};

// The result of one call: the failure code (0 on success), once it came.
struct Outcome {
    // Empty means no answer yet, which a plain int could not tell from 0 for success.
    std::optional<int> code;
    std::string desc;
    bool offMain = false;

    V2TIMSucc succ()
    {
        // The handler keeps a pointer to this Outcome, so the object must neither move nor go away
        // before the answer comes.
        return [this] { set(0, ""); };
    }
    V2TIMFail fail()
    {
        return [this](int failure, const std::string& text) { set(failure, text); };
    }
    bool wait()
    {
        return waitUntil([this] { return code.has_value(); });
    }

private:
    void set(int value, const std::string& text)
    {
        code = value;
        desc = text;
        offMain = !foundation::RunLoop::isMainThread();
    }
};

// The server member is built before SetUp runs, so the service URL setting is already in place
// when initSDK is called. TearDown runs before the members are destroyed, so the shared manager is
// reset while the recorder and the server still exist.
class V2TIMManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.ready());
        ASSERT_TRUE(manager().initSDK(kAppId, {}));
        manager().addSDKListener(&recorder);
        manager().addAdvancedMsgListener(&recorder);
    }
    void TearDown() override { V2TIMManager::resetForTesting(); }

    static V2TIMManager& manager() { return V2TIMManager::sharedInstance(); }

    int loginAs(const std::string& userId, const std::string& userSig)
    {
        Outcome outcome;
        manager().login(userId, userSig, outcome.succ(), outcome.fail());
        EXPECT_TRUE(outcome.wait()) << "no answer to the login of " << userId;
        EXPECT_FALSE(outcome.offMain);
        // A login without an answer yields -1, which matches neither success nor a code the tests
        // expect.
        return outcome.code.value_or(-1);
    }
    static std::string signatureOf(const std::string& userId)
    {
        return standin::ImService::signatureFor(kSecret, userId);
    }

    // User 10001 starts with every field the profile test reads or must find unchanged, while
    // admin has just the nickname that a pushed message should carry. RLevel is JSON kept as a
    // string, so it is compared as text.
    imtest::InProcessImServer server { { { "secret", kSecret },
        { "profiles",
            { { "10001",
                { { "nickName", "旧昵称" }, { "faceURL", "https://img.example/old.png" }, { "selfSignature", "hi" },
                    { "customInfo", { { "RLevel", R"({"name":"青铜","background":"https://img.example/b.png"})" } } } } },
                { "admin", { { "nickName", "公告管理员" } } } } } } };
    Recorder recorder;
};

TEST_F(V2TIMManagerTest, ALoginReadsAndWritesTheOwnProfile)
{
    ASSERT_EQ(loginAs("10001", signatureOf("10001")), 0);
    EXPECT_EQ(manager().getLoginUser(), "10001");

    std::vector<V2TIMUserFullInfo> users;
    Outcome read;
    manager().getUsersInfo({ "10001" }, [&](const std::vector<V2TIMUserFullInfo>& found) {
        users = found;
        // Builds the success handler and calls it at once. It comes after the copy into users, so
        // the wait cannot end before the list is filled.
        read.succ()();
    }, read.fail());
    ASSERT_TRUE(read.wait());
    ASSERT_EQ(read.code, 0);
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users[0].nickName, "旧昵称");
    EXPECT_EQ(users[0].customInfo["RLevel"], R"({"name":"青铜","background":"https://img.example/b.png"})");

    // Only the fields set are written; the signature stays as it was.
    V2TIMUserFullInfo info;
    info.nickName = "新昵称";
    info.faceURL = "https://img.example/new.png";
    info.customInfo["RLevel"] = R"({"name":"白银","background":""})";
    Outcome write;
    manager().setSelfInfo(info, write.succ(), write.fail());
    ASSERT_TRUE(write.wait());
    ASSERT_EQ(write.code, 0) << write.desc;
    // Read from the service itself, so the check does not rest on what the client remembers.
    const auto profile = server.service().profileOf("10001");
    ASSERT_TRUE(profile);
    EXPECT_EQ((*profile)["nickName"], "新昵称");
    EXPECT_EQ((*profile)["faceURL"], "https://img.example/new.png");
    EXPECT_EQ((*profile)["selfSignature"], "hi");
    EXPECT_EQ((*profile)["customInfo"]["RLevel"], R"({"name":"白银","background":""})");
    // Own messages made afterwards carry the new name and picture, not the
    // profile read at login.
    const V2TIMMessage own = manager().createTextMessage("hi");
    EXPECT_EQ(own.nickName, "新昵称");
    EXPECT_EQ(own.faceURL, "https://img.example/new.png");
}

TEST_F(V2TIMManagerTest, ARepeatedLoginOnTheSameClientSucceeds)
{
    ASSERT_EQ(loginAs("10001", signatureOf("10001")), 0);
    // A failure set up now applies to fresh logins only.
    ASSERT_EQ(server.control("failLogin", R"({"userId":"10001","code":6208,"desc":"kicked"})"), 200u);
    // The rule for 6208 is still waiting when this login is sent, so a 0 shows that the service
    // took it as a repeat. The two attempts counted below show that the second login did reach the
    // service.
    EXPECT_EQ(loginAs("10001", signatureOf("10001")), 0);
    EXPECT_EQ(manager().getLoginUser(), "10001");
    const nlohmann::json attempts = server.service().loginAttempts();
    ASSERT_EQ(attempts.size(), 2u);
    EXPECT_EQ(attempts[1]["code"], 0);
}

TEST_F(V2TIMManagerTest, BadSignaturesAndFailedLoginsAreRefused)
{
    struct Row {
        const char* name;
        const char* userId;
        std::string userSig;
        const char* failRule; // control body, or null
        int code;
    };
    // Row order matters, since all rows share one service. A rule must not outlast its row: the
    // fifth expects 7508 despite the earlier 6208, and the last expects 0 although the rule before
    // it applied to anyone.
    const Row rows[] = {
        { "another user's signature", "10001", signatureOf("10002"), nullptr, 70001 },
        { "no signature", "10001", "", nullptr, 70001 },
        { "a signature under another secret", "10001", standin::ImService::signatureFor("other", "10001"), nullptr,
            70001 },
        { "a failure set for the user", "10001", signatureOf("10001"), R"({"userId":"10001","code":6208,"desc":"x"})",
            6208 },
        { "a failure for anyone", "10001", signatureOf("10001"), R"({"code":7508})", 7508 },
        { "a failure for someone else leaves this login alone", "10001", signatureOf("10001"),
            R"({"userId":"10002","code":6208})", 0 },
    };
    testsupport::ScopedTempDir folder { "im-transcript" };
    const std::string path = folder.path() + "/transcript.jsonl";
    ASSERT_TRUE(foundation::Transcript::shared().open(path));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.failRule) {
            ASSERT_EQ(server.control("failLogin", row.failRule), 200u);
        }
        EXPECT_EQ(loginAs(row.userId, row.userSig), row.code);
        EXPECT_EQ(manager().getLoginUser(), row.code == 0 ? row.userId : "");
        // Just the last row succeeds. Logging out again leaves the client without a user, which
        // the setSelfInfo check at the end depends on.
        if (row.code == 0) {
            Outcome out;
            manager().logout(out.succ(), out.fail());
            ASSERT_TRUE(out.wait());
        }
    }

    // Each login is a transcript line with its outcome, never its signature.
    foundation::Transcript::shared().close();
    std::ifstream file(path);
    std::vector<int> codes;
    for (std::string line; std::getline(file, line);) {
        EXPECT_EQ(line.find(signatureOf("10001")), std::string::npos) << line;
        const nlohmann::json entry = nlohmann::json::parse(line);
        if (entry["kind"] == "imLogin")
            codes.push_back(entry["code"]);
    }
    // One code per row in table order, refused logins included; lines of other kinds are skipped.
    EXPECT_EQ(codes, (std::vector<int> { 70001, 70001, 70001, 6208, 7508, 0 }));

    // Without a login, the own profile cannot be written.
    Outcome write;
    manager().setSelfInfo(V2TIMUserFullInfo(), write.succ(), write.fail());
    ASSERT_TRUE(write.wait());
    EXPECT_EQ(write.code, V2TIMManager::kErrSdkNotLoggedIn);
    EXPECT_FALSE(write.offMain);
}

TEST_F(V2TIMManagerTest, StatusesAndMessagesReachTheListenersOnTheMainQueue)
{
    ASSERT_EQ(loginAs("10001", signatureOf("10001")), 0);

    // A message to a user who is not connected goes nowhere; the next one,
    // from the administrator to this user, arrives alone.
    ASSERT_EQ(server.control("message", R"({"sender":"admin","receiver":"10002","text":"not yours"})"), 200u);
    // The data is JSON inside a JSON string, hence the escaped quotes; after one parse the client
    // holds {"customMsg_type":"rechargeLevel"}.
    ASSERT_EQ(server.control("message",
                  R"({"sender":"admin","receiver":"10001","elemType":"custom","data":"{\"customMsg_type\":\"rechargeLevel\"}"})"),
        200u);
    ASSERT_TRUE(waitUntil([&] { return !recorder.messages.empty(); }));
    ASSERT_EQ(recorder.messages.size(), 1u);
    // This reference is good until the next message is appended, which may move the vector's
    // contents, so the later checks index the vector afresh.
    const V2TIMMessage& message = recorder.messages[0];
    EXPECT_EQ(message.sender, "admin");
    EXPECT_EQ(message.nickName, "公告管理员");
    EXPECT_EQ(message.elemType, V2TIM_ELEM_TYPE_CUSTOM);
    ASSERT_TRUE(message.customElem);
    EXPECT_EQ(message.customElem->data, R"({"customMsg_type":"rechargeLevel"})");
    EXPECT_FALSE(message.msgID.empty());

    // A message without a receiver goes to everyone logged in.
    ASSERT_EQ(server.control("message", R"({"sender":"10002","text":"大家好"})"), 200u);
    ASSERT_TRUE(waitUntil([&] { return recorder.messages.size() == 2; }));
    ASSERT_TRUE(recorder.messages[1].textElem);
    EXPECT_EQ(recorder.messages[1].textElem->text, "大家好");

    ASSERT_EQ(server.control("userStatus", R"({"userId":"10001","status":2})"), 200u);
    ASSERT_EQ(server.control("userStatus", R"({"userId":"10001","status":0})"), 200u);
    // The recorder notes messages as events too: two messages plus two statuses make four. Status
    // 2 is reported as expired and status 0 as kicked, in the order sent.
    ASSERT_TRUE(waitUntil([&] { return recorder.events.size() == 4; }));
    EXPECT_EQ(recorder.events, (std::vector<std::string> { "message", "message", "expired", "kicked" }));
    EXPECT_FALSE(recorder.offMain);
    EXPECT_EQ(manager().getLoginUser(), "");
}

TEST_F(V2TIMManagerTest, TheControlEndpointRefusesUnusableRequests)
{
    // Each body is unusable in one way: a required field is absent, a value has the wrong type,
    // such as the string "2" for a status, or the text is not JSON. For release, neither the user
    // nor the op is enough alone.
    for (const auto& [operation, body] : std::vector<std::pair<std::string, std::string>> {
             { "failLogin", R"({"desc":"no code"})" },
             { "userStatus", R"({"userId":"10001","status":"2"})" },
             { "message", R"({"text":"no sender"})" },
             { "message", R"({"sender":"admin","elemType":7})" },
             { "message", "not json" },
             { "release", R"({"userId":"10001"})" },
             { "release", R"({"op":"sendMessage"})" },
         }) {
        EXPECT_EQ(server.control(operation, body), 400u) << operation << " " << body;
    }
    // An unknown operation gives 404, which sets it apart from a known one with a bad body.
    EXPECT_EQ(server.control("nothing", "{}"), 404u);
}

TEST(ImTransportTest, ARequestToAnUnreachableServiceFailsOnTheMainQueue)
{
    // Nothing is expected to listen on port 1 of the loopback address. The failure arrives through
    // the same callback as a reply would, as a frame whose code is kNetworkFailure.
    auto transport = std::make_shared<ImTransport>("ws://127.0.0.1:1/im/ws");
    std::optional<nlohmann::json> reply;
    transport->request({ { "op", "logout" } }, [&](const nlohmann::json& frame) { reply = frame; });
    ASSERT_TRUE(waitUntil([&] { return reply.has_value(); }));
    EXPECT_EQ((*reply)["code"], ImTransport::kNetworkFailure);
}

} // namespace
} // namespace vendors::im
