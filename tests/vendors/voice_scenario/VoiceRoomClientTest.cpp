// An owner's and a member's device in one process, each with its own IM
// client, audio room client and voice-room client, against the IM service
// and the audio room service on loopback, on the manual clock: creating and
// entering a room, the seats and the sound that follows them, invitations,
// the end of a room and the failures.

#include "vendors/voice_scenario/VoiceRoomClient.h"
#include "vendors/voice_scenario/VoiceRoomClientDelegate.h"

#include "VoiceRoomDeviceTest.h"

#include "vendors/im/V2TIMManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vendors::voice_scenario {
namespace {

using namespace std::chrono_literals;
using trtctest::kAppId;

// What a device's room client reports, as lines of text.
class EventLines final : public VoiceRoomClientDelegate, public im::V2TIMSignalingListener {
public:
    // Each callback becomes one line of text with its parts parted by single spaces, and the tests
    // wait for those exact strings, so a changed format here breaks them.
    void onError(int code, const std::string& message) override { add("error " + std::to_string(code) + " " + message); }
    void onRoomDestroy(const std::string& roomId) override { add("destroyed " + roomId); }
    void onRoomInfoChange(const RoomInfo& info) override
    {
        add("info " + std::to_string(info.roomId) + " " + info.roomName + " " + info.ownerId + " " + info.ownerName
            + " " + info.coverUrl + " count " + std::to_string(info.memberCount) + " request "
            + std::to_string(info.needRequest));
    }
    // The line records only the size; the whole list is kept in seats, replaced on each report,
    // for tests that look at a single seat.
    void onSeatListChange(const std::vector<SeatInfo>& list) override
    {
        seats = list;
        add("seats " + std::to_string(list.size()));
    }
    void onAnchorEnterSeat(int index, const UserInfo& user) override
    {
        // The name follows a space even when it is empty, so a user without a nickname gives a
        // line that ends in a space, as in "enterSeat 5 guest ".
        add("enterSeat " + std::to_string(index) + " " + user.userId + " " + user.userName);
    }
    void onAnchorLeaveSeat(int index, const UserInfo& user) override
    {
        add("leaveSeat " + std::to_string(index) + " " + user.userId);
    }
    void onSeatMute(int index, bool mute) override { add("seatMute " + std::to_string(index) + " " + std::to_string(mute)); }
    void onSeatClose(int index, bool close) override
    {
        add("seatClose " + std::to_string(index) + " " + std::to_string(close));
    }
    void onUserMicrophoneMute(const std::string& userId, bool mute) override
    {
        add("micMute " + userId + " " + std::to_string(mute));
    }
    void onAudienceEnter(const UserInfo& user) override { add("audienceEnter " + user.userId); }
    void onAudienceExit(const UserInfo& user) override { add("audienceExit " + user.userId); }
    void onRecvRoomTextMsg(const std::string& text, const UserInfo& user) override { add("text " + user.userId + " " + text); }
    void onRecvRoomCustomMsg(const std::string& command, const std::string& message, const UserInfo& user) override
    {
        add("custom " + user.userId + " " + command + " " + message);
    }
    void onReceiveNewInvitation(const std::string& id, const std::string& inviter, const std::string& cmd,
        const std::string& content) override
    {
        // The id is known only at run time, so it stays out of the line and is kept here for
        // comparison with what sendInvitation returned. The next invitation overwrites it.
        lastInvitation = id;
        add("invited " + inviter + " " + cmd + " " + content);
    }
    void onInviteeAccepted(const std::string& id, const std::string& invitee) override { add("accepted " + id + " " + invitee); }
    void onInviteeRejected(const std::string& id, const std::string& invitee) override { add("rejected " + id + " " + invitee); }
    void onAudioRoomLost() override { add("audioLost"); }
    void onAudioRoomBack() override { add("audioBack"); }
    void onAudioRoomGivenUp(int code, const std::string&) override { add("audioGivenUp " + std::to_string(code)); }
    void onLocalAudioFailed(int code, const std::string& message) override
    {
        add("localAudioFailed " + std::to_string(code) + " " + message);
    }
    // The IM client's own signalling listener: the data as it travelled.
    void onReceiveNewInvitation(const std::string&, const std::string&, const std::string&,
        const std::vector<std::string>&, const std::string& data) override
    {
        // Every payload is kept as it came, including those the room client drops, so a test can
        // tell an invitation that arrived and was ignored from one that never arrived.
        rawInvitations.push_back(data);
    }

