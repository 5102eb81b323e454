// Chat rooms made by a client, the attributes their members share, group
// messages as plain values and signalling invitations, between clients of
// their own against the IM service on loopback.

#include "vendors/im/V2TIMManager.h"

#include "ImServiceTestSupport.h"

#include "os/foundation/RunLoop.h"
#include "os/foundation/Sandbox.h"
#include "support/ScopedTempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vendors::im {
namespace {

using namespace std::chrono_literals;

// Tests drive client devices against an in-process IM server and check both the result codes of
// calls and the events other clients hear. The fixture builds a logged-in Device per user on first
// use; its RoomEar turns callbacks into text lines. outcome() turns a succ/fail call into an
// integer by running the main run loop, and heard() runs the same loop until an expected line has
// arrived. Both therefore need the thread that drives that loop. One test stands apart from the
// fixture and decodes signalling records with no server or login.
constexpr const char* kRoomSecret = "im-rooms-secret";

// What one device hears, as lines of text.
class RoomEar : public V2TIMGroupListener, public V2TIMSignalingListener, public V2TIMSimpleMsgListener {
public:
    void onMemberEnter(const std::string& groupID, const MemberList& members) override
    {
        // One line per member, so a batch of two entries gives two lines and a test can wait for a
        // single user.
        for (const auto& member : members)
            lines.push_back("enter " + groupID + " " + member.userID);
    }
    void onMemberLeave(const std::string& groupID, const V2TIMGroupMemberInfo& member) override
    {
        lines.push_back("leave " + groupID + " " + member.userID);
    }
    void onGroupAttributeChanged(const std::string& groupID, const std::map<std::string, std::string>& map) override
    {
        // A std::map iterates in key order, so the line is predictable whatever order the
        // attributes were written in: a=1 and b=2 in group 77 give "attributes 77 a=1 b=2". An
        // empty map leaves just "attributes 77", with no trailing space.
        std::string line = "attributes " + groupID;
        for (const auto& [key, value] : map)
            line += " " + key + "=" + value;
        lines.push_back(line);
    }
    void onReceiveNewInvitation(const std::string& id, const std::string& inviter, const std::string&,
        const std::vector<std::string>&, const std::string& data) override
    {
        lines.push_back("invited " + id + " by " + inviter + " " + data);
    }
    void onInviteeAccepted(const std::string& id, const std::string& invitee, const std::string& data) override
    {
        lines.push_back("accepted " + id + " by " + invitee + " " + data);
    }
    void onInviteeRejected(const std::string& id, const std::string& invitee, const std::string& data) override
    {
        lines.push_back("rejected " + id + " by " + invitee + " " + data);
    }
    void onInvitationCancelled(const std::string& id, const std::string& inviter, const std::string& data) override
    {
        lines.push_back("cancelled " + id + " by " + inviter + " " + data);
    }
    void onRecvGroupTextMessage(const std::string&, const std::string& groupID, const V2TIMGroupMemberInfo& sender,
        const std::string& text) override
    {
        // The nickname is part of the line here, while the custom message line leaves it out;
        // expected strings must follow the matching form.
        lines.push_back("text " + groupID + " " + sender.userID + " " + sender.nickName + " " + text);
    }
    void onRecvGroupCustomMessage(const std::string&, const std::string& groupID, const V2TIMGroupMemberInfo& sender,
        const std::string& data) override
    {
        lines.push_back("custom " + groupID + " " + sender.userID + " " + data);
    }

    // Matches a whole line, not a prefix: "attributes 77" is not found in "attributes 77 b=3".
    bool has(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }

