/*
 * Runs several chat clients in one process against an in-process server and checks what each call
 * answers, what the other clients hear and what the server records. The fixture starts the server
 * from a fixed scenario and logs a user in the first time a test asks for its client. Calls are
 * asynchronous: a test starts one, then turns the main run loop until the callback has filled a
 * local result or a recorder has heard the event. Each client's recorder flattens listener calls
 * into strings, so a test can wait for one exact event. The server's clock is a counter the tests
 * advance, which fixes the order of activity without sleeping.
 */
#include "vendors/im/ImTransport.h"
#include "vendors/im/V2TIMManager.h"

#include "ImServiceTestSupport.h"

#include "os/foundation/RunLoop.h"
#include "os/foundation/Sandbox.h"
#include "os/foundation/Transcript.h"
#include "support/ScopedTempDir.h"

#include <gtest/gtest.h>

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vendors::im {
namespace {

using namespace std::chrono_literals;

// The server's scenario and the login signatures both use this value, so they have to change
// together.
constexpr const char* kGroupsSecret = "im-groups-secret";
// The limit for a single wait, not for a whole test; a test that waits several times can take
// longer.
constexpr auto kGroupsWait = 20000ms;
// First value of the server's clock, in seconds; tests add to it so that later messages are newer.
constexpr int64_t kGroupsStart = 1'800'000'000;

// Returns whether the condition came true within the limit. Waits sit in ASSERT_TRUE where the
// following lines need the result, and in EXPECT_TRUE in helpers that must return a value.
bool settleGroups(const std::function<bool()>& done)
{
    return foundation::RunLoop::main().runUntil(done, kGroupsWait);
}

// Everything one client hears, in order, by listener call name.
class GroupRecorder : public V2TIMSDKListener,
                 public V2TIMAdvancedMsgListener,
                 public V2TIMConversationListener,
                 public V2TIMGroupListener {
public:
    // Entries have the form name:ids, so tests compare whole strings; changing a prefix or the
    // order of the ids here breaks the waits that spell them out.
    void onConnecting() override { calls.push_back("connecting"); }
    void onConnectSuccess() override { calls.push_back("connected"); }
    void onRecvNewMessage(const V2TIMMessage& message) override { messages.push_back(message); }
    void onRecvC2CReadReceipt(const std::vector<V2TIMMessageReceipt>& list) override
    {
        // One entry for each receipt, so a batch naming two users can be waited for user by user.
        for (const auto& receipt : list)
            calls.push_back("receipt:" + receipt.userID);
    }
    void onRecvMessageModified(const V2TIMMessage& message) override
    {
        // A message without a text element is recorded as a bare "modified:" instead of
        // dereferencing null.
        calls.push_back("modified:" + (message.textElem ? message.textElem->text : ""));
    }
    void onNewConversation(const std::vector<V2TIMConversation>& list) override
    {
        for (const auto& conversation : list)
            calls.push_back("new:" + conversation.conversationID);
    }
    void onConversationChanged(const std::vector<V2TIMConversation>& list) override
    {
        for (const auto& conversation : list)
            calls.push_back("changed:" + conversation.conversationID);
    }
    // Only the latest total is kept, so a test waits for the final number and does not see the
    // steps between.
    void onTotalUnreadMessageCountChanged(uint64_t total) override { unreadTotal = total; }
    void onMemberEnter(const std::string& groupID, const MemberList& members) override
    {
        for (const auto& member : members)
            calls.push_back("enter:" + groupID + ":" + member.userID);
    }
    void onReceiveJoinApplication(const std::string& groupID, const V2TIMGroupMemberInfo& member,
        const std::string& reason) override
    {
        calls.push_back("apply:" + groupID + ":" + member.userID + ":" + reason);
    }
    void onApplicationProcessed(const std::string& groupID, const V2TIMGroupMemberInfo*, bool result,
        const std::string&) override
    {
        // The member and the last string are dropped; only the group and the yes or no are
        // recorded.
        calls.push_back(std::string("processed:") + groupID + (result ? ":yes" : ":no"));
    }
    void onGrantAdministrator(const std::string& groupID, const V2TIMGroupMemberInfo* op, const MemberList& members) override
    {
        // The operator may be null and is then left blank. Only the first member is named, and an
        // empty list would throw from at(0).
        calls.push_back("grant:" + groupID + ":" + (op ? op->userID : "") + ":" + members.at(0).userID);
    }
    void onQuitFromGroup(const std::string& groupID) override { calls.push_back("quit:" + groupID); }
    void onReceiveRESTCustomData(const std::string& groupID, const std::string& data) override
    {
        calls.push_back("rest:" + groupID + ":" + data);
    }
    void onMemberLeave(const std::string& groupID, const V2TIMGroupMemberInfo& member) override
    {
        calls.push_back("leave:" + groupID + ":" + member.userID);
    }

    // Looks for the exact string anywhere in the record and does not consume it, so an event heard
    // earlier satisfies a later wait. A test that needs a fresh event clears calls first.
    bool heard(const std::string& call) const { return std::find(calls.begin(), calls.end(), call) != calls.end(); }

    std::vector<std::string> calls;
    std::vector<V2TIMMessage> messages;
    // Empty until a total has been reported, which keeps "nothing heard yet" apart from a reported
    // total of 0.
    std::optional<uint64_t> unreadTotal;
};

// The manager is given the address of heard as its listener, so the pair has to stay at one place
// in memory while the client is in use.
struct GroupClient {
    V2TIMManager manager;
    GroupRecorder heard;
};

// The outcome of a call: 0 or the failure's code, and its description.
struct CallOutcome {
    // Empty means that no answer has come yet, which is what the waits test; 0 is success and
    // other values are the failure's code.
    std::optional<int> code;
    std::string desc;
    std::vector<V2TIMGroupMemberOperationResult> results;
    // The callbacks made here and below capture this, so the outcome must neither move nor go out
    // of scope before the call has answered.
    V2TIMSucc succ()
    {
        return [this] { code = 0; };
    }
    // A removal's success, which keeps the per-member results.
    V2TIMManager::V2TIMGroupMemberOperationResultListSucc kicked()
    {
        // A code of 0 says only that the call was carried out; whether each member was removed
        // stands in results.
        return [this](const std::vector<V2TIMGroupMemberOperationResult>& list) {
            results = list;
            code = 0;
        };
    }
    V2TIMFail fail()
    {
        return [this](int failure, const std::string& text) {
            code = failure;
            desc = text;
        };
    }
};

// Gives each test its own server, clock, home folder and set of clients, so changes to groups in
// one test are not seen by the next. Tests reach users through client() and wait for calls through
// call() or settleGroups().
class ImConversationsAndGroupsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Checked first, as no client could log in to a server that is not up; a failed ASSERT
        // here also keeps the test body from running.
        ASSERT_TRUE(server.ready());
        foundation::setHomeDirectory(home.path());
    }
    void TearDown() override
    {
        // The clients go before the home directory is reset, so none of them is still alive when
        // the setting changes.
        clients.clear();
        foundation::setHomeDirectory("");
    }

    // Returns the user's client, creating it and logging it in on first use. Later calls only look
    // it up, so a test decides when a user comes online by when it first names that user. A failed
    // login is reported but the client is still returned.
    GroupClient& client(const std::string& userId)
    {
        std::unique_ptr<GroupClient>& slot = clients[userId];
        if (slot)
            return *slot;
        // Held by pointer, so the reference handed out stays good when more users are added to the
        // map.
        slot = std::make_unique<GroupClient>();
        EXPECT_TRUE(slot->manager.initSDK(1400000001, {}));
        // Listeners are added before login, so what happens during login is recorded too; the
        // control test relies on this for "connecting" and "connected".
        slot->manager.addSDKListener(&slot->heard);
        slot->manager.addAdvancedMsgListener(&slot->heard);
        slot->manager.addConversationListener(&slot->heard);
        slot->manager.addGroupListener(&slot->heard);
        CallOutcome login;
        slot->manager.login(userId, standin::ImService::signatureFor(kGroupsSecret, userId), login.succ(), login.fail());
        EXPECT_TRUE(settleGroups([&] { return login.code.has_value(); }));
        // A login that never answered shows as -1 and cannot be mistaken for success.
        EXPECT_EQ(login.code.value_or(-1), 0) << userId;
        return *slot;
    }

    // Sends as one user and waits for the answer. Callers fill either receiver or groupID and
    // leave the other empty. The result is the message as the success callback gave it, with the
    // msgID and seq that tests compare later.
    V2TIMMessage send(const std::string& from, const V2TIMMessage& message, const std::string& receiver,
        const std::string& groupID)
    {
        std::optional<V2TIMMessage> stored;
        CallOutcome outcome;
        // The sender is logged in here if the test has not named it before.
        client(from).manager.sendMessage(message, receiver, groupID,
            [&](const V2TIMMessage& sent) {
                stored = sent;
                outcome.code = 0;
            },
            outcome.fail());
        EXPECT_TRUE(settleGroups([&] { return outcome.code.has_value(); }));
        EXPECT_EQ(outcome.code.value_or(-1), 0) << outcome.desc;
        // After a failure this is a default message; the test has already been marked failed
        // above.
        return stored.value_or(V2TIMMessage {});
    }

    // Runs a call that ends in succ or fail; its code.
    int call(const std::function<void(CallOutcome&)>& start)
    {
        // The outcome lives on this stack frame, so start has to hook its callbacks to it and the
        // wait must end before the function returns.
        CallOutcome outcome;
        start(outcome);
        EXPECT_TRUE(settleGroups([&] { return outcome.code.has_value(); }));
        // No answer within the limit gives -1, so it differs from 0 and from the service codes the
        // tests expect.
        return outcome.code.value_or(-1);
    }

    // Reads the user's whole conversation list by following the cursor until the service marks a
    // page as the last. The order of the pages is kept, so tests can check the sorting by index.
    std::vector<V2TIMConversation> conversations(const std::string& user)
    {
        std::vector<V2TIMConversation> all;
        bool finished = false;
        uint64_t cursor = 0;
        while (!finished) {
            CallOutcome outcome;
            // Pages of two keep the paging in use even with short lists; the cursor from one page
            // is the start of the next.
            client(user).manager.getConversationList(cursor, 2,
                [&](const std::vector<V2TIMConversation>& page, uint64_t next, bool last) {
                    all.insert(all.end(), page.begin(), page.end());
                    cursor = next;
                    finished = last;
                    outcome.code = 0;
                },
                outcome.fail());
            EXPECT_TRUE(settleGroups([&] { return outcome.code.has_value(); }));
            // True for a failure and also for no answer, since an empty optional is unequal to 0.
            // Without this exit, finished would stay false and the loop would repeat.
            if (outcome.code != 0)
                break;
        }
        return all;
    }

    // Returns a copy, so it can be called on the temporary list that conversations() returns.
    static std::optional<V2TIMConversation> find(const std::vector<V2TIMConversation>& list, const std::string& id)
    {
        for (const auto& conversation : list) {
            if (conversation.conversationID == id)
                return conversation;
        }
        return std::nullopt;
    }

    testsupport::ScopedTempDir home { "im-groups" };
    // Declared before the server, whose clock function reads it, so it outlives the server. It is
    // atomic so that a test can advance it while the server reads it.
    std::atomic<int64_t> seconds { kGroupsStart };
    // The facts the tests lean on: owner owns every group; g-talk has five people, counting owner,
    // admin, admin2, a and b; a and b are plain members because no role is given. The groupAddOpt
    // values separate the groups: g-closed asks, g-shut refuses, and g-open leaves the option out
    // and admits at once. User c appears nowhere, so it starts without groups.
    imtest::InProcessImServer server { { { "secret", kGroupsSecret },
                                           { "profiles", { { "b", { { "nickName", "玩家B" } } } } },
                                           { "friends", { { "a", { "b" } } } },
                                           { "groups",
                                               { { "g-talk",
                                                     { { "owner", "owner" }, { "groupName", "聊天群" },
                                                         { "members",
                                                             { { { "userID", "admin" }, { "role", 300 } },
                                                                 { { "userID", "admin2" }, { "role", 300 } },
                                                                 { { "userID", "a" }, { "joinTime", 100 } },
                                                                 { { "userID", "b" }, { "nameCard", "小B" } } } } } },
                                                   { "g-closed", { { "owner", "owner" }, { "groupAddOpt", 1 } } },
                                                   { "g-open", { { "owner", "owner" } } },
                                                   { "g-shut", { { "owner", "owner" }, { "groupAddOpt", 0 } } } } } },
        [this] { return seconds.load(); } };
    // Declared last and therefore destroyed first, before the server and the home folder.
    std::map<std::string, std::unique_ptr<GroupClient>> clients;
};