    void add(const std::string& line) { lines.push_back(line); }
    bool has(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
    size_t count(const std::string& prefix) const
    {
        // rfind with position 0 matches only at the start of a line. A trailing space in the
        // prefix, as in "error ", keeps longer words with the same beginning out of the count.
        return static_cast<size_t>(std::count_if(lines.begin(), lines.end(),
            [&](const std::string& line) { return line.rfind(prefix, 0) == 0; }));
    }

    std::vector<std::string> lines;
    std::vector<SeatInfo> seats;
    std::vector<std::string> rawInvitations;
    std::string lastInvitation;
};

// One phone: its IM client, audio room client and room client.
struct Device {
    // im and trtc must stay declared before client, which is built from both: members are
    // constructed in this order and destroyed in reverse, so the client goes before them.
    im::V2TIMManager im;
    trtc::TRTCCloud trtc;
    VoiceRoomClient client { im, trtc };
    std::shared_ptr<EventLines> events = std::make_shared<EventLines>();
    std::shared_ptr<trtctest::RecordingDelegate> sound = std::make_shared<trtctest::RecordingDelegate>();
};

// The outcome of a completion: nullopt until it came.
struct Outcome {
    std::optional<int> code;
    std::string message;
    VoiceRoomClient::ActionCallback callback()
    {
        // The callback writes through this, so the Outcome has to stay where it is, neither moved
        // nor destroyed, until the completion has come.
        return [this](int result, const std::string& text) {
            code = result;
            message = text;
        };
    }
};

// Tests name a device by its user id and get it made and logged in on first use. They start an
// operation through run(), see its effects on other devices through heard(), and check the
// services' own records through attributes() and trtcMember().
class VoiceRoomClientTest : public voiceroomtest::VoiceRoomDeviceTest {
protected:
    VoiceRoomClientTest()
        : VoiceRoomDeviceTest("voice-room-client")
    {
    }
    void TearDown() override
    {
        // The devices go while what the base fixture set up is still there. Left to the map's
        // destructor they would outlive the base's TearDown.
        devices.clear();
        VoiceRoomDeviceTest::TearDown();
    }

    Device& device(const std::string& userId)
    {
        // The first request for a user inserts an empty pointer, which is filled below. References
        // to a Device stay valid when more are added, because each one lives on the heap until
        // TearDown.
        std::unique_ptr<Device>& slot = devices[userId];
        if (slot)
            return *slot;
        slot = std::make_unique<Device>();
        // The observers are attached before the log-in, so whatever is reported from then on is
        // recorded.
        slot->client.setDelegate(slot->events);
        slot->im.addSignalingListener(slot->events.get());
        slot->trtc.setAudioFrameDelegate(slot->sound);
        logIn(slot->im, slot->client, userId);
        // Only the owner and the member have a nickname; any other user, such as "guest" or
        // "stranger", is expected to have an empty one.
        const std::string nick = userId == "owner" ? "房主" : userId == "member" ? "成员" : "";
        EXPECT_TRUE(until([&] { return slot->client.selfName() == nick; })) << userId;
        return *slot;
    }

    // Runs the operation; its code, and its message into message.
    int run(const std::function<void(VoiceRoomClient::ActionCallback)>& start, std::string* message = nullptr)
    {
        Outcome outcome;
        start(outcome.callback());
        // A missing answer fails the test here but does not stop it. That matters for callers that
        // expect just any nonzero code, since the -999 returned below would satisfy them.
        EXPECT_TRUE(until([&] { return outcome.code.has_value(); }));
        if (message)
            *message = outcome.message;
        return outcome.code.value_or(-999);
    }

    int createRoom(int64_t roomId)
    {
        RoomParam param;
        param.roomName = "夜谈";
        param.coverUrl = "http://cover/1.png";
        param.needRequest = 1;
        // seatCount and the length of seatInfoList agree. The thirteen seats, together with
        // version and roomInfo, make up the 15 shared attributes that the creation test counts.
        param.seatCount = 13;
        param.seatInfoList.resize(13);
        // The id is a signed 64-bit number so that tests can pass values no room may have, such as
        // -1 or 4294967296. The creator is the owner in every case.
        return run([&](auto done) { device("owner").client.createRoom(roomId, param, done); });
    }

    bool heard(const std::string& user, const std::string& line)
    {
        // This searches the whole log, which no test clears, so a line from an earlier step
        // satisfies the wait at once. To wait for the same event a second time, look at something
        // else, such as the role or the shared state.
        return until([&] { return device(user).events->has(line); });
    }

    // The owner on seat 0 of room 4242 and the member inside it.
    void ownerSeatedMemberIn()
    {
        // An ASSERT in a helper ends only the helper, so the calling test carries on, already
        // marked as failed. The owner sits down before the member enters, so the member's first
        // seat list can show seat 0 taken.
        ASSERT_EQ(createRoom(4242), 0);
        ASSERT_EQ(run([&](auto done) { device("owner").client.enterSeat(0, done); }), 0);
        ASSERT_EQ(run([&](auto done) { device("member").client.enterRoom(4242, done); }), 0);
    }