    // Kept in order of arrival and not cleared during a test, so a line heard earlier still
    // satisfies a later check. Expected lines need something distinct, such as an invitation id or
    // a changed value.
    std::vector<std::string> lines;
};

// Pairs one client with its own listener, so what a user hears is kept apart from what the others
// hear. The listener is registered by address, which is why a Device lives on the heap and is not
// moved.
struct Device {
    V2TIMManager im;
    RoomEar ear;
};

class ImRoomsAndSignallingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no device tries to log in
        // to a server that did not start.
        ASSERT_TRUE(server.ready());
        // Set before the first device exists, so that clients start with the temporary directory
        // as their home.
        foundation::setHomeDirectory(home.path());
    }
    void TearDown() override
    {
        // Clients go first, while the home directory they were started under is still in force;
        // only then is the setting reset.
        devices.clear();
        foundation::setHomeDirectory("");
    }

    // Returns the user's device, creating and logging it in on the first call only. That first
    // call runs the main loop, so events for other devices may arrive meanwhile. When a user first
    // appears matters: calling this is what brings the user online.
    Device& device(const std::string& userId)
    {
        // A reference into the map, so filling the slot below stores the device. A failed login is
        // reported but leaves the slot filled, and later calls do not try again.
        std::unique_ptr<Device>& slot = devices[userId];
        if (!slot) {
            slot = std::make_unique<Device>();
            EXPECT_TRUE(slot->im.initSDK(1400000001, {}));
            // Listeners are attached before login, so events delivered as soon as the user is
            // online are recorded too.
            slot->im.addGroupListener(&slot->ear);
            slot->im.addSignalingListener(&slot->ear);
            slot->im.addSimpleMsgListener(&slot->ear);
            EXPECT_EQ(outcome([&](V2TIMSucc succ, V2TIMFail fail) {
                slot->im.login(userId, standin::ImService::signatureFor(kRoomSecret, userId), succ, fail);
            }), 0);
        }
        return *slot;
    }

    // Runs a call that ends in succ or fail; 0 or the failure's code.
    static int outcome(const std::function<void(V2TIMSucc, V2TIMFail)>& start)
    {
        // Empty means no callback has run yet, which keeps "still waiting" apart from success,
        // stored as 0. After 20 seconds without an answer the expectation fails and -1 is
        // returned, which differs from the codes the tests expect.
        std::optional<int> code;
        start([&] { code = 0; }, [&](int failure, const std::string&) { code = failure; });
        EXPECT_TRUE(foundation::RunLoop::main().runUntil([&] { return code.has_value(); }, 20000ms));
        return code.value_or(-1);
    }

    static bool heard(const Device& device, const std::string& line)
    {
        // Waits up to 20 seconds and returns whether the line turned up. A line recorded during an
        // earlier wait counts as well, so this says nothing about the order of events.
        return foundation::RunLoop::main().runUntil([&] { return device.ear.has(line); }, 20000ms);
    }

    // Creates a chat room with fixed details and returns 0 or the failure code. If the owner has
    // no device yet, device() logs one in inside the start callback; that nested outcome()
    // finishes before createGroup is called.
    int createRoom(const std::string& owner, const std::string& groupID)
    {
        V2TIMGroupInfo info;
        info.groupID = groupID;
        info.groupType = "AVChatRoom";
        info.groupName = "夜谈";
        info.faceURL = "http://cover/1.png";
        info.introduction = "主人";
        return outcome([&](V2TIMSucc succ, V2TIMFail fail) {
            // The success callback of createGroup carries a group id, which outcome() has no use
            // for, so this lambda drops it.
            device(owner).im.createGroup(info, [succ](const std::string&) { succ(); }, fail);
        });
    }

    // Members are destroyed in reverse order: devices, then the server, then the directory. Keep
    // devices last so that clients do not outlive the server they talk to.
    testsupport::ScopedTempDir home { "im-rooms" };
    // The server checks logins with the same secret device() signs with. Only "member" has a
    // profile here, which is where the nickname in the member list and in group texts comes from.
    imtest::InProcessImServer server { { { "secret", kRoomSecret },
        { "profiles", { { "member", { { "nickName", "成员" } } } } } } };
    std::map<std::string, std::unique_ptr<Device>> devices;
};