TEST_F(ImConversationsAndGroupsTest, ConversationsCountUnreadMentionsPinsDraftsAndReadMarks)
{
    // Kept as a reference for the whole test, because the checks follow what this one recorder
    // hears.
    GroupClient& a = client("a");
    client("b");
    // The group is A's conversation from the start.
    std::vector<V2TIMConversation> before = conversations("a");
    // Asserted, not just expected, because the next lines index into the list.
    ASSERT_EQ(before.size(), 1u);
    EXPECT_EQ(before[0].conversationID, "group_g-talk");
    EXPECT_EQ(before[0].showName, "聊天群");
    EXPECT_EQ(before[0].unreadCount, 0);

    send("b", client("b").manager.createTextMessage("hi"), "a", "");
    // Moves the server's clock on, so the group messages that follow are newer than the one-to-one
    // message and the group sorts first.
    seconds += 5;
    send("b", client("b").manager.createTextAtMessage("@a 看这里", { "a" }), "", "g-talk");
    // Kept because its msgID and seq identify it below as the last message and as the second
    // mention.
    const V2TIMMessage all = send("admin", client("admin").manager.createTextAtMessage("@所有人", { kImSDK_MesssageAtALL }), "", "g-talk");
    V2TIMMessage quiet = client("b").manager.createTextMessage("不计未读");
    // Each flag guards a different check: without this one the group's unread count would be 3
    // rather than 2, and without the next one this message would replace the admin's as the last
    // message.
    quiet.isExcludedFromUnreadCount = true;
    quiet.isExcludedFromLastMessage = true;
    send("b", quiet, "", "g-talk");

    // One from the direct message plus two from the group, the mention and the call to all; the
    // excluded message adds nothing.
    ASSERT_TRUE(settleGroups([&] { return a.heard.unreadTotal == 3u; }));
    EXPECT_TRUE(a.heard.heard("new:c2c_b"));
    EXPECT_TRUE(a.heard.heard("changed:group_g-talk"));

    std::vector<V2TIMConversation> list = conversations("a");
    ASSERT_EQ(list.size(), 2u);
    // The newer activity comes first.
    EXPECT_EQ(list[0].conversationID, "group_g-talk");
    EXPECT_EQ(list[0].unreadCount, 2);
    ASSERT_TRUE(list[0].lastMessage);
    // The excluded message was sent later, yet the admin's message is still the last one shown.
    EXPECT_EQ(list[0].lastMessage->msgID, all.msgID);
    // Two of the group's messages mentioned A, one by name and one through everybody, and they are
    // listed in the order sent.
    ASSERT_EQ(list[0].groupAtInfolist.size(), 2u);
    EXPECT_EQ(list[0].groupAtInfolist[0].atType, TIM_AT_ME);
    EXPECT_EQ(list[0].groupAtInfolist[1].atType, TIM_AT_ALL);
    EXPECT_EQ(list[0].groupAtInfolist[1].seq, all.seq);
    EXPECT_EQ(list[1].conversationID, "c2c_b");
    EXPECT_EQ(list[1].showName, "玩家B");
    EXPECT_EQ(list[1].unreadCount, 1);
    // The key agrees with the order of the list, so a caller that sorts by it gets the same
    // result.
    EXPECT_GT(list[0].orderKey, list[1].orderKey);

    // A pin puts the older conversation first; a draft stays with it.
    EXPECT_EQ(call([&](CallOutcome& o) { a.manager.pinConversation("c2c_b", true, o.succ(), o.fail()); }), 0);
    EXPECT_EQ(call([&](CallOutcome& o) { a.manager.setConversationDraft("c2c_b", "还没写完", o.succ(), o.fail()); }), 0);
    // Fetched again, since the earlier list is a copy that does not follow the pin or the draft.
    list = conversations("a");
    EXPECT_EQ(list[0].conversationID, "c2c_b");
    EXPECT_TRUE(list[0].isPinned);
    EXPECT_EQ(list[0].draftText, "还没写完");

    // Reading the one-to-one conversation sends B a receipt and marks B's
    // message read in B's history.
    EXPECT_EQ(call([&](CallOutcome& o) { a.manager.markC2CMessageAsRead("b", o.succ(), o.fail()); }), 0);
    // The receipt names the reader, A, not the author of the message. It has to arrive before B's
    // history is read.
    ASSERT_TRUE(settleGroups([&] { return clients["b"]->heard.heard("receipt:a"); }));
    std::vector<V2TIMMessage> history;
    EXPECT_EQ(call([&](CallOutcome& o) {
        client("b").manager.getC2CHistoryMessageList("a", 10, nullptr,
            [&](const std::vector<V2TIMMessage>& page) {
                history = page;
                o.code = 0;
            },
            o.fail());
    }), 0);
    // Only the direct message is here; B's group messages do not belong to the history with A.
    ASSERT_EQ(history.size(), 1u);
    EXPECT_TRUE(history[0].isPeerRead);
    EXPECT_EQ(call([&](CallOutcome& o) { a.manager.markGroupMessageAsRead("g-talk", o.succ(), o.fail()); }), 0);
    // The direct message was read above, so reading the group takes away the remaining two.
    ASSERT_TRUE(settleGroups([&] { return a.heard.unreadTotal == 0u; }));

    // A deleted conversation leaves the list until a new message comes.
    EXPECT_EQ(call([&](CallOutcome& o) { a.manager.deleteConversation("c2c_b", o.succ(), o.fail()); }), 0);
    EXPECT_FALSE(find(conversations("a"), "c2c_b"));
    send("b", client("b").manager.createTextMessage("又来了"), "a", "");
    const std::optional<V2TIMConversation> back = find(conversations("a"), "c2c_b");
    ASSERT_TRUE(back);
    // Counts only the new message: the earlier one was read before the conversation was deleted.
    EXPECT_EQ(back->unreadCount, 1);
    ASSERT_TRUE(back->lastMessage && back->lastMessage->textElem);
    EXPECT_EQ(back->lastMessage->textElem->text, "又来了");
}

