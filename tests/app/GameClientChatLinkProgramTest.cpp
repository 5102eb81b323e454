#include "GameClientChatTestSupport.h"
#include "GameClientTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using gameclienttest::readDump;
using gameclienttest::GameClientPeer;
using gameclienttest::GameClientRun;
using gameclienttest::keepSnapshots;
using gameclienttest::readFile;
using gameclienttest::transcriptLines;
using gameclienttest::waitUntil;
using namespace gameclientchattest;

// The player group the new player owns; it holds no message.
constexpr const char* kEmptyGroup = "@USER#900";
constexpr const char* kReconnecting = "网络连接中断，正在重新连接";
// Steps of about a row that walk B's chat from its top to its end.
constexpr int kScrollSteps = 16;

// The tops of the texts in the dumped chat, in the order given; a text shown
// more or less than once gives -1.
std::vector<double> topsOnce(const nlohmann::json& chat, const std::vector<std::string>& texts)
{
    std::vector<double> tops;
    for (const std::string& text : texts) {
        const nlohmann::json* view = dumpFind(chat, "text", text);
        tops.push_back(view && countTexts(chat, text) == 1 ? (*view)["frame"][1].get<double>() : -1);
    }
    return tops;
}

// The place of the player's first call of that operation that succeeded
// among the service's calls; none as the count of calls.
size_t firstSuccessfulCall(const nlohmann::json& state, const std::string& userId, const std::string& op)
{
    const nlohmann::json& calls = state["calls"];
    for (size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].value("userId", "") == userId && calls[i].value("op", "") == op && calls[i].value("code", -1) == 0)
            return i;
    }
    return calls.size();
}