TEST_F(ImRoomsAndSignallingTest, AChatRoomTakesAnyoneReportsEntriesAndLeavesAndMakesNoConversation)
{
    ASSERT_EQ(createRoom("owner", "4242"), 0);
    const nlohmann::json group = server.state()["groups"]["4242"];
    EXPECT_EQ(group["groupType"], "AVChatRoom");
    EXPECT_EQ(group["groupName"], "夜谈");
    EXPECT_EQ(group["faceURL"], "http://cover/1.png");
    EXPECT_EQ(group["introduction"], "主人");
    EXPECT_EQ(group["owner"], "owner");
    // The same id again, even from the same owner, is refused with 10021 rather than treated as
    // success.
    EXPECT_EQ(createRoom("owner", "4242"), 10021);

    Device& member = device("member");
    EXPECT_EQ(outcome([&](V2TIMSucc s, V2TIMFail f) { member.im.joinGroup("4242", "", s, f); }), 0);
    EXPECT_TRUE(heard(device("owner"), "enter 4242 member"));
    // Joining twice is an error with its own code, 10013, not a silent success.
    EXPECT_EQ(outcome([&](V2TIMSucc s, V2TIMFail f) { member.im.joinGroup("4242", "", s, f); }), 10013);

    std::vector<std::string> common;
    EXPECT_EQ(outcome([&](V2TIMSucc s, V2TIMFail f) {
        // The list callback copies s because s is a parameter of the enclosing lambda, which has
        // returned by the time the answer comes. common can be taken by reference, as it lives in
        // the test body.
        device("owner").im.getGroupMemberList("4242", V2TIM_GROUP_MEMBER_FILTER_COMMON, 0,
            [&, s](uint64_t, const std::vector<V2TIMGroupMemberFullInfo>& list) {
                for (const auto& info : list)
                    common.push_back(info.userID + " " + info.nickName);
                s();
            },
            f);
    }), 0);
    // The common filter leaves the owner out, so one entry remains of the two people in the room.
    EXPECT_EQ(common, std::vector<std::string> { "member 成员" });

    for (const char* user : { "owner", "member" }) {
        // Starts at a value the service would not give, so a callback that did not run cannot pass
        // for an empty list.
        size_t count = 99;
        EXPECT_EQ(outcome([&](V2TIMSucc s, V2TIMFail f) {
            device(user).im.getConversationList(0, 10,
                [&, s](const std::vector<V2TIMConversation>& list, uint64_t, bool) {
                    count = list.size();
                    s();
                },
                f);
        }), 0);
        EXPECT_EQ(count, 0u) << user;
    }

    EXPECT_EQ(outcome([&](V2TIMSucc s, V2TIMFail f) { member.im.quitGroup("4242", s, f); }), 0);
    EXPECT_TRUE(heard(device("owner"), "leave 4242 member"));
}