TEST_F(ImConversationsAndGroupsTest, APinRaisesTheOrderKeyAndAnUnjoinedGroupHasAConversationWithoutMessages)
{
    GroupClient& a = client("a");
    // Sent to a group that A has not joined, so that there is a message which must not show up
    // when A asks for that conversation below.
    send("owner", client("owner").manager.createTextMessage("只给群成员"), "", "g-open");
    // Makes B's message the newest activity, so the group can only come before it through its pin.
    seconds += 5;
    send("b", client("b").manager.createTextMessage("新的"), "a", "");
    // Fetches one conversation and returns the call's code. The out value is written on success
    // alone, so callers assert 0 before they dereference it.
    auto get = [&](const std::string& id, std::optional<V2TIMConversation>& out) {
        return call([&](CallOutcome& o) {
            a.manager.getConversation(id,
                [&](const V2TIMConversation& conversation) {
                    out = conversation;
                    o.code = 0;
                },
                o.fail());
        });
    };

    // The order key alone puts a pinned conversation before a newer one, and
    // the pin of a listed conversation reaches the listener as a change.
    conversations("a");
    // Entries are never consumed, so an earlier "changed:group_g-talk" would satisfy the wait
    // below without the pin having reached the listener.
    a.heard.calls.clear();
    EXPECT_EQ(call([&](CallOutcome& o) { a.manager.pinConversation("group_g-talk", true, o.succ(), o.fail()); }), 0);
    ASSERT_TRUE(settleGroups([&] { return a.heard.heard("changed:group_g-talk"); }));
    std::optional<V2TIMConversation> pinned, newer;
    ASSERT_EQ(get("group_g-talk", pinned), 0);
    ASSERT_EQ(get("c2c_b", newer), 0);
    EXPECT_TRUE(pinned->isPinned);
    EXPECT_GT(pinned->orderKey, newer->orderKey);
    EXPECT_EQ(call([&](CallOutcome& o) { a.manager.pinConversation("group_g-talk", false, o.succ(), o.fail()); }), 0);
    // Overwrites the pinned copy with the state after unpinning, while newer keeps its earlier
    // copy; comparing the same two conversations again shows that the pin alone had raised the
    // key.
    ASSERT_EQ(get("group_g-talk", pinned), 0);
    EXPECT_LT(pinned->orderKey, newer->orderKey);

    // A group A has not joined gives its name and picture, but none of its
    // messages; a group that does not exist gives nothing.
    std::optional<V2TIMConversation> unjoined;
    ASSERT_EQ(get("group_g-open", unjoined), 0);
    EXPECT_EQ(unjoined->groupID, "g-open");
    EXPECT_EQ(unjoined->type, V2TIM_GROUP);
    EXPECT_FALSE(unjoined->lastMessage);
    EXPECT_EQ(unjoined->unreadCount, 0);
    // Zero is below the keys of listed conversations, and the next check shows that asking for the
    // group did not add it to A's list.
    EXPECT_EQ(unjoined->orderKey, 0u);
    EXPECT_FALSE(find(conversations("a"), "group_g-open"));
    std::optional<V2TIMConversation> missing;
    // The unknown group is a failure with its own code, unlike the group that exists but was not
    // joined, which answers 0.
    EXPECT_EQ(get("group_g-none", missing), 10010);
}

