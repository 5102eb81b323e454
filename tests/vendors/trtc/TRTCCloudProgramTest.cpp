// Two room clients against the stand-in server program started as run.sh
// starts it (the shipped scenarios, the room service beside the IM service on
// one loopback port), with the app id the app is configured with and the
// control endpoint reached over HTTP, on the manual clock.

#include "TrtcTestSupport.h"

#include "os/foundation/UrlDataTask.h"
#include "os/foundation/UrlSession.h"
#include "support/ChildProcess.h"
#include "support/ScopedTempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <optional>
#include <sstream>

namespace {

using namespace trtctest;
using vendors::trtc::TRTCAppSceneVoiceChatRoom;
using vendors::trtc::TRTCCloud;
using vendors::trtc::TRTCParams;
using vendors::trtc::TRTCRoleAnchor;
using vendors::trtc::TRTCRoleAudience;

// Runs room clients in the test process against a server started afresh for each test, so no room
// or scripted failure carries over. SetUp takes the app id and signing secret from the JSON files,
// reads the server's port from its first line of output and points the clients there through a
// settings override. Each test then enters rooms, steps the manual clock until the recorded events
// show up, and compares them with what the control endpoint reports. TearDown undoes the
// process-wide clock, microphone and settings.
nlohmann::json readJson(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    // A missing file leaves the text empty. With exceptions off, the parser returns a discarded
    // value for that as for malformed JSON, and is_object() is false for it.
    return nlohmann::json::parse(text.str(), nullptr, false);
}

// The clients are locals of the test body, so they are gone before TearDown takes away the clock
// and settings; the fixture itself holds only their event recorders.
class TrtcProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The foundation is handed a pointer to a member of the fixture, so TearDown has to reset
        // it before the fixture goes.
        foundation::setClock(&clock);
        media::Microphone::setInjectedSource(std::make_shared<ToneSource>(440, 0.5));
        const std::string source = OSTREL_SOURCE_DIR;
        const nlohmann::json settings = readJson(source + "/resources/Settings.json");
        const nlohmann::json scenario = readJson(source + "/tools/standin-server/scenarios/platform-default.json");
        // value() throws on anything but an object, so an unreadable file has to stop SetUp here.
        // A failed assertion skips the test body, but TearDown still runs.
        ASSERT_TRUE(settings.is_object() && scenario.is_object());
        appId = settings.value("platform.timAppId", 0u);
        secret = scenario["im"].value("secret", "");
        ASSERT_NE(appId, 0u);
        ASSERT_FALSE(secret.empty());