TEST_F(ImRoomsAndSignallingTest, AttributesAreSharedByMembersAndEveryChangeReachesEachOfThemTheWriterToo)
{
    ASSERT_EQ(createRoom("owner", "77"), 0);
    Device& owner = device("owner");
    Device& member = device("member");
    ASSERT_EQ(outcome([&](V2TIMSucc s, V2TIMFail f) { member.im.joinGroup("77", "", s, f); }), 0);

    ASSERT_EQ(outcome([&](V2TIMSucc s, V2TIMFail f) {
        owner.im.initGroupAttributes("77", { { "a", "1" }, { "b", "2" } }, s, f);
    }), 0);
    EXPECT_TRUE(heard(owner, "attributes 77 a=1 b=2"));
    EXPECT_TRUE(heard(member, "attributes 77 a=1 b=2"));

    // Writes only b, and a=1 is still in the next event: setting merges into the stored
    // attributes. This time the member is the writer, so both roles are covered as writer and as
    // listener.
    ASSERT_EQ(outcome([&](V2TIMSucc s, V2TIMFail f) { member.im.setGroupAttributes("77", { { "b", "3" } }, s, f); }), 0);
    EXPECT_TRUE(heard(owner, "attributes 77 a=1 b=3"));
    EXPECT_TRUE(heard(member, "attributes 77 a=1 b=3"));

    std::map<std::string, std::string> read;
    ASSERT_EQ(outcome([&](V2TIMSucc s, V2TIMFail f) {
        // Asks for one present key and one absent key. The absent one is left out of the answer,
        // neither reported as an error nor returned with an empty value.
        member.im.getGroupAttributes("77", { "b", "missing" }, [&, s](const auto& map) { read = map; s(); }, f);
    }), 0);
    EXPECT_EQ(read, (std::map<std::string, std::string> { { "b", "3" } }));

    ASSERT_EQ(outcome([&](V2TIMSucc s, V2TIMFail f) { owner.im.deleteGroupAttributes("77", { "a" }, s, f); }), 0);
    EXPECT_TRUE(heard(member, "attributes 77 b=3"));
    // An empty key list means all attributes, not none: b=3 goes and the event carries an empty
    // map.
    ASSERT_EQ(outcome([&](V2TIMSucc s, V2TIMFail f) { owner.im.deleteGroupAttributes("77", {}, s, f); }), 0);
    EXPECT_TRUE(heard(member, "attributes 77"));

    // Outsiders neither read nor write; a missing group is no group.
    Device& outsider = device("outsider");
    EXPECT_EQ(outcome([&](V2TIMSucc s, V2TIMFail f) { outsider.im.setGroupAttributes("77", { { "a", "x" } }, s, f); }),
        10007);
    EXPECT_EQ(outcome([&](V2TIMSucc s, V2TIMFail f) { outsider.im.getGroupAttributes("77", {}, [s](const auto&) { s(); }, f); }),
        10007);
    // The caller belongs to room 77 but room 78 does not exist, so the code is 10010, not the
    // 10007 given to outsiders.
    EXPECT_EQ(outcome([&](V2TIMSucc s, V2TIMFail f) { owner.im.initGroupAttributes("78", { { "a", "1" } }, s, f); }),
        10010);
}

TEST_F(ImRoomsAndSignallingTest, GroupTextAndCustomMessagesReachTheOtherMembersWithTheSender)
{
    ASSERT_EQ(createRoom("owner", "88"), 0);
    Device& owner = device("owner");
    Device& member = device("member");
    ASSERT_EQ(outcome([&](V2TIMSucc s, V2TIMFail f) { member.im.joinGroup("88", "", s, f); }), 0);
    ASSERT_EQ(outcome([&](V2TIMSucc s, V2TIMFail f) {
        member.im.sendGroupCustomMessage(R"({"x":1})", "88", V2TIM_PRIORITY_NORMAL, s, f);
    }), 0);
    ASSERT_EQ(outcome([&](V2TIMSucc s, V2TIMFail f) {
        member.im.sendGroupTextMessage("你好", "88", V2TIM_PRIORITY_NORMAL, s, f);
    }), 0);
    EXPECT_TRUE(heard(owner, R"(custom 88 member {"x":1})"));
    EXPECT_TRUE(heard(owner, "text 88 member 成员 你好"));
    // Checked without waiting, once the owner has heard the same text: the sender gets no copy
    // through its own listener.
    EXPECT_FALSE(member.ear.has("text 88 member 成员 你好"));
    EXPECT_EQ(outcome([&](V2TIMSucc s, V2TIMFail f) {
        device("outsider").im.sendGroupTextMessage("x", "88", V2TIM_PRIORITY_NORMAL, s, f);
    }), 10007);
}