TEST_F(ImConversationsAndGroupsTest, TheServiceDecidesWhoManagesAGroup)
{
    // One attempt by one user, with the code it must end in; what names the row in a failure
    // message.
    struct Row {
        const char* what;
        std::function<void(CallOutcome&)> start;
        int expected;
    };
    // The clients log in before the table runs.
    for (const char* user : { "owner", "admin", "admin2", "a", "b", "stranger" })
        client(user);
    // The clients exist already, so this only looks them up and no login takes place while the
    // transcript is open.
    auto mgr = [&](const char* user) -> V2TIMManager& { return client(user).manager; };
    // The rows run in order on one shared group. The refused ones come first and must leave it
    // unchanged; the last two succeed, removing b and promoting a. b's attempt to rename therefore
    // has to stay ahead of the row that kicks b.
    const std::vector<Row> rows = {
        { "a plain member kicks", [&](CallOutcome& o) { mgr("a").kickGroupMember("g-talk", { "b" }, "", o.kicked(), o.fail()); }, 10007 },
        { "an admin kicks an admin", [&](CallOutcome& o) { mgr("admin").kickGroupMember("g-talk", { "admin2" }, "", o.kicked(), o.fail()); }, 10007 },
        { "an admin kicks the owner", [&](CallOutcome& o) { mgr("admin").kickGroupMember("g-talk", { "owner" }, "", o.kicked(), o.fail()); }, 10007 },
        { "an admin makes an admin", [&](CallOutcome& o) { mgr("admin").setGroupMemberRole("g-talk", "a", 300, o.succ(), o.fail()); }, 10007 },
        { "an admin dismisses", [&](CallOutcome& o) { mgr("admin").dismissGroup("g-talk", o.succ(), o.fail()); }, 10007 },
        { "the owner quits", [&](CallOutcome& o) { mgr("owner").quitGroup("g-talk", o.succ(), o.fail()); }, 10009 },
        { "a member renames", [&](CallOutcome& o) {
              // Only the id and the name are filled in, so the call attempts a rename and nothing
              // else.
              V2TIMGroupInfo info;
              info.groupID = "g-talk";
              info.groupName = "我的群";
              mgr("b").setGroupInfo(info, o.succ(), o.fail());
          }, 10007 },
        { "a stranger reads the members", [&](CallOutcome& o) {
              mgr("stranger").getGroupMembersInfo("g-talk", { "a" }, [&o](const auto&) { o.code = 0; }, o.fail());
          }, 10007 },
        { "a member joins again", [&](CallOutcome& o) { mgr("a").joinGroup("g-talk", "", o.succ(), o.fail()); }, 10013 },
        { "an admin kicks a member", [&](CallOutcome& o) { mgr("admin").kickGroupMember("g-talk", { "b" }, "", o.kicked(), o.fail()); }, 0 },
        { "the owner makes an admin", [&](CallOutcome& o) { mgr("owner").setGroupMemberRole("g-talk", "a", 300, o.succ(), o.fail()); }, 0 },
    };
    const std::string transcript = home.path() + "/transcript.jsonl";
    // Opened after the logins and closed after the table, so the recorded calls are those of the
    // rows.
    ASSERT_TRUE(foundation::Transcript::shared().open(transcript));
    for (const Row& row : rows)
        EXPECT_EQ(call(row.start), row.expected) << row.what;
    // Closed before the file is read back, so the lines are complete on disk.
    foundation::Transcript::shared().close();
    // Each call is a transcript line with its operation, ids and outcome.
    std::vector<nlohmann::json> lines;
    std::ifstream in(transcript);
    for (std::string text; std::getline(in, text);) {
        const nlohmann::json line = nlohmann::json::parse(text, nullptr, false);
        // Lines of other kinds may stand between the calls and are skipped, so the count below
        // covers calls alone.
        if (line.value("kind", "") == "imCall")
            lines.push_back(line);
    }
    // Refused calls are recorded as well: all eleven rows leave a line, and the first and last
    // lines belong to the first and last rows.
    ASSERT_EQ(lines.size(), rows.size());
    EXPECT_EQ(lines[0]["op"], "kickGroupMember");
    EXPECT_EQ(lines[0]["ids"], (nlohmann::json { { "groupID", "g-talk" }, { "memberList", { "b" } } }));
    EXPECT_EQ(lines[0]["code"], 10007);
    EXPECT_EQ(lines.back()["op"], "setGroupMemberRole");
    EXPECT_EQ(lines.back()["code"], 0);

    // Heard by admin2, who took no part in the change, so the news reaches a bystander; the entry
    // gives the operator and then the new admin.
    ASSERT_TRUE(settleGroups([&] { return client("admin2").heard.heard("grant:g-talk:owner:a"); }));
    std::vector<V2TIMGroupMemberFullInfo> members;
    EXPECT_EQ(call([&](CallOutcome& o) {
        mgr("owner").getGroupMemberList("g-talk", V2TIM_GROUP_MEMBER_FILTER_ADMIN, 0,
            [&](uint64_t next, const std::vector<V2TIMGroupMemberFullInfo>& page) {
                // A next value of 0 means that no further page follows, so this page is the
                // complete result.
                EXPECT_EQ(next, 0u);
                members = page;
                o.code = 0;
            },
            o.fail());
    }), 0);
    std::vector<std::string> admins;
    for (const auto& member : members)
        admins.push_back(member.userID);
    // The admin filter leaves out the owner, and a is present because of the last row.
    EXPECT_EQ(admins, (std::vector<std::string> { "admin", "admin2", "a" }));
    const nlohmann::json state = server.state();
    // Five at the start, less b: owner, admin, admin2 and a remain. This reads the server's own
    // record, not a client's view.
    EXPECT_EQ(state["groups"]["g-talk"]["members"].size(), 4u) << "b was kicked";
}