    // This overload hides the base fixture's peakOf, hence the qualified call.
    int peakOf(Device& listener, int frames) { return VoiceRoomDeviceTest::peakOf(*listener.sound, listener.trtc, frames); }

    nlohmann::json attributes(const std::string& groupId)
    {
        // A group without attributes gives an empty object, but the group itself must exist,
        // because value() works only on an object. Each call reads the service's state afresh.
        return imServer.state()["groups"][groupId].value("attributes", nlohmann::json::object());
    }

    // This is the audio service's view of the user, which can lag behind the client's own role()
    // and isInRoom(); tests wait on both where the two must agree.
    nlohmann::json trtcMember(const std::string& userId)
    {
        for (const auto& room : roomServer.rooms()) {
            for (const auto& member : room["members"]) {
                if (member["userId"] == userId)
                    return { { "roomId", room["roomId"] }, { "sdkAppId", room["sdkAppId"] }, { "role", member["role"] } };
            }
        }
        // Null means the user is in no room. Looking up "role" in it gives null again, which
        // equals neither 20 nor 21, so a wait on the role simply goes on.
        return nullptr;
    }

    std::map<std::string, std::unique_ptr<Device>> devices;
};

TEST_F(VoiceRoomClientTest, CreatingARoomMakesTheChatRoomItsSharedStateAndTheOwnersAudioRoom)
{
    ASSERT_EQ(createRoom(4242), 0);
    const nlohmann::json group = imServer.state()["groups"]["4242"];
    EXPECT_EQ(group["groupType"], "AVChatRoom");
    EXPECT_EQ(group["groupName"], "夜谈");
    EXPECT_EQ(group["faceURL"], "http://cover/1.png");
    EXPECT_EQ(group["introduction"], "房主");

    const nlohmann::json shared = attributes("4242");
    // 13 seats, one version and one roomInfo.
    ASSERT_EQ(shared.size(), 15u);
    EXPECT_EQ(shared["version"], "1.0");
    // Each attribute is JSON packed in a string. It is parsed before comparing, so the order of
    // its keys does not matter.
    EXPECT_EQ(nlohmann::json::parse(shared["roomInfo"].get<std::string>()),
        (nlohmann::json { { "memberCount", 0 }, { "ownerId", "owner" }, { "ownerName", "房主" }, { "roomName", "夜谈" },
            { "cover", "http://cover/1.png" }, { "seatSize", 13 }, { "needRequest", 1 } }));
    for (int i = 0; i < 13; ++i) {
        const std::string key = "seat" + std::to_string(i);
        ASSERT_TRUE(shared.contains(key)) << key;
        EXPECT_EQ(nlohmann::json::parse(shared[key].get<std::string>()),
            (nlohmann::json { { "status", 0 }, { "mute", false }, { "user", "" } })) << key;
    }
    // The service stores roles as numbers: 20 goes with TRTCRoleAnchor and 21 with
    // TRTCRoleAudience, as the seat test shows by checking both sides.
    EXPECT_EQ(trtcMember("owner"), (nlohmann::json { { "roomId", 4242 }, { "sdkAppId", kAppId }, { "role", 20 } }));
}

TEST_F(VoiceRoomClientTest, ASeatGivesTheMemberAVoiceThatTheOwnerHearsAndMutesAndLeavingTakesItBack)
{
    ownerSeatedMemberIn();
    Device& owner = device("owner");
    Device& member = device("member");
    // The member's client reports a count of -1, not the memberCount of 0 that the creation wrote
    // into roomInfo.
    EXPECT_TRUE(member.events->has("info 4242 夜谈 owner 房主 http://cover/1.png count -1 request 1"));
    EXPECT_EQ(member.events->seats.size(), 13u);
    // Status 1 is a taken seat; a free one has status 0 and an empty user.
    EXPECT_EQ(member.events->seats[0], (SeatInfo { 1, false, "owner" }));
    EXPECT_TRUE(heard("owner", "audienceEnter member"));
    EXPECT_EQ(trtcMember("member")["role"], 21);
    // A baseline: the member is in the audio room but only in the audience, so the owner's mix is
    // silent. Sound found later therefore comes with the seat.
    EXPECT_EQ(peakOf(owner, 25), 0);

    ASSERT_EQ(run([&](auto done) { member.client.enterSeat(3, done); }), 0);
    EXPECT_TRUE(heard("member", "enterSeat 3 member 成员"));
    EXPECT_TRUE(heard("owner", "enterSeat 3 member 成员"));
    EXPECT_EQ(member.trtc.role(), trtc::TRTCRoleAnchor);
    EXPECT_TRUE(heard("owner", "micMute member 0"));
    EXPECT_TRUE(until([&] { return trtcMember("member")["role"] == 20; }));
    std::vector<int16_t> heardSound;
    // Ten frames of 960 samples. The sound is then recognised by its pitch, so noise or a broken
    // stream would not pass for the member's tone.
    ASSERT_TRUE(trtctest::waitForSound(clock, *owner.sound, 960 * 10, heardSound));
    EXPECT_NEAR(trtctest::medianFrameFrequency(heardSound), 440, 10);

    // Muting the seat in the shared state has to reach the member's device, which closes its
    // microphone; the owner sees that as the micMute line with 1.
    ASSERT_EQ(run([&](auto done) { owner.client.muteSeat(3, true, done); }), 0);
    EXPECT_TRUE(heard("member", "seatMute 3 1"));
    EXPECT_TRUE(heard("owner", "micMute member 1"));
    // Once what was on its way before the mute has played.
    EXPECT_TRUE(trtctest::stepUntilSilent(clock, *owner.sound, { &owner.trtc, &member.trtc }));
    EXPECT_EQ(peakOf(owner, 25), 0);

    ASSERT_EQ(run([&](auto done) { member.client.leaveSeat(done); }), 0);
    EXPECT_TRUE(heard("owner", "leaveSeat 3 member"));
    // The client's role and the service's record are both awaited, because the switch has to
    // travel to the service after the client has made it.
    EXPECT_TRUE(until([&] { return member.trtc.role() == trtc::TRTCRoleAudience && trtcMember("member")["role"] == 21; }));
    EXPECT_EQ(member.client.selfSeatIndex(), -1);
}

TEST_F(VoiceRoomClientTest, ATakenSeatClosesOnlyAfterAKickAndOnlyTheOwnerMovesSeats)
{
    ownerSeatedMemberIn();
    Device& owner = device("owner");
    Device& member = device("member");
    ASSERT_EQ(run([&](auto done) { member.client.enterSeat(3, done); }), 0);
    EXPECT_NE(run([&](auto done) { owner.client.closeSeat(3, true, done); }), 0);
    // One user holds one seat: the member is still on seat 3, so even the free seat 4 is denied.
    EXPECT_NE(run([&](auto done) { member.client.enterSeat(4, done); }), 0);

    // The member may not end the room or move anybody's seat.
    const std::vector<std::function<void(VoiceRoomClient::ActionCallback)>> ownersOnly = {
        [&](auto done) { member.client.destroyRoom(done); },
        [&](auto done) { member.client.pickSeat(5, "member", done); },
        [&](auto done) { member.client.kickSeat(0, done); },
        [&](auto done) { member.client.muteSeat(0, true, done); },
        [&](auto done) { member.client.closeSeat(6, true, done); },
    };
    // The index in a failure message follows the list above: 0 is destroyRoom and 4 is closeSeat.
    for (size_t i = 0; i < ownersOnly.size(); ++i)
        EXPECT_EQ(run(ownersOnly[i]), VoiceRoomClient::kErrorRefused) << "operation " << i;

    ASSERT_EQ(run([&](auto done) { owner.client.kickSeat(3, done); }), 0);
    EXPECT_TRUE(heard("member", "leaveSeat 3 member"));
    EXPECT_TRUE(until([&] { return member.trtc.role() == trtc::TRTCRoleAudience; }));
    // The owner's own seat list learns of the freed seat from the group's
    // notice, which may come after the kick's answer: close it only then.
    EXPECT_TRUE(heard("owner", "leaveSeat 3 member"));
    ASSERT_EQ(run([&](auto done) { owner.client.closeSeat(3, true, done); }), 0);
    EXPECT_TRUE(heard("member", "seatClose 3 1"));
    // The member has no seat any more, so the closed state of the seat is what refuses it here.
    EXPECT_EQ(run([&](auto done) { member.client.enterSeat(3, done); }), VoiceRoomClient::kErrorRefused);
    ASSERT_EQ(run([&](auto done) { owner.client.closeSeat(3, false, done); }), 0);
    EXPECT_TRUE(heard("member", "seatClose 3 0"));

    // The owner can seat a member directly. The member's device gets the same enterSeat line as
    // when it sits down by itself, and its own seat index follows.
    ASSERT_EQ(run([&](auto done) { owner.client.pickSeat(7, "member", done); }), 0);
    EXPECT_TRUE(heard("member", "enterSeat 7 member 成员"));
    EXPECT_EQ(member.client.selfSeatIndex(), 7);
}

TEST_F(VoiceRoomClientTest, InvitationsCarryTheRoomsDataAndOnlyThoseOfThisRoomAndOwnerCount)
{
    ownerSeatedMemberIn();
    Device& owner = device("owner");
    Device& member = device("member");

    const std::string request = member.client.sendInvitation("takeSeat", "owner", "3", nullptr);
    EXPECT_TRUE(heard("owner", "invited member takeSeat 3"));
    EXPECT_EQ(owner.events->lastInvitation, request);
    ASSERT_EQ(owner.events->rawInvitations.size(), 1u);
    // Compared as text, which fixes the order of the keys and the types: room_id is a number while
    // seat_number is a string.
    EXPECT_EQ(owner.events->rawInvitations[0],
        R"({"version":1,"businessID":"VoiceRoom","platform":"iOS","extInfo":"","data":{"room_id":4242,"cmd":"takeSeat","seat_number":"3"}})");
    ASSERT_EQ(run([&](auto done) { owner.client.acceptInvitation(request, done); }), 0);
    EXPECT_TRUE(heard("member", "accepted " + request + " owner"));

    const std::string offer = owner.client.sendInvitation("pickSeat", "member", "5", nullptr);
    EXPECT_TRUE(heard("member", "invited owner pickSeat 5"));
    ASSERT_EQ(run([&](auto done) { member.client.rejectInvitation(offer, done); }), 0);
    EXPECT_TRUE(heard("owner", "rejected " + offer + " member"));

    // Sent as raw IM signalling by the member to the owner: each is dropped.
    const std::vector<std::string> dropped = {
        R"({"version":1,"businessID":"VoiceRoom","platform":"iOS","extInfo":"","data":{"room_id":4243,"cmd":"takeSeat","seat_number":"3"}})",
        R"({"version":1,"businessID":"OtherRoom","platform":"iOS","extInfo":"","data":{"room_id":4242,"cmd":"takeSeat","seat_number":"3"}})",
        R"({"version":0,"businessID":"VoiceRoom","platform":"iOS","extInfo":"","data":{"room_id":4242,"cmd":"takeSeat","seat_number":"3"}})",
        R"({"version":1,"businessID":"VoiceRoom","platform":"iOS","extInfo":"","data":{"room_id":"4242","cmd":"takeSeat","seat_number":"3"}})",
        R"({"version":1,"businessID":"VoiceRoom","platform":"iOS","extInfo":"","data":{"room_id":4242,"cmd":"pickSeat","seat_number":"3"}})",
        "not json",
    };
    // Each entry departs from the valid invitation in one way: another room, another businessID,
    // version 0, room_id as a string, or a command that comes from the owner rather than a member.
    // The last is not JSON at all.
    for (const std::string& data : dropped)
        member.im.invite("owner", data, true, nullptr, 0, nullptr, nullptr);
    // A higher version is accepted, and platform and extInfo may be absent. Being sent last, it
    // also gives the test something to wait for before it counts.
    member.im.invite("owner",
        R"({"version":2,"businessID":"VoiceRoom","data":{"room_id":4242,"cmd":"takeSeat","seat_number":"9"}})", true,
        nullptr, 0, nullptr, nullptr);
    EXPECT_TRUE(heard("owner", "invited member takeSeat 9"));
    // Six dropped payloads and two good ones make eight arrivals, of which only two became
    // "invited" lines.
    EXPECT_EQ(owner.events->rawInvitations.size(), dropped.size() + 2);
    EXPECT_EQ(owner.events->count("invited "), 2u);
}

TEST_F(VoiceRoomClientTest, TheOwnerEndsTheRoomByDismissalOrByMessageAndNobodyElseCan)
{
    ownerSeatedMemberIn();
    Device& owner = device("owner");
    Device& member = device("member");

    // A member's end-of-room message, and the owner's with a numeric version,
    // change nothing; a custom message after them still arrives.
    ASSERT_EQ(run([&](auto done) {
        member.im.sendGroupCustomMessage(R"({"version":"1.0","action":200})", "4242", im::V2TIM_PRIORITY_NORMAL,
            [done] { done(0, ""); }, [done](int code, const std::string& desc) { done(code, desc); });
    }), 0);
    ASSERT_EQ(run([&](auto done) {
        owner.im.sendGroupCustomMessage(R"({"version":1,"action":200})", "4242", im::V2TIM_PRIORITY_NORMAL,
            [done] { done(0, ""); }, [done](int code, const std::string& desc) { done(code, desc); });
    }), 0);
    // The two custom messages give the negative checks below their weight: without something sent
    // later to wait for, a message not yet read would pass for one that was ignored.
    ASSERT_EQ(run([&](auto done) { member.client.sendRoomCustomMsg("gift", "rose", done); }), 0);
    EXPECT_TRUE(heard("owner", "custom member gift rose"));
    ASSERT_EQ(run([&](auto done) { owner.client.sendRoomCustomMsg("notice", "hi", done); }), 0);
    EXPECT_TRUE(heard("member", "custom owner notice hi"));
    EXPECT_FALSE(owner.events->has("destroyed 4242"));
    EXPECT_FALSE(member.events->has("destroyed 4242"));
    EXPECT_EQ(owner.client.roomId(), 4242u);
    EXPECT_EQ(member.client.roomId(), 4242u);

    ASSERT_EQ(run([&](auto done) { owner.client.destroyRoom(done); }), 0);
    EXPECT_TRUE(heard("member", "destroyed 4242"));
    EXPECT_EQ(member.client.roomId(), 0u);
    EXPECT_TRUE(until([&] { return !member.trtc.isInRoom() && trtcMember("member").is_null(); }));
    EXPECT_FALSE(imServer.state()["groups"].contains("4242"));
    // The owner learns of the end through the completion of destroyRoom, not through its delegate.
    EXPECT_FALSE(owner.events->has("destroyed 4242"));
}

TEST_F(VoiceRoomClientTest, ARefusedDismissalClearsTheSharedStateAndSendsTheEndOfTheRoom)
{
    ownerSeatedMemberIn();
    ASSERT_EQ(imServer.control("fail", R"({"op":"dismissGroup","userId":"owner","code":10007,"desc":"not the owner"})"),
        200u);
    // The operation still answers 0: with the dismissal refused, the room is ended by the other
    // route and the owner sees no failure.
    ASSERT_EQ(run([&](auto done) { device("owner").client.destroyRoom(done); }), 0);
    EXPECT_TRUE(heard("member", "destroyed 4242"));
    // The group still stands here, unlike after a dismissal that went through, so its attributes
    // can be read and must be empty.
    EXPECT_TRUE(attributes("4242").empty());
    EXPECT_EQ(device("member").client.roomId(), 0u);
}

TEST_F(VoiceRoomClientTest, FailuresComeBackWithAMessageAndLeaveNothingHalfDone)
{
    // A room without its information: the entry fails and leaves the audio
    // room again.
    {
        im::V2TIMGroupInfo info;
        info.groupID = "5151";
        info.groupType = "AVChatRoom";
        Device& stranger = device("stranger");
        // Set by whichever callback ends the chain: 0 only when both the group and its attributes
        // were made, otherwise the code of the step that failed.
        std::optional<int> made;
        stranger.im.createGroup(info, [&](const std::string&) {
            stranger.im.initGroupAttributes("5151", { { "seat0", R"({"status":0})" } }, [&] { made = 0; },
                [&](int code, const std::string&) { made = code; });
        }, [&](int code, const std::string&) { made = code; });
        ASSERT_TRUE(until([&] { return made.has_value(); }));
        ASSERT_EQ(*made, 0);
    }
    Device& member = device("member");
    std::string message;
    EXPECT_EQ(run([&](auto done) { member.client.enterRoom(5151, done); }, &message), VoiceRoomClient::kErrorRefused);
    EXPECT_FALSE(message.empty());
    // The failure reaches the delegate exactly once, besides the completion.
    EXPECT_EQ(member.events->count("error "), 1u);
    EXPECT_TRUE(until([&] { return !member.trtc.isInRoom() && trtcMember("member").is_null(); }));
    EXPECT_EQ(member.client.roomId(), 0u);

    // Valid ids are positive and fit in 32 bits. 4294967296 is one more than the largest such
    // number and would turn into 0 if it were cut to 32 bits.
    for (const int64_t roomId : { int64_t { 0 }, int64_t { 4294967296 }, int64_t { -1 } }) {
        std::string why;
        EXPECT_EQ(createRoom(roomId), VoiceRoomClient::kErrorRefused) << roomId;
        EXPECT_EQ(run([&](auto done) { member.client.enterRoom(roomId, done); }, &why), VoiceRoomClient::kErrorRefused)
            << roomId;
        EXPECT_FALSE(why.empty());
    }
    EXPECT_FALSE(imServer.state()["groups"].contains("0"));

    // No desc is given, so the wording checked below is not something this test supplied. The code
    // 10037 has to come through unchanged rather than as kErrorRefused.
    ASSERT_EQ(imServer.control("fail", R"({"op":"createGroup","userId":"owner","code":10037})"), 200u);
    RoomParam param;
    param.seatCount = 13;
    EXPECT_EQ(run([&](auto done) { device("owner").client.createRoom(4242, param, done); }, &message), 10037);
    EXPECT_NE(message.find("群组数量"), std::string::npos) << message;
}

TEST_F(VoiceRoomClientTest, TheOwnerKicksASeatedMemberWhoseLinkDropped)
{
    ownerSeatedMemberIn();
    ASSERT_EQ(run([&](auto done) { device("member").client.enterSeat(3, done); }), 0);
    // The owner must know of the taken seat before the link is cut, since it is the owner's device
    // that frees it, without any call from the test.
    EXPECT_TRUE(heard("owner", "enterSeat 3 member 成员"));
    ASSERT_EQ(roomServer.control("drop", { { "userId", "member" } }), 200u);
    EXPECT_TRUE(heard("owner", "leaveSeat 3 member"));
    EXPECT_EQ(nlohmann::json::parse(attributes("4242")["seat3"].get<std::string>())["status"], 0);
}

// The owner's own audio link breaks; meanwhile one seated member's app ends
// (its audio room goes, unheard by the owner) and another stays. Back in,
// the owner's device frees the seat of the one the audio room no longer
// names, and only that seat.
TEST_F(VoiceRoomClientTest, BackInTheOwnerFreesOnlyTheSeatsOfMembersWhoLeftWhileItWasOut)
{
    ownerSeatedMemberIn();
    Device& owner = device("owner");
    Device& stays = device("member");
    Device& goes = device("guest");
    ASSERT_EQ(run([&](auto done) { goes.client.enterRoom(4242, done); }), 0);
    ASSERT_EQ(run([&](auto done) { stays.client.enterSeat(3, done); }), 0);
    ASSERT_EQ(run([&](auto done) { goes.client.enterSeat(5, done); }), 0);
    ASSERT_TRUE(heard("owner", "enterSeat 5 guest "));

    ASSERT_EQ(roomServer.control("drop", { { "userId", "owner" } }), 200u);
    ASSERT_TRUE(heard("owner", "audioLost"));
    // The guest leaves through the audio kit alone, bypassing its room client, so its seat stays
    // taken in the shared state.
    goes.trtc.exitRoom();
    // The guest has to be gone from the service before the owner returns, or the owner would still
    // find it among the members.
    ASSERT_TRUE(until([&] { return trtcMember("guest").is_null(); }));
    EXPECT_FALSE(owner.events->has("leaveSeat 5 guest")) << "the owner, out, hears nobody leave";

    // Coming back depends on a timer, so the manual clock has to be stepped; until() alone would
    // leave it standing.
    ASSERT_TRUE(trtctest::stepUntil(clock, [&] { return owner.events->has("audioBack"); }));
    EXPECT_TRUE(heard("owner", "leaveSeat 5 guest"));
    const auto seat = [&](int index) {
        return nlohmann::json::parse(attributes("4242")["seat" + std::to_string(index)].get<std::string>());
    };
    EXPECT_EQ(seat(5)["status"], 0);
    EXPECT_EQ(seat(3)["status"], 1);
    EXPECT_EQ(seat(3)["user"], "member");
    EXPECT_EQ(seat(0)["user"], "owner");
    EXPECT_FALSE(owner.events->has("leaveSeat 3 member"));
}

TEST_F(VoiceRoomClientTest, TakingASeatFailsWithARefusedWriteAtOnceAndWithoutItsChangeAfterTenSeconds)
{
    ownerSeatedMemberIn();
    Device& member = device("member");
    // The clock stands still: only the refusal itself ends the wait.
    ASSERT_EQ(imServer.control("fail", R"({"op":"setGroupAttributes","userId":"member","code":10007})"), 200u);
    std::string why;
    EXPECT_EQ(run([&](auto done) { member.client.enterSeat(3, done); }, &why), 10007);
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(member.client.selfSeatIndex(), -1);

    // The write stays on its way far longer than the test runs.
    ASSERT_EQ(imServer.control("delay", R"({"op":"setGroupAttributes","userId":"member","ms":600000})"), 200u);
    Outcome outcome;
    // Started without run(), which would wait for the answer at once; here the clock has to be
    // moved while the outcome is still open.
    member.client.enterSeat(3, outcome.callback());
    // 450 frames of 20 ms are 9 seconds, still inside the limit. The 55 frames after that add 1.1
    // seconds and carry the clock past ten.
    trtctest::stepFrames(clock, 9 * 50);
    EXPECT_FALSE(outcome.code.has_value());
    trtctest::stepFrames(clock, 55);
    EXPECT_TRUE(until([&] { return outcome.code.has_value(); }));
    EXPECT_EQ(outcome.code, VoiceRoomClient::kErrorTimeout);
    EXPECT_FALSE(outcome.message.empty());
}

// The member's audio link breaks while it speaks from a seat: the owner's
// device frees the seat, the member is told, cannot take a seat while out of
// the audio room, is back in it a second later by itself, and once seated
// again the owner hears its tone at full level.
TEST_F(VoiceRoomClientTest, AMemberWhoseAudioLinkDroppedComesBackAndIsHeardAgain)
{
    ownerSeatedMemberIn();
    Device& owner = device("owner");
    Device& member = device("member");
    ASSERT_EQ(run([&](auto done) { member.client.enterSeat(3, done); }), 0);
    // Levels of the owner's mix, frame by frame as its sound thread made it.
    const auto ownerHearsTheMember = [&] {
        return trtctest::stepUntil(clock, [&] {
            trtctest::settle({ &owner.trtc, &member.trtc });
            // The latest mixed frame has to peak within 50 of 16384, half of full scale. The empty
            // check comes first because back() needs an element.
            return !owner.sound->mixed.empty() && std::abs(trtctest::peakOf(owner.sound->mixed.back()) - 16384) < 50;
        });
    };
    ASSERT_TRUE(ownerHearsTheMember());

    ASSERT_EQ(roomServer.control("drop", { { "userId", "member" } }), 200u);
    EXPECT_TRUE(heard("member", "audioLost"));
    EXPECT_TRUE(heard("owner", "leaveSeat 3 member"));
    EXPECT_TRUE(heard("member", "leaveSeat 3 member"));
    EXPECT_TRUE(member.client.isAudioRoomLost());
    EXPECT_TRUE(member.trtc.isReentering());
    EXPECT_EQ(member.client.selfSeatIndex(), -1);
    // The owner's kit hears on its own link that the member left, behind
    // every frame relayed before, plays those out and lets the member's
    // sound go (within a buffer's frames, far inside the member's wait to
    // enter again).
    EXPECT_TRUE(trtctest::stepUntil(clock, [&] {
        trtctest::settle({ &owner.trtc });
        return owner.trtc.audioStatistics().remoteUsers == 0;
    }));
    EXPECT_EQ(peakOf(owner, 25), 0) << "a dropped member is not heard";

    // Out of the audio room: taking a seat fails with its reason, and so
    // does the audio kit's role switch.
    std::string why;
    EXPECT_EQ(run([&](auto done) { member.client.enterSeat(3, done); }, &why), VoiceRoomClient::kErrorNoAudioRoom);
    EXPECT_EQ(why, "语音连接已断开，暂时无法上麦");
    // switchRole takes no completion, so its refusal shows only as an event. The next check does
    // not wait, so the report has to come before the call returns.
    member.trtc.switchRole(trtc::TRTCRoleAnchor);
    EXPECT_TRUE(member.events->has("localAudioFailed " + std::to_string(trtc::kTRTCErrorNotInRoom) + " 语音连接已断开，暂时无法上麦发言"));
    EXPECT_EQ(nlohmann::json::parse(attributes("4242")["seat3"].get<std::string>())["status"], 0);

    // A second later the kit is back in the room, and in the audience, as
    // the member no longer has a seat.
    ASSERT_TRUE(trtctest::stepUntil(clock, [&] { return member.events->has("audioBack"); }));
    EXPECT_FALSE(member.client.isAudioRoomLost());
    EXPECT_TRUE(member.trtc.isInRoom());
    EXPECT_TRUE(until([&] { return trtcMember("member")["role"] == 21; }));
    ASSERT_EQ(run([&](auto done) { member.client.enterSeat(3, done); }), 0);
    EXPECT_TRUE(until([&] { return trtcMember("member")["role"] == 20; }));
    // Emptied so that only frames mixed after the member sat down again can satisfy the check.
    owner.sound->mixed.clear();
    EXPECT_TRUE(ownerHearsTheMember());
}

// A creation that fails once the chat room stands takes the chat room away
// again, so nobody finds a room without an owner in it.
TEST_F(VoiceRoomClientTest, AFailedCreationLeavesNoGroupBehind)
{
    Device& owner = device("owner");
    const std::vector<std::pair<std::string, std::function<void()>>> failures = {
        { "the audio room refuses the owner",
            [&] {
                // ASSERT needs a function that returns void, as these lambdas do, and it leaves
                // only the lambda, not the test.
                ASSERT_EQ(roomServer.control("failEnter", { { "userId", "owner" }, { "code", -100013 }, { "desc", "full" } }), 200u);
            } },
        { "the shared state cannot be written",
            [&] {
                ASSERT_EQ(imServer.control("fail", R"({"op":"initGroupAttributes","userId":"owner","code":10007})"), 200u);
            } },
    };
    for (const auto& [name, fail] : failures) {
        fail();
        // The two failures bring different codes, so any nonzero one will do.
        EXPECT_NE(createRoom(4242), 0) << name;
        EXPECT_EQ(owner.client.roomId(), 0u) << name;
        // Awaited rather than checked at once, since the chat room's removal may still be under
        // way when the creation reports its failure.
        EXPECT_TRUE(until([&] { return !imServer.state()["groups"].contains("4242"); })) << name;
        EXPECT_TRUE(trtcMember("owner").is_null()) << name;
    }
    // Nothing of them is in the way of the next creation.
    EXPECT_EQ(createRoom(4242), 0);
    EXPECT_TRUE(imServer.state()["groups"].contains("4242"));
}

} // namespace
} // namespace vendors::voice_scenario