TEST_F(ImRoomsAndSignallingTest, OnlyTheInviteeAnswersAndOnlyTheInviterCancels)
{
    Device& inviter = device("inviter");
    Device& invitee = device("invitee");
    Device& other = device("other");
    std::optional<int> sent;
    // invite() returns the id at once, while the result of sending comes later through the
    // callbacks. That is why this call cannot go through outcome() without losing the id, and why
    // sent is awaited separately.
    const std::string first = inviter.im.invite("invitee", "d1", true, nullptr, 0, [&] { sent = 0; },
        [&](int code, const std::string&) { sent = code; });
    EXPECT_FALSE(first.empty());
    ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return sent.has_value(); }, 20000ms));
    EXPECT_EQ(*sent, 0);
    EXPECT_TRUE(heard(invitee, "invited " + first + " by inviter d1"));

    struct Row {
        Device* by;
        const char* action;
        int code;
    };
    // Attempts by the wrong party on an open invitation: neither a third user nor the inviter may
    // accept, and the invitee may not cancel. They must run before the real answer below, since a
    // closed invitation gives 8010 instead of 8011.
    const Row refused[] = { { &other, "accept", 8011 }, { &inviter, "accept", 8011 }, { &other, "reject", 8011 },
        { &invitee, "cancel", 8011 }, { &other, "cancel", 8011 } };
    // Any action other than "accept" or "reject" is taken as cancel. The data letters a, r and c
    // come back at the end of the event lines, as in "accepted <id> by invitee a".
    const auto act = [&](Device& by, const std::string& action, const std::string& id) {
        return outcome([&](V2TIMSucc s, V2TIMFail f) {
            if (action == "accept")
                by.im.accept(id, "a", s, f);
            else if (action == "reject")
                by.im.reject(id, "r", s, f);
            else
                by.im.cancel(id, "c", s, f);
        });
    };
    for (const Row& row : refused)
        EXPECT_EQ(act(*row.by, row.action, first), row.code) << row.action;

    // Succeeds after five refusals, which shows that a refused attempt leaves the invitation open.
    EXPECT_EQ(act(invitee, "accept", first), 0);
    EXPECT_TRUE(heard(inviter, "accepted " + first + " by invitee a"));
    // The invitee is the right party, but the invitation has been answered, so the code is 8010.
    EXPECT_EQ(act(invitee, "reject", first), 8010);

    // No callbacks are given, so the invitee hearing the invitation is the sign that it went out.
    const std::string second = inviter.im.invite("invitee", "d2", true, nullptr, 0, nullptr, nullptr);
    EXPECT_NE(second, first);
    EXPECT_TRUE(heard(invitee, "invited " + second + " by inviter d2"));
    EXPECT_EQ(act(invitee, "reject", second), 0);
    EXPECT_TRUE(heard(inviter, "rejected " + second + " by invitee r"));

    const std::string third = inviter.im.invite("invitee", "d3", true, nullptr, 0, nullptr, nullptr);
    EXPECT_TRUE(heard(invitee, "invited " + third + " by inviter d3"));
    EXPECT_EQ(act(inviter, "cancel", third), 0);
    EXPECT_TRUE(heard(invitee, "cancelled " + third + " by inviter c"));
    EXPECT_EQ(act(invitee, "accept", third), 8010);
    // The bystander took part only through refused calls, and none of the three invitations or
    // their answers reached it.
    EXPECT_TRUE(other.ear.lines.empty());
}