TEST_F(ImConversationsAndGroupsTest, AJoinRequestWaitsForTheOwnersAnswer)
{
    GroupClient& owner = client("owner");
    GroupClient& c = client("c");
    // Code 0 means that the request was taken, not that c is a member; membership begins with the
    // owner's acceptance below.
    EXPECT_EQ(call([&](CallOutcome& o) { c.manager.joinGroup("g-closed", "让我进去", o.succ(), o.fail()); }), 0);
    ASSERT_TRUE(settleGroups([&] { return owner.heard.heard("apply:g-closed:c:让我进去"); }));
    std::optional<V2TIMGroupApplicationResult> result;
    EXPECT_EQ(call([&](CallOutcome& o) {
        owner.manager.getGroupApplicationList([&](const V2TIMGroupApplicationResult& r) {
            result = r;
            o.code = 0;
        }, o.fail());
    }), 0);
    ASSERT_TRUE(result);
    ASSERT_EQ(result->applicationList.size(), 1u);
    EXPECT_EQ(result->unreadCount, 1u);
    // Copied out of the result because the same application is passed back when it is answered,
    // first by the wrong user and then by the owner.
    const V2TIMGroupApplication application = result->applicationList[0];
    EXPECT_EQ(application.fromUser, "c");
    EXPECT_EQ(application.requestMsg, "让我进去");

    // Only a manager answers; the applicant hears the answer and joins.
    EXPECT_EQ(call([&](CallOutcome& o) { c.manager.acceptGroupApplication(application, "", o.succ(), o.fail()); }), 10007);
    // The refused attempt above must leave the request open, or this acceptance would fail.
    EXPECT_EQ(call([&](CallOutcome& o) { owner.manager.acceptGroupApplication(application, "欢迎", o.succ(), o.fail()); }), 0);
    // Waits for both sides, because the applicant and the owner are told through different events.
    ASSERT_TRUE(settleGroups([&] { return c.heard.heard("processed:g-closed:yes") && owner.heard.heard("enter:g-closed:c"); }));
    std::vector<V2TIMGroupInfoResult> infos;
    EXPECT_EQ(call([&](CallOutcome& o) {
        // One known and one unknown id: the call as a whole answers 0, and each id gets its own
        // result in the order asked.
        c.manager.getGroupsInfo({ "g-closed", "nope" }, [&](const std::vector<V2TIMGroupInfoResult>& r) {
            infos = r;
            o.code = 0;
        }, o.fail());
    }), 0);
    ASSERT_EQ(infos.size(), 2u);
    // Role 200 is a plain member, and the count of 2 is the owner plus c, so the acceptance really
    // added c.
    EXPECT_EQ(infos[0].info.role, 200u);
    EXPECT_EQ(infos[0].info.memberCount, 2u);
    EXPECT_EQ(infos[0].info.groupAddOpt, V2TIM_GROUP_ADD_AUTH);
    EXPECT_EQ(infos[1].resultCode, 10010);

    // An open group takes anyone at once; leaving is heard by both sides.
    EXPECT_EQ(call([&](CallOutcome& o) { c.manager.joinGroup("g-open", "", o.succ(), o.fail()); }), 0);
    EXPECT_EQ(call([&](CallOutcome& o) { c.manager.quitGroup("g-open", o.succ(), o.fail()); }), 0);
    // The one who leaves hears "quit" and the one who stays hears "leave", so each side is checked
    // on its own recorder.
    ASSERT_TRUE(settleGroups([&] { return c.heard.heard("quit:g-open") && owner.heard.heard("leave:g-open:c"); }));
}