        // Port 0 lets the system pick a free port, so runs side by side do not collide; the real
        // number is known only from the line the server prints.
        server.emplace(std::vector<std::string> { source + "/scripts/demo-standin-server.sh", STANDIN_SERVER_PROGRAM,
                           "--port", "0", "--quiet" },
            folder.path() + "/server.log");
        ASSERT_TRUE(server->started());
        const std::string line = server->readLine();
        const std::string announced = "listening on 127.0.0.1:";
        ASSERT_EQ(line.rfind(announced, 0), 0u) << line;
        origin = "127.0.0.1:" + line.substr(announced.size());
        foundation::Settings::shared().setOverride(TRTCCloud::kServiceUrlSetting, "ws://" + origin + "/trtc/ws");
    }

    void TearDown() override
    {
        clients.clear();
        media::Microphone::setInjectedSource(nullptr);
        // Work still queued on the main loop runs while the manual clock and the settings override
        // are in place.
        foundation::RunLoop::main().runOnce(std::chrono::milliseconds(0));
        foundation::Settings::shared().removeAllOverrides();
        foundation::setClock(nullptr);
        // The server is absent when SetUp stopped early. Otherwise it must exit with 0 on SIGTERM,
        // so a crash at shutdown fails the test too.
        if (server && server->started()) {
            EXPECT_EQ(server->stopWith(SIGTERM), 0);
        }
    }

    // A signed-in user's parameters, as the IM login hands them over.
    TRTCParams paramsOf(const std::string& userId, vendors::trtc::TRTCRoleType role) const
    {
        TRTCParams params;
        params.sdkAppId = appId;
        params.userId = userId;
        // The signature depends on the secret and the user id, so each user needs its own. The
        // room number is fixed, which is how clients meet.
        params.userSig = standin::ImService::signatureFor(secret, userId);
        params.roomId = 4242;
        params.role = role;
        return params;
    }

    // A new client, standing for one device, with its events recorded.
    std::shared_ptr<RecordingDelegate> client(std::unique_ptr<TRTCCloud>& made)
    {
        auto events = std::make_shared<RecordingDelegate>();
        made = std::make_unique<TRTCCloud>();
        made->setDelegate(events);
        // One recorder takes both room events and audio frames, so a test can wait for sound on
        // the same object.
        made->setAudioFrameDelegate(events);
        clients.push_back(events);
        return events;
    }

    // The control endpoint's answer over HTTP: its status and body.
    std::pair<long, nlohmann::json> control(const std::string& method, const std::string& operation,
        const nlohmann::json& body = nullptr)
    {
        foundation::UrlRequest request;
        request.url = "http://" + origin + "/channel-control/trtc/" + operation;
        request.method = method;
        if (!body.is_null()) {
            request.body = body.dump();
            request.setValue("Content-Type", "application/json");
        }
        std::optional<foundation::UrlDataResult> answer;
        const auto task = foundation::startDataTask(std::move(request), [&](const foundation::UrlDataResult& result) { answer = result; });
        // EXPECT, because ASSERT can only be used in a function returning void; the check below
        // handles a wait that ran out.
        EXPECT_TRUE(stepUntil(clock, [&] { return answer.has_value(); })) << operation;
        // Status 0 matches no HTTP status a test expects, so a request without a response shows up
        // as a failed comparison.
        if (!answer || !answer->response)
            return { 0, nullptr };
        return { answer->response->statusCode, nlohmann::json::parse(answer->data, nullptr, false) };
    }

    // An object without "rooms" gives null, which differs from the empty array that stands for no
    // rooms.
    nlohmann::json rooms() { return control("GET", "rooms").second.value("rooms", nlohmann::json()); }

    foundation::ManualClock clock;
    testsupport::ScopedTempDir folder { "trtc-program" };
    std::optional<testsupport::ChildProcess> server;
    std::string origin;
    uint32_t appId = 0;
    std::string secret;
    std::vector<std::shared_ptr<RecordingDelegate>> clients;
};

TEST_F(TrtcProgramTest, TwoClientsMeetInTheProgramsRoomAndTheAudienceHearsTheAnchor)
{
    // A signature that is not the IM service's for the user is refused, and
    // the refused user is in no room.
    std::unique_ptr<TRTCCloud> intruder;
    const auto intruderEvents = client(intruder);
    TRTCParams forged = paramsOf("intruder", TRTCRoleAnchor);
    // Right user id, wrong secret: only the key differs from a valid signature.
    forged.userSig = standin::ImService::signatureFor("not-the-secret", "intruder");
    intruder->enterRoom(forged, TRTCAppSceneVoiceChatRoom);
    ASSERT_TRUE(stepUntil(clock, [&] { return !intruderEvents->enterResults.empty(); }));
    EXPECT_EQ(intruderEvents->enterResults[0], standin::TrtcRoomService::kInvalidUserSig);
    EXPECT_EQ(rooms(), nlohmann::json::array());

    std::unique_ptr<TRTCCloud> anchor;
    std::unique_ptr<TRTCCloud> audience;
    const auto anchorEvents = client(anchor);
    const auto audienceEvents = client(audience);
    anchor->startLocalAudio();
    anchor->enterRoom(paramsOf("anchor", TRTCRoleAnchor), TRTCAppSceneVoiceChatRoom);
    // Waiting for the anchor first fixes the order of entry, and so which member the list below
    // names first.
    ASSERT_TRUE(stepUntil(clock, [&] { return !anchorEvents->enterResults.empty(); }));
    ASSERT_GT(anchorEvents->enterResults[0], 0);
    audience->enterRoom(paramsOf("listener", TRTCRoleAudience), TRTCAppSceneVoiceChatRoom);
    ASSERT_TRUE(stepUntil(clock, [&] { return !audienceEvents->enterResults.empty() && !anchorEvents->entered.empty(); }));
    ASSERT_GT(audienceEvents->enterResults[0], 0);
    EXPECT_EQ(anchorEvents->entered, std::vector<std::string> { "listener" });
    EXPECT_EQ(audienceEvents->entered, std::vector<std::string> { "anchor" });

    const nlohmann::json listed = rooms();
    ASSERT_EQ(listed.size(), 1u) << listed.dump();
    EXPECT_EQ(listed[0]["sdkAppId"], appId);
    EXPECT_EQ(listed[0]["roomId"], 4242);
    EXPECT_EQ(listed[0]["members"],
        nlohmann::json::parse(R"([{"userId":"anchor","role":20,"audio":true},{"userId":"listener","role":21,"audio":false}])"));

    // The anchor's tone reaches the audience's mix whole.
    std::vector<int16_t> heard;
    ASSERT_TRUE(waitForSound(clock, *audienceEvents, 4800, heard));
    EXPECT_NEAR(medianFrameFrequency(heard), 440, 15);
    // The microphone speaks at half of full scale: 0.5 * 32768 = 16384. A changed gain or a tone
    // mixed in twice would miss this by far more than 2.
    EXPECT_NEAR(peakOf(heard), 16384, 2);
}