TEST_F(ImRoomsAndSignallingTest, AnInvitationKeptAsMessagesReadsBackAsSignallingAndAnOnlineOnlyOneLeavesNone)
{
    Device& inviter = device("inviter");
    Device& invitee = device("invitee");
    // Fetches up to 20 messages of the conversation with peer, starting from the newest since no
    // last message is given. The newest comes first, so index 0 is the latest.
    const auto history = [&](Device& of, const std::string& peer) {
        std::vector<V2TIMMessage> messages;
        EXPECT_EQ(outcome([&](V2TIMSucc s, V2TIMFail f) {
            of.im.getC2CHistoryMessageList(peer, 20, nullptr,
                [&, s](const std::vector<V2TIMMessage>& page) {
                    messages = page;
                    s();
                },
                f);
        }), 0);
        return messages;
    };

    // The false argument is what makes this invitation a stored message; the online-only ones
    // elsewhere pass true. The 30 is the timeout read back further down.
    const std::string call = inviter.im.invite("invitee", R"({"call_type":1})", false, nullptr, 30, nullptr, nullptr);
    EXPECT_TRUE(heard(invitee, "invited " + call + " by inviter {\"call_type\":1}"));
    EXPECT_EQ(outcome([&](V2TIMSucc s, V2TIMFail f) { invitee.im.reject(call, R"({"line_busy":""})", s, f); }), 0);

    const std::vector<V2TIMMessage> kept = history(invitee, "inviter");
    // The rejection is stored as a message of its own beside the invitation. The size check is
    // fatal because the indexes below depend on it.
    ASSERT_EQ(kept.size(), 2u);
    // The invitation's record as it is stored, field for field.
    ASSERT_TRUE(kept[1].customElem);
    // Compares the exact text, so field order and spacing count. The data is a JSON string inside
    // JSON, hence {"call_type":1} appears with its quotes escaped.
    EXPECT_EQ(kept[1].customElem->data,
        R"({"businessID":1,"inviteID":")" + call
            + R"(","inviter":"inviter","actionType":1,"inviteeList":["invitee"],"data":"{\"call_type\":1}","timeout":30,"groupID":""})");
    const V2TIMManager& reader = invitee.im;
    const std::optional<V2TIMSignalingInfo> invitation = reader.getSignallingInfo(kept[1]);
    const std::optional<V2TIMSignalingInfo> answer = reader.getSignallingInfo(kept[0]);
    ASSERT_TRUE(invitation && answer);
    EXPECT_EQ(kept[1].sender, "inviter");
    EXPECT_EQ(invitation->actionType, SignalingActionType_Invite);
    EXPECT_EQ(invitation->timeout, 30);
    EXPECT_EQ(kept[0].sender, "invitee");
    EXPECT_TRUE(kept[0].isSelf);
    EXPECT_EQ(answer->actionType, SignalingActionType_Reject_Invite);
    EXPECT_EQ(answer->inviteID, call);
    // The answer still names the original inviter and invitee; who answered is told by the
    // message's sender, not by swapping these two.
    EXPECT_EQ(answer->inviter, "inviter");
    EXPECT_EQ(answer->inviteeList, std::vector<std::string> { "invitee" });
    EXPECT_EQ(answer->data, R"({"line_busy":""})");
    EXPECT_EQ(history(inviter, "invitee").size(), 2u);

    // An invitation to a user who is offline waits in the conversation.
    std::string late;
    ASSERT_EQ(outcome([&](V2TIMSucc s, V2TIMFail f) { late = inviter.im.invite("late", "d", false, nullptr, 0, s, f); }),
        0);
    // First use of this user, placed after the invitation has been sent. An earlier device("late")
    // would bring the user online and the test would no longer cover waiting.
    Device& lateUser = device("late");
    const std::vector<V2TIMMessage> waiting = history(lateUser, "inviter");
    ASSERT_EQ(waiting.size(), 1u);
    // Read with another user's client: decoding depends on the message passed in, not on who is
    // logged in.
    const std::optional<V2TIMSignalingInfo> waitingInfo = reader.getSignallingInfo(waiting[0]);
    ASSERT_TRUE(waitingInfo);
    EXPECT_EQ(waitingInfo->inviteID, late);
    EXPECT_FALSE(waiting[0].isSelf);
    int unread = -1;
    EXPECT_EQ(outcome([&](V2TIMSucc s, V2TIMFail f) {
        lateUser.im.getConversation("c2c_inviter", [&, s](const V2TIMConversation& c) { unread = c.unreadCount; s(); }, f);
    }), 0);
    // Still unread although the history was fetched just before, so reading history does not mark
    // the conversation as read.
    EXPECT_EQ(unread, 1);

    // The voice rooms' online-only invitations, answered or cancelled, leave
    // nothing.
    const std::string quiet = inviter.im.invite("invitee", "q", true, nullptr, 0, nullptr, nullptr);
    EXPECT_TRUE(heard(invitee, "invited " + quiet + " by inviter q"));
    EXPECT_EQ(outcome([&](V2TIMSucc s, V2TIMFail f) { inviter.im.cancel(quiet, "c", s, f); }), 0);
    // The same two messages as before: neither the online-only invitation nor its cancellation was
    // added.
    EXPECT_EQ(history(invitee, "inviter").size(), 2u);
}