TEST_F(ImConversationsAndGroupsTest, JoinedGroupsFollowTheAddOptionAndRemovalsReportEachMember)
{
    GroupClient& c = client("c");
    GroupClient& owner = client("owner");
    // Lists a user's groups as id:role, which lets a single comparison cover both which groups
    // there are and the role in each.
    auto joined = [&](GroupClient& who) {
        std::vector<std::string> ids;
        EXPECT_EQ(call([&](CallOutcome& o) {
            who.manager.getJoinedGroupList([&](const std::vector<V2TIMGroupInfo>& list) {
                for (const V2TIMGroupInfo& info : list)
                    ids.push_back(info.groupID + ":" + std::to_string(info.role));
                o.code = 0;
            }, o.fail());
        }), 0);
        // Sorted so that the check does not depend on the order in which the service lists groups.
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    EXPECT_TRUE(joined(c).empty());
    // Option 2 lets c in, option 1 asks the owner, option 0 refuses.
    EXPECT_EQ(call([&](CallOutcome& o) { c.manager.joinGroup("g-open", "", o.succ(), o.fail()); }), 0);
    EXPECT_EQ(call([&](CallOutcome& o) { c.manager.joinGroup("g-closed", "申请", o.succ(), o.fail()); }), 0);
    // A refusal is reported at once as a failure, whereas the request to g-closed above answers 0
    // and stays pending.
    EXPECT_EQ(call([&](CallOutcome& o) { c.manager.joinGroup("g-shut", "", o.succ(), o.fail()); }), 10014);
    ASSERT_TRUE(settleGroups([&] { return owner.heard.heard("apply:g-closed:c:申请"); }));
    // g-closed is missing although its join call answered 0, because the owner has not answered
    // the request.
    EXPECT_EQ(joined(c), (std::vector<std::string> { "g-open:200" }));
    // Role 400 is the owner, who has it in all four groups of the scenario.
    EXPECT_EQ(joined(owner), (std::vector<std::string> { "g-closed:400", "g-open:400", "g-shut:400", "g-talk:400" }));

    // Each member named gets a result: removed, or no member at all.
    CallOutcome removal;
    // The name that is no member comes first, which shows that it does not stop the removal of the
    // one after it.
    owner.manager.kickGroupMember("g-open", { "stranger", "c" }, "违规移出群聊", removal.kicked(), removal.fail());
    ASSERT_TRUE(settleGroups([&] { return removal.code.has_value(); }));
    // The call succeeds although one of its two names could not be removed; the difference shows
    // only in results.
    ASSERT_EQ(removal.code, 0) << removal.desc;
    ASSERT_EQ(removal.results.size(), 2u);
    EXPECT_EQ(removal.results[0].userID, "stranger");
    EXPECT_EQ(removal.results[0].result, V2TIM_GROUP_MEMBER_RESULT_INVALID);
    EXPECT_EQ(removal.results[1].userID, "c");
    EXPECT_EQ(removal.results[1].result, V2TIM_GROUP_MEMBER_RESULT_SUCC);
    EXPECT_TRUE(joined(c).empty());
}

TEST_F(ImConversationsAndGroupsTest, MembershipAndProfileChangesLeaveTipsInTheGroup)
{
    GroupClient& owner = client("owner");
    GroupClient& b = client("b");
    // The group tips the owner received, as kind:operator:members.
    auto tips = [&] {
        std::vector<std::string> seen;
        // Goes over everything the owner has received, so the lines come in the order of arrival
        // and ordinary messages are left out.
        for (const V2TIMMessage& message : owner.heard.messages) {
            if (message.elemType != V2TIM_ELEM_TYPE_GROUP_TIPS || !message.groupTipsElem)
                continue;
            // The line starts as type:operator: and then takes each member followed by a comma and
            // each change as type=value. A join by b reads "1:b:b," and a rename by the owner
            // "7:owner:1=" with the new name.
            std::string line = std::to_string(message.groupTipsElem->type) + ":" + message.groupTipsElem->opMember.userID + ":";
            for (const V2TIMGroupMemberInfo& member : message.groupTipsElem->memberList)
                line += member.userID + ",";
            for (const V2TIMGroupChangeInfo& change : message.groupTipsElem->groupChangeInfoList)
                line += std::to_string(change.type) + "=" + change.value;
            seen.push_back(line);
        }
        return seen;
    };
    EXPECT_EQ(call([&](CallOutcome& o) { b.manager.joinGroup("g-open", "", o.succ(), o.fail()); }), 0);
    V2TIMGroupInfo info;
    info.groupID = "g-open";
    info.groupName = "新名字";
    // Set together with the name in one call, so that a tip for the mute would appear as an extra
    // change in the line checked below.
    info.allMuted = true;
    EXPECT_EQ(call([&](CallOutcome& o) { owner.manager.setGroupInfo(info, o.succ(), o.fail()); }), 0);
    CallOutcome removal;
    owner.manager.kickGroupMember("g-open", { "b" }, "", removal.kicked(), removal.fail());
    ASSERT_TRUE(settleGroups([&] { return removal.code.has_value(); }));
    // The answer to a call and its tip arrive separately, so the removal having answered does not
    // mean that its tip is here.
    ASSERT_TRUE(settleGroups([&] { return tips().size() >= 3; }));
    // The join names the player with its nick name; the mute alone leaves
    // no tip, the name does.
    EXPECT_EQ(tips(), (std::vector<std::string> { "1:b:b,", "7:owner:1=新名字", "4:owner:b," }));
    // front() is the join tip, since the owner received no other message before it.
    EXPECT_EQ(owner.heard.messages.front().groupTipsElem->memberList.at(0).nickName, "玩家B");
    EXPECT_EQ(owner.heard.messages.front().groupID, "g-open");
    // The tips stay in the group's history.
    std::optional<std::vector<V2TIMMessage>> history;
    owner.manager.getGroupHistoryMessageList("g-open", 20, nullptr,
        [&](const std::vector<V2TIMMessage>& list) { history = list; }, [&](int, const std::string&) { history.emplace(); });
    ASSERT_TRUE(settleGroups([&] { return history.has_value(); }));
    // The three tips and nothing else, as nobody sent an ordinary message to this group.
    EXPECT_EQ(history->size(), 3u);
}

TEST_F(ImConversationsAndGroupsTest, AnImageUploadsWithProgressAndItsThumbnailDownloads)
{
    // An image wider than the large size, so that all three sizes differ.
    const int width = 1000;
    // Twice as wide as high, so the height of a scaled size is half its width.
    const int height = 500;
    // Three bytes a pixel without padding, 1,500,000 in all, which is why the row stride given to
    // the writer is width * 3.
    std::vector<unsigned char> pixels(width * height * 3);
    // Noise, so that the file stays large and goes up in several pieces.
    uint32_t noise = 12345;
    // A fixed seed gives the same picture on every run. The top byte is taken because the low bits
    // of such a generator repeat after short periods.
    for (unsigned char& value : pixels) {
        noise = noise * 1103515245u + 12345u;
        value = static_cast<unsigned char>(noise >> 24);
    }
    const std::string source = home.path() + "/photo.png";
    ASSERT_TRUE(stbi_write_png(source.c_str(), width, height, 3, pixels.data(), width * 3));

    GroupClient& a = client("a");
    GroupClient& b = client("b");
    std::vector<uint32_t> progress;
    std::optional<V2TIMMessage> stored;
    CallOutcome outcome;
    V2TIMOfflinePushInfo push;
    // An arbitrary marker that the server's record is searched for at the end of the upload
    // checks.
    push.ext = R"({"entity":{}})";
    a.manager.sendMessage(a.manager.createImageMessage(source), "", "g-talk", &push,
        [&](uint32_t percent) { progress.push_back(percent); },
        [&](const V2TIMMessage& sent) {
            stored = sent;
            outcome.code = 0;
        },
        outcome.fail());
    ASSERT_TRUE(settleGroups([&] { return outcome.code.has_value(); }));
    ASSERT_EQ(outcome.code, 0) << outcome.desc;
    // A single report would be just the final 100; two or more show that progress is told while
    // the upload runs.
    ASSERT_GE(progress.size(), 2u) << "a file of several pieces reports as it goes";
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.back(), 100u);

    // The sender's success says nothing about delivery, so the other member's copy is waited for
    // separately.
    ASSERT_TRUE(settleGroups([&] { return !b.heard.messages.empty(); }));
    // Refers into b's recorder, so it is good only as long as no further message is added there.
    const V2TIMMessage& got = b.heard.messages.back();
    ASSERT_EQ(got.elemType, V2TIM_ELEM_TYPE_IMAGE);
    ASSERT_TRUE(got.imageElem);
    ASSERT_EQ(got.imageElem->imageList.size(), 3u);
    // Keyed by type so that the checks do not rely on the order of the three images in the list.
    std::map<V2TIMImageType, V2TIMImage> byType;
    for (const V2TIMImage& image : got.imageElem->imageList)
        byType[image.type] = image;
    EXPECT_EQ(byType[V2TIM_IMAGE_TYPE_ORIGIN].width, 1000);
    EXPECT_EQ(byType[V2TIM_IMAGE_TYPE_LARGE].width, 720);
    EXPECT_EQ(byType[V2TIM_IMAGE_TYPE_THUMB].width, 198);
    // The thumbnail keeps the proportions: 198 * 500 / 1000 = 99.
    EXPECT_EQ(byType[V2TIM_IMAGE_TYPE_THUMB].height, 99);
    // The push text was stored with the message.
    EXPECT_EQ(server.state()["messages"].back()["offlinePushInfo"]["ext"], R"({"entity":{}})");

    const std::string target = home.path() + "/thumb.png";
    CallOutcome download;
    byType[V2TIM_IMAGE_TYPE_THUMB].downloadImage(target, nullptr, download.succ(), download.fail());
    ASSERT_TRUE(settleGroups([&] { return download.code.has_value(); }));
    ASSERT_EQ(download.code, 0) << download.desc;
    int w = 0;
    int h = 0;
    int n = 0;
    // Reads the size from the downloaded file itself, so it proves that the thumbnail and not
    // another size was fetched.
    ASSERT_TRUE(stbi_info(target.c_str(), &w, &h, &n));
    EXPECT_EQ(w, 198);
    EXPECT_EQ(h, 99);

    // A message naming another user's upload is refused.
    auto raw = std::make_shared<ImTransport>(server.url());
    // Speaks to the server through the bare transport, because the managers build messages from
    // local files and this one has to name an existing upload. The login comes first, so that the
    // send is made as b.
    std::optional<nlohmann::json> loginReply;
    raw->request({ { "op", "login" }, { "userId", "b" }, { "userSig", standin::ImService::signatureFor(kGroupsSecret, "b") } },
        [&](const nlohmann::json& reply) { loginReply = reply; });
    ASSERT_TRUE(settleGroups([&] { return loginReply.has_value(); }));
    // The first 32 characters of the uuid of a's original image, sent here by b.
    const std::string uuid = byType[V2TIM_IMAGE_TYPE_ORIGIN].uuid.substr(0, 32);
    std::optional<nlohmann::json> sendReply;
    raw->request({ { "op", "sendMessage" }, { "groupID", "g-talk" },
                     { "message", { { "elemType", "image" }, { "images", { { { "uuid", uuid } } } } } } },
        [&](const nlohmann::json& reply) { sendReply = reply; });
    ASSERT_TRUE(settleGroups([&] { return sendReply.has_value(); }));
    // The request itself is answered; the refusal is the code inside the reply.
    EXPECT_EQ(sendReply->value("code", 0), 6017);
}