// Two players in the game's group as run.sh starts the stand-ins: the demo
// player A writes, the new player B's IM link is held down by the service.
// B is on the group list when the link goes; A writes three messages; B
// opens the chat and is told it is reconnecting (not that it is logged
// out), then writes a message that waits for the link. Once the service
// lets B back, A writes once more: B's open chat shows every message from
// before, during and after the drop once, in order, with no turning
// indicator; A sees B's message; B's row on the list counts nothing unread,
// and the chat was reported read only after its history came. Then B opens
// its own empty group, whose link is held down again while thirty messages
// come; once back, the chat shows all thirty, the first ones once the list
// is scrolled to its top.
TEST(GameClientChatLinkProgramTest, AChatOpenedOrEmptyWhileTheLinkIsDownShowsEverythingOnceItIsBack)
{
    GameClientRun run(GameClientRun::AsRunScript {});
    ASSERT_TRUE(run.prepare());
    GameClientPeer peer(run);
    const std::filesystem::path aDir = run.transcript().parent_path();
    const std::filesystem::path bDir = peer.folder();
    const auto aFile = [&](const char* name) { return (aDir / name).string(); };
    const auto bFile = [&](const char* name) { return (bDir / name).string(); };
    const auto typeAndSend = [](const std::string& text) {
        return R"({"after": 30, "type": ")" + text + R"("})" "\n" R"({"after": 5, "key": "return"})" "\n";
    };

    std::string a = GameClientRun::platformLoginSteps() + openChatTabSteps() + joinGameGroupSteps();
    a += R"({"after": 30, "dump": ")" + aFile("a-in-chat.json") + R"("})" "\n"
         R"({"after": 1, "wait": {"text": "请A写断线前", "frames": 30000}})" "\n"
         R"({"after": 30, "tap": {"id": "chatInput.text"}})" "\n"
         + typeAndSend("断线前一") + typeAndSend("断线前二") +
         R"({"after": 1, "wait": {"text": "请A写断线中", "frames": 30000}})" "\n"
         + typeAndSend("断线中一") + typeAndSend("断线中二") + typeAndSend("断线中三") +
         R"({"after": 1, "wait": {"text": "请A写回来后", "frames": 30000}})" "\n"
         // B's message came just before that cue, so it is the row above it,
         // in sight above the keyboard.
         R"({"after": 1, "wait": {"text": "断线时写的", "frames": 30000}})" "\n"
         + typeAndSend("回来之后") +
         R"({"after": 30, "dump": ")" + aFile("a-done.json") + R"("})" "\n";

    const std::string dragToTop = dragChatToTopSteps();
    std::vector<std::string> scrollDumps;
    for (int step = 0; step < kScrollSteps; ++step)
        scrollDumps.push_back(bFile("b-scroll-") + std::to_string(step) + ".json");

    std::string b = newPlayerToChatTabSteps();
    b += R"({"after": 1, "wait": {"text": "Ostrel Demo 官方群", "frames": 3600}})" "\n"
         R"({"after": 60, "dump": ")" + bFile("b-at-list.json") + R"("})" "\n"
         R"({"after": 1, "wait": {"text": "断线前二", "frames": 30000}})" "\n"
         R"({"after": 1, "dump": ")" + bFile("b-before-drop.json") + R"("})" "\n"
         // The service holds the link down as soon as that dump is there,
         // long before these frames have passed.
         R"({"after": 300, "tap": {"text": "Ostrel Demo 官方群"}})" "\n"
         R"({"after": 1, "wait": {"text": ")" + std::string(kReconnecting) + R"(", "frames": 3600}})" "\n"
         R"({"after": 1, "snapshot": ")" + bFile("b-reconnecting.png") + R"("})" "\n"
         R"({"after": 1, "dump": ")" + bFile("b-reconnecting.json") + R"("})" "\n"
         R"({"after": 120, "tap": {"id": "chatInput.text"}})" "\n"
         + typeAndSend("断线时写的") +
         R"({"after": 90, "snapshot": ")" + bFile("b-waiting.png") + R"("})" "\n"
         R"({"after": 1, "dump": ")" + bFile("b-waiting.json") + R"("})" "\n"
         R"({"after": 1, "wait": {"text": "回来之后", "frames": 30000}})" "\n"
         R"({"after": 120, "snapshot": ")" + bFile("b-back.png") + R"("})" "\n"
         R"({"after": 1, "dump": ")" + bFile("b-back.json") + R"("})" "\n"
         + dragToTop +
         R"({"after": 60, "snapshot": ")" + bFile("b-back-top.png") + R"("})" "\n";
    // With the keyboard up the list shows two rows or so: it is walked from
    // its top down a row at a time, a dump at each step.
    b += walkChatDownSteps(scrollDumps) +
         R"({"after": 60, "tap": {"id": "groupChat.back"}})" "\n"
         R"({"after": 60, "dump": ")" + bFile("b-list.json") + R"("})" "\n"
         R"({"after": 1, "snapshot": ")" + bFile("b-list.png") + R"("})" "\n"
         R"({"after": 1, "tap": {"text": "星海玩家群"}})" "\n"
         R"({"after": 120, "dump": ")" + bFile("b-empty.json") + R"("})" "\n"
         R"({"after": 1, "wait": {"text": "空群第30条", "frames": 30000}})" "\n"
         R"({"after": 120, "snapshot": ")" + bFile("b-empty-back.png") + R"("})" "\n"
         R"({"after": 1, "dump": ")" + bFile("b-empty-back.json") + R"("})" "\n";
    // The first of the thirty may still be on its way when the list first
    // reaches its top: a chat whose first page the drop cut off reads the
    // newest page when the link is back, and the older ones as the player
    // drags to its top. The rows of a page keep their place on arrival, so
    // once the test has seen B's second history page answered, B drags to
    // the top again.
    b += dragToTop + R"({"after": 1, "wait": {"file": ")" + bFile("cue-paged") + R"(", "frames": 30000}})" "\n"
         + dragToTop + R"({"after": 1, "wait": {"text": "空群第1条", "frames": 3600}})" "\n"
         R"({"after": 60, "snapshot": ")" + bFile("b-empty-top.png") + R"("})" "\n"
         R"({"after": 1, "dump": ")" + bFile("b-empty-top.json") + R"("})" "\n";

    // The pictures are kept (OSTREL_KEEP_SNAPSHOTS) whether the road ends
    // or not, for a person to look at.
    struct KeepPictures {
        std::vector<std::string> paths;
        ~KeepPictures()
        {
            keepSnapshots(std::vector<std::filesystem::path>(paths.begin(), paths.end()));
        }
    } pictures { { bFile("b-reconnecting.png"), bFile("b-waiting.png"), bFile("b-back.png"),
        bFile("b-back-top.png"), bFile("b-list.png"), bFile("b-empty-back.png"), bFile("b-empty-top.png") } };

    run.start({ "--drive", run.writeFile("drive.jsonl", a).string() });
    peer.start({ "--drive", peer.writeFile("drive.jsonl", b).string() });
    const auto failed = [&] { return driveFailed(run) || peer.logText().find("host: drive script") != std::string::npos; };
    const auto cue = [&](const std::string& text) {
        return postControl(run.origin(), "message",
            { { "sender", "im-admin" }, { "groupID", kGameGroup }, { "elemType", "text" }, { "text", text } });
    };
    const auto storedTexts = [&](const std::string& group) {
        std::vector<std::string> texts;
        for (const nlohmann::json& message : groupMessages(run.origin(), group, "text"))
            texts.push_back(message.value("text", ""));
        return texts;
    };
    const auto stored = [&](const std::string& group, const std::string& text) {
        const std::vector<std::string> texts = storedTexts(group);
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    };
    const auto refusedLoginsOfB = [&] {
        httplib::Client client(run.origin());
        const auto reply = client.Get("/channel-control/im/logins");
        size_t refused = 0;
        if (reply && reply->status == 200) {
            for (const nlohmann::json& attempt : nlohmann::json::parse(reply->body, nullptr, false))
                refused += attempt.value("userId", "") == "502" && attempt.value("code", 0) == 6002 ? 1 : 0;
        }
        return refused;
    };
    const auto holdB = [&](bool held) {
        const size_t before = refusedLoginsOfB();
        if (!postControl(run.origin(), "offline", { { "userId", "502" }, { "offline", held } }))
            return false;
        return !held || waitUntil([&] { return refusedLoginsOfB() > before || failed(); });
    };
    const auto waitFile = [&](const std::string& path) {
        return waitUntil([&] { return std::filesystem::exists(path) || failed(); }) && !failed();
    };

    // A in the group and B on its list: A writes twice; B's link goes once
    // B's row shows the second message, and A writes three times.
    ASSERT_TRUE(waitFile(aFile("a-in-chat.json")) && waitFile(bFile("b-at-list.json")))
        << run.logText() << peer.logText();
    ASSERT_TRUE(cue("请A写断线前"));
    ASSERT_TRUE(waitFile(bFile("b-before-drop.json"))) << peer.logText();
    ASSERT_TRUE(holdB(true));
    ASSERT_TRUE(cue("请A写断线中"));
    ASSERT_TRUE(waitUntil([&] { return stored(kGameGroup, "断线中三") || failed(); }));
    // B opened the chat and wrote while away: the service lets B back, and A
    // writes once B's client has logged in again.
    ASSERT_TRUE(waitFile(bFile("b-waiting.json"))) << peer.logText();
    EXPECT_FALSE(stored(kGameGroup, "断线时写的")) << "B's message waited for the link";
    ASSERT_TRUE(holdB(false));
    ASSERT_TRUE(waitUntil([&] { return loggedInAgain(peer.transcript()) || failed(); }));
    ASSERT_TRUE(waitUntil([&] { return stored(kGameGroup, "断线时写的") || failed(); }));
    ASSERT_TRUE(cue("请A写回来后"));
    // B's empty group misses thirty messages while B's link is down.
    ASSERT_TRUE(waitFile(bFile("b-empty.json"))) << peer.logText();
    const nlohmann::json empty = readDump(bFile("b-empty.json"));
    ASSERT_TRUE(findClass(empty, "HVGameChatView")) << "B is in its group's chat";
    ASSERT_TRUE(holdB(true));
    for (int i = 1; i <= 30; ++i) {
        ASSERT_TRUE(postControl(run.origin(), "message",
            { { "sender", "im-admin" }, { "groupID", kEmptyGroup }, { "elemType", "text" },
                { "text", "空群第" + std::to_string(i) + "条" } }));
    }
    // The thirty come in two pages, by the catch-up or by the first page
    // and the paging; once both are answered B's last drags find the top.
    const auto historyPagesOfB = [&] {
        const nlohmann::json state = imState(run.origin());
        return std::count_if(state["calls"].begin(), state["calls"].end(), [](const nlohmann::json& call) {
            return call.value("userId", "") == "502" && call.value("op", "") == "getHistory" && call.value("code", -1) == 0;
        });
    };
    const auto pagesBefore = historyPagesOfB();
    ASSERT_TRUE(holdB(false));
    ASSERT_TRUE(waitUntil([&] { return historyPagesOfB() >= pagesBefore + 2 || failed(); })) << peer.logText();
    std::ofstream(bFile("cue-paged")) << "go\n";
    ASSERT_TRUE(waitFile(aFile("a-done.json")) && waitFile(bFile("b-empty-top.json")))
        << run.logText() << peer.logText();
    const nlohmann::json finalState = imState(run.origin());
    EXPECT_EQ(peer.stop(), 0);
    EXPECT_EQ(run.stop(), 0);

    // While the link was down B was told it is reconnecting, never that it
    // is logged out, and its empty chat showed no turning indicator.
    std::vector<std::string> huds;
    for (const nlohmann::json& line : transcriptLines(peer.transcript())) {
        if (line.value("kind", "") == "hud")
            huds.push_back(line.value("text", ""));
    }
    EXPECT_NE(std::find(huds.begin(), huds.end(), kReconnecting), huds.end()) << nlohmann::json(huds).dump();
    EXPECT_EQ(std::find(huds.begin(), huds.end(), "尚未登录，请先登录"), huds.end()) << nlohmann::json(huds).dump();
    const nlohmann::json reconnecting = readDump(bFile("b-reconnecting.json"));
    const nlohmann::json* downChat = findClass(reconnecting, "HVGameChatView");
    ASSERT_TRUE(downChat) << reconnecting.dump();
    EXPECT_EQ(countTexts(*downChat, "断线前"), 0);
    // Once the failed page is over, only B's waiting message turns.
    const nlohmann::json waiting = readDump(bFile("b-waiting.json"));
    const nlohmann::json* waitingChat = findClass(waiting, "HVGameChatView");
    ASSERT_TRUE(waitingChat) << waiting.dump();
    EXPECT_EQ(countClass(*waitingChat, "ActivityIndicator"), 1) << waiting.dump();
    EXPECT_TRUE(dumpHolds(*waitingChat, "text", "断线时写的"));

    // Back, B's chat shows every message once and in order, its own too,
    // with nothing turning; A got B's message.
    // The list is taller than its room above the keyboard: its end and the
    // steps of the walk from its top show every message, none twice and
    // each below the one before.
    const std::vector<std::string> order = { "断线前一", "断线前二", "断线中一", "断线中二", "断线中三", "断线时写的",
        "回来之后" };
    std::vector<std::string> walk = { bFile("b-back.json") };
    walk.insert(walk.end(), scrollDumps.begin(), scrollDumps.end());
    for (const std::string& name : walk) {
        const nlohmann::json dump = readDump(name);
        const nlohmann::json* chat = findClass(dump, "HVGameChatView");
        EXPECT_FALSE(chat && findClass(*chat, "ActivityIndicator")) << name << ": nothing turns";
    }
    const std::vector<int> seen = expectChatShowsInOrder(walk, order);
    for (size_t i = 0; i < order.size(); ++i)
        EXPECT_GE(seen[i], 1) << order[i] << " shows";
    // A's road waited for B's message to show before it ended.
    EXPECT_TRUE(stored(kGameGroup, "断线时写的"));

    // The chat was reported read only after its history came, and B's row
    // counts nothing unread.
    EXPECT_LT(firstSuccessfulCall(finalState, "502", "getHistory"), firstSuccessfulCall(finalState, "502", "markAsRead"));
    const nlohmann::json list = readDump(bFile("b-list.json"));
    EXPECT_TRUE(dumpHolds(list, "text", "Ostrel Demo 官方群"));
    EXPECT_FALSE(dumpHolds(list, "class", "UnReadView")) << "nothing unread after reading";

    // The empty group's chat shows the newest and, at its top, the first of
    // the thirty, each once and in order.
    const nlohmann::json emptyBack = readDump(bFile("b-empty-back.json"));
    const nlohmann::json emptyTop = readDump(bFile("b-empty-top.json"));
    const nlohmann::json* newest = findClass(emptyBack, "HVGameChatView");
    const nlohmann::json* oldest = findClass(emptyTop, "HVGameChatView");
    ASSERT_TRUE(newest && oldest);
    const std::vector<double> newestTops = topsOnce(*newest, { "空群第29条", "空群第30条" });
    EXPECT_TRUE(newestTops[0] >= 0 && newestTops[0] < newestTops[1]) << nlohmann::json(newestTops).dump();
    const std::vector<double> oldestTops = topsOnce(*oldest, { "空群第1条", "空群第2条", "空群第3条" });
    EXPECT_TRUE(oldestTops[0] >= 0 && oldestTops[0] < oldestTops[1] && oldestTops[1] < oldestTops[2])
        << nlohmann::json(oldestTops).dump();
}

} // namespace