TEST_F(TrtcProgramTest, TheControlEndpointDropsALinkAndFailsTheNextEnterOfAUser)
{
    std::unique_ptr<TRTCCloud> anchor;
    std::unique_ptr<TRTCCloud> audience;
    const auto anchorEvents = client(anchor);
    const auto audienceEvents = client(audience);

    // The scripted failure reaches the named user's enter alone, once.
    EXPECT_EQ(control("POST", "failEnter", { { "userId", "listener" }, { "code", -100013 }, { "desc", "room full" } }).first, 200);
    anchor->enterRoom(paramsOf("anchor", TRTCRoleAnchor), TRTCAppSceneVoiceChatRoom);
    audience->enterRoom(paramsOf("listener", TRTCRoleAudience), TRTCAppSceneVoiceChatRoom);
    ASSERT_TRUE(stepUntil(clock, [&] { return !anchorEvents->enterResults.empty() && !audienceEvents->enterResults.empty(); }));
    EXPECT_GT(anchorEvents->enterResults[0], 0);
    EXPECT_EQ(audienceEvents->enterResults[0], -100013);
    // The same client tries again with the same parameters. Results are appended, so the wait is
    // for a second one, and for the anchor to have seen the listener before its link is dropped.
    audience->enterRoom(paramsOf("listener", TRTCRoleAudience), TRTCAppSceneVoiceChatRoom);
    ASSERT_TRUE(stepUntil(clock, [&] { return audienceEvents->enterResults.size() == 2 && !anchorEvents->entered.empty(); }));
    EXPECT_GT(audienceEvents->enterResults[1], 0);

    // A dropped link leaves the room at once: the other member hears that
    // the user left with its link, and the dropped client is out.
    EXPECT_EQ(control("POST", "drop", { { "userId", "listener" } }).first, 200);
    ASSERT_TRUE(stepUntil(clock, [&] { return !anchorEvents->left.empty() && !audienceEvents->exitReasons.empty(); }));
    EXPECT_EQ(anchorEvents->left[0], std::make_pair(std::string("listener"), 1));
    EXPECT_EQ(audienceEvents->exitReasons[0], 1);
    EXPECT_FALSE(audience->isInRoom());
    const nlohmann::json listed = rooms();
    ASSERT_EQ(listed.size(), 1u);
    // The room stays listed because the anchor is still in it.
    EXPECT_EQ(listed[0]["members"].size(), 1u);

    // Requests the endpoint cannot act on are refused.
    EXPECT_EQ(control("POST", "drop", { { "userId", "nobody" } }).first, 400);
    // Refused for want of a code; the same operation with one was accepted above.
    EXPECT_EQ(control("POST", "failEnter", { { "userId", "listener" } }).first, 400);
}

} // namespace