TEST_F(ImConversationsAndGroupsTest, AVoiceMessageUploadsWithProgressAndTheOtherMemberFetchesIt)
{
    // Bytes that stand for a recording; several upload pieces long.
    std::string recording(150 * 1024, '\0');
    // The bytes change from place to place, so lost or swapped pieces would show in the
    // comparison: i = 0 gives 0, and i = 1 gives 7919 >> 3 = 989, whose low byte is 221.
    for (size_t i = 0; i < recording.size(); ++i)
        recording[i] = static_cast<char>((i * 7919) >> 3);
    const std::string source = home.path() + "/voice.m4a";
    {
        // The inner block closes the stream, so the whole recording is on disk before it is
        // uploaded.
        std::ofstream out(source, std::ios::binary);
        out << recording;
    }
    GroupClient& a = client("a");
    GroupClient& b = client("b");
    std::vector<uint32_t> progress;
    CallOutcome outcome;
    a.manager.sendMessage(a.manager.createSoundMessage(source, 12), "", "g-talk", nullptr,
        [&](uint32_t percent) { progress.push_back(percent); },
        [&](const V2TIMMessage&) { outcome.code = 0; }, outcome.fail());
    ASSERT_TRUE(settleGroups([&] { return outcome.code.has_value(); }));
    ASSERT_EQ(outcome.code, 0) << outcome.desc;
    // 150 KiB has to go up in enough pieces for at least three reports, which must never fall and
    // must end at 100.
    ASSERT_GE(progress.size(), 3u);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.back(), 100u);

    ASSERT_TRUE(settleGroups([&] { return !b.heard.messages.empty(); }));
    const V2TIMMessage& got = b.heard.messages.back();
    ASSERT_TRUE(got.soundElem);
    EXPECT_EQ(got.soundElem->duration, 12);
    const std::string target = home.path() + "/heard.m4a";
    std::vector<int64_t> received;
    CallOutcome download;
    // The first number is the running total of bytes, not the size of a piece, so the last report
    // equals the length of the file.
    got.soundElem->downloadSound(target, [&](int64_t current, int64_t) { received.push_back(current); },
        download.succ(), download.fail());
    ASSERT_TRUE(settleGroups([&] { return download.code.has_value(); }));
    ASSERT_EQ(download.code, 0) << download.desc;
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(received.back(), static_cast<int64_t>(recording.size()));
    std::ifstream in(target, std::ios::binary);
    // Compares the whole content, which catches damage that the byte count alone would miss.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), recording);

    // A sound without an address fails, later, on the main queue.
    CallOutcome nowhere;
    // The element is a temporary that is gone when this statement ends, so the failure has to
    // arrive without it.
    V2TIMSoundElem {}.downloadSound(home.path() + "/none.m4a", nullptr, nowhere.succ(), nowhere.fail());
    // Checked before the run loop turns again: a failure callback made inside the call itself
    // would already have set the code.
    EXPECT_FALSE(nowhere.code.has_value());
    ASSERT_TRUE(settleGroups([&] { return nowhere.code.has_value(); }));
    EXPECT_EQ(nowhere.code, 6017);
}