// Runs without the fixture, as getSignallingInfo works on a client that was neither initialised
// nor logged in.
TEST(ImSignallingRecordTest, OnlyACustomRecordOfBusinessOneWithAnActionAndAnIdIsSignalling)
{
    struct Row {
        const char* data;
        std::optional<int> action;
    };
    // The required fields are strict about type: businessID must be the integer 1, so "1" and 1.0
    // fail, and inviteID must be a non-empty string. Actions 1 and 5 pass while 0 and 6 fail.
    // Optional fields are lenient: in the second row a timeout of "x" and an invitee list of "y"
    // fall back to 0 and an empty list.
    const Row rows[] = {
        { R"({"businessID":1,"inviteID":"i","actionType":1})", 1 },
        { R"({"businessID":1,"inviteID":"i","actionType":5,"timeout":"x","inviteeList":"y"})", 5 },
        { R"({"businessID":"1","inviteID":"i","actionType":1})", std::nullopt },
        { R"({"businessID":1.0,"inviteID":"i","actionType":1})", std::nullopt },
        { R"({"businessID":2,"inviteID":"i","actionType":1})", std::nullopt },
        { R"({"businessID":1,"inviteID":"i","actionType":0})", std::nullopt },
        { R"({"businessID":1,"inviteID":"i","actionType":6})", std::nullopt },
        { R"({"businessID":1,"inviteID":"i","actionType":"2"})", std::nullopt },
        { R"({"businessID":1,"actionType":2})", std::nullopt },
        { R"({"businessID":1,"inviteID":"","actionType":2})", std::nullopt },
        { R"({"businessID":1,"inviteID":7,"actionType":2})", std::nullopt },
        { R"({"businessID":"av_call"})", std::nullopt },
        { R"([{"businessID":1,"inviteID":"i","actionType":1}])", std::nullopt },
        { "not json", std::nullopt },
        { "", std::nullopt },
    };
    V2TIMManager reader;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.data);
        V2TIMMessage message;
        message.elemType = V2TIM_ELEM_TYPE_CUSTOM;
        message.customElem = V2TIMCustomElem { row.data };
        const std::optional<V2TIMSignalingInfo> info = reader.getSignallingInfo(message);
        EXPECT_EQ(info.has_value(), row.action.has_value());
        // Both are tested so that a mismatch, already reported above, does not lead to reading an
        // empty optional.
        if (info && row.action) {
            EXPECT_EQ(info->actionType, *row.action);
            EXPECT_EQ(info->inviteID, "i");
            EXPECT_EQ(info->timeout, 0);
            EXPECT_TRUE(info->inviteeList.empty());
        }
    }
    V2TIMMessage text;
    text.elemType = V2TIM_ELEM_TYPE_TEXT;
    // The same JSON as the first accepted row, now in a text element: the element type decides
    // before the content does.
    text.textElem = V2TIMTextElem { R"({"businessID":1,"inviteID":"i","actionType":1})" };
    EXPECT_FALSE(reader.getSignallingInfo(text));
}

TEST_F(ImRoomsAndSignallingTest, TheControlEndpointRefusesAGroupWithEachLimitError)
{
    for (const int code : { 10036, 10037, 10038 }) {
        // Arms a failure for the next createGroup. The loop covers three codes, and the plain
        // creation after it succeeds, so a failure is used up by the call it hits.
        ASSERT_EQ(server.control("fail", nlohmann::json { { "op", "createGroup" }, { "code", code } }.dump()), 200u);
        EXPECT_EQ(createRoom("owner", "9" + std::to_string(code)), code);
        // A refused group must leave no trace on the server; for code 10036 the id looked up is
        // "910036".
        EXPECT_FALSE(server.state()["groups"].contains("9" + std::to_string(code)));
    }
    EXPECT_EQ(createRoom("owner", "99"), 0);
}

} // namespace
} // namespace vendors::im