TEST_F(ImConversationsAndGroupsTest, VideoAndFileMessagesUploadWithProgressAndKeepTheirTypeDurationAndName)
{
    // Bytes that stand for a video, its snapshot and a document; the video
    // and the document take several upload pieces.
    const auto bytes = [](size_t size, size_t seed) {
        // Makes repeatable filler. Each file has its own seed, so content delivered under the
        // wrong name would not compare equal.
        std::string made(size, '\0');
        for (size_t i = 0; i < made.size(); ++i)
            made[i] = static_cast<char>((i * seed) >> 3);
        return made;
    };
    const std::string video = bytes(130 * 1024, 7919);
    // Small next to the other two files, so the reports demanded of the video message come mainly
    // from the video.
    const std::string snapshot = bytes(3 * 1024, 31);
    const std::string document = bytes(100 * 1024, 104729);
    const auto put = [&](const std::string& name, const std::string& contents) {
        const std::string path = home.path() + "/" + name;
        // The stream is a temporary and closes at the end of the statement, so the file is
        // complete before its path is returned.
        std::ofstream(path, std::ios::binary) << contents;
        return path;
    };
    const std::string videoPath = put("clip.mp4", video);
    const std::string snapshotPath = put("clip-snapshot.png", snapshot);
    const std::string documentPath = put("report.pdf", document);

    GroupClient& a = client("a");
    GroupClient& b = client("b");
    // expectedMessages is the total b has received once this message has arrived, not the number
    // this case adds.
    struct Case {
        V2TIMMessage message;
        size_t expectedMessages;
    };
    const Case cases[] = {
        { a.manager.createVideoMessage(videoPath, "MP4", 7, snapshotPath), 1 },
        { a.manager.createFileMessage(documentPath, "报告.pdf"), 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expectedMessages);
        std::vector<uint32_t> progress;
        CallOutcome outcome;
        a.manager.sendMessage(c.message, "", "g-talk", nullptr, [&](uint32_t percent) { progress.push_back(percent); },
            [&](const V2TIMMessage&) { outcome.code = 0; }, outcome.fail());
        ASSERT_TRUE(settleGroups([&] { return outcome.code.has_value(); }));
        ASSERT_EQ(outcome.code, 0) << outcome.desc;
        ASSERT_GE(progress.size(), 3u) << "a file of several pieces reports as it goes";
        EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
        EXPECT_EQ(progress.back(), 100u);
        // Waiting for each message before the next is sent fixes the order: messages[0] is the
        // video and messages[1] the file.
        ASSERT_TRUE(settleGroups([&] { return b.heard.messages.size() == c.expectedMessages; }));
    }

    // The other member gets the type, duration and name the sender gave,
    // and fetches every file whole.
    const auto fetch = [&](const auto& start) {
        CallOutcome download;
        std::vector<int64_t> received;
        start([&](int64_t current, int64_t) { received.push_back(current); }, download.succ(), download.fail());
        EXPECT_TRUE(settleGroups([&] { return download.code.has_value(); }));
        // Expected, not asserted, so a failed download still lets the other files be checked.
        EXPECT_EQ(download.code, 0) << download.desc;
        EXPECT_FALSE(received.empty());
    };
    const auto contents = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // No more messages are sent to b in this test, so the references into its recorder stay good
    // through the downloads.
    const V2TIMMessage& gotVideo = b.heard.messages[0];
    ASSERT_EQ(gotVideo.elemType, V2TIM_ELEM_TYPE_VIDEO);
    ASSERT_TRUE(gotVideo.videoElem);
    EXPECT_EQ(gotVideo.videoElem->videoType, "MP4");
    EXPECT_EQ(gotVideo.videoElem->duration, 7);
    fetch([&](auto progress, auto succ, auto fail) { gotVideo.videoElem->downloadVideo(home.path() + "/got.mp4", progress, succ, fail); });
    fetch([&](auto progress, auto succ, auto fail) {
        gotVideo.videoElem->downloadSnapshot(home.path() + "/got.png", progress, succ, fail);
    });
    // The video and its snapshot come from one message, so comparing both shows that each method
    // fetched its own file.
    EXPECT_EQ(contents(home.path() + "/got.mp4"), video);
    EXPECT_EQ(contents(home.path() + "/got.png"), snapshot);

    const V2TIMMessage& gotFile = b.heard.messages[1];
    ASSERT_EQ(gotFile.elemType, V2TIM_ELEM_TYPE_FILE);
    ASSERT_TRUE(gotFile.fileElem);
    EXPECT_EQ(gotFile.fileElem->filename, "报告.pdf");
    fetch([&](auto progress, auto succ, auto fail) { gotFile.fileElem->downloadFile(home.path() + "/got.pdf", progress, succ, fail); });
    EXPECT_EQ(contents(home.path() + "/got.pdf"), document);

    // The service's record keeps them too.
    const nlohmann::json stored = server.state()["messages"];
    ASSERT_GE(stored.size(), 2u);
    // The last two entries are the two messages sent here, in that order: the video is second from
    // the end and the document last.
    EXPECT_EQ(stored[stored.size() - 2]["media"]["videoType"], "MP4");
    EXPECT_EQ(stored[stored.size() - 2]["media"]["duration"], 7);
    EXPECT_EQ(stored.back()["media"]["filename"], "报告.pdf");

    // A file without an address fails, later, on the main queue.
    CallOutcome nowhere;
    V2TIMFileElem {}.downloadFile(home.path() + "/none.pdf", nullptr, nowhere.succ(), nowhere.fail());
    // Empty right after the call, so the caller is never called back from within downloadFile.
    EXPECT_FALSE(nowhere.code.has_value());
    ASSERT_TRUE(settleGroups([&] { return nowhere.code.has_value(); }));
    EXPECT_EQ(nowhere.code, 6017);
}

TEST_F(ImConversationsAndGroupsTest, ControlChangesAMessageAndDelaysACall)
{
    GroupClient& a = client("a");
    const V2TIMMessage sent = send("b", client("b").manager.createTextMessage("原文"), "", "g-talk");
    // control() gives back the HTTP status. The change is made on the server, so a hears of it as
    // news, not as the answer to a call of its own.
    EXPECT_EQ(server.control("modifyMessage", nlohmann::json { { "msgID", sent.msgID }, { "text", "改过" } }.dump()), 200u);
    ASSERT_TRUE(settleGroups([&] { return a.heard.heard("modified:改过"); }));
    // An unknown message id is turned down with 400, so a mistyped id cannot pass unnoticed as a
    // change.
    EXPECT_EQ(server.control("modifyMessage", R"({"msgID":"msg-none","text":"x"})"), 400u);

    // A delayed call answers no sooner than its delay, however busy the
    // machine; a call of another kind on the same link is not held up by it.
    EXPECT_EQ(server.control("delay", R"({"op":"getGroupsInfo","userId":"a","ms":2000})"), 200u);
    // Taken just before the call, so the measured time includes all of the delay.
    const auto sentAt = std::chrono::steady_clock::now();
    std::optional<std::chrono::steady_clock::duration> slowAfter;
    bool quickAnswered = false;
    // There is no failure callback: if the call failed, slowAfter would stay empty and the wait
    // below would run out.
    a.manager.getGroupsInfo({ "g-talk" },
        [&](const auto&) { slowAfter = std::chrono::steady_clock::now() - sentAt; }, nullptr);
    // Sent after the delayed call and over the same client, to show that the delay applies to the
    // named operation alone.
    a.manager.getFriendList([&](const std::vector<V2TIMFriendInfo>& friends) {
        quickAnswered = true;
        ASSERT_EQ(friends.size(), 1u);
        EXPECT_EQ(friends[0].userFullInfo.nickName, "玩家B");
    }, nullptr);
    ASSERT_TRUE(settleGroups([&] { return quickAnswered && slowAfter.has_value(); }));
    // Only a lower bound is checked, as a slow machine can make the answer later but not earlier.
    EXPECT_GE(*slowAfter, std::chrono::milliseconds(2000));
    // These were recorded during the login in client(), long before this line.
    EXPECT_TRUE(a.heard.heard("connecting"));
    EXPECT_TRUE(a.heard.heard("connected"));
}

TEST_F(ImConversationsAndGroupsTest, GroupCustomDataReachesTheMembersOrTheOneUserNamed)
{
    GroupClient& a = client("a");
    GroupClient& b = client("b");
    // The message for b alone is sent first. Once a has heard the later one, the absence of
    // "only-b" from its record means more than that nothing has arrived yet.
    ASSERT_EQ(server.control("groupCustomData", R"({"groupID":"g-talk","data":"only-b","toUser":"b"})"), 200u);
    ASSERT_EQ(server.control("groupCustomData", R"({"groupID":"g-talk","data":"all","toUser":""})"), 200u);
    // Waits for the message that both members get, which also gives b's private one time to arrive
    // before it is checked.
    ASSERT_TRUE(settleGroups([&] { return a.heard.heard("rest:g-talk:all") && b.heard.heard("rest:g-talk:all"); }));
    EXPECT_TRUE(b.heard.heard("rest:g-talk:only-b"));
    EXPECT_FALSE(a.heard.heard("rest:g-talk:only-b"));
}

} // namespace
} // namespace vendors::im
